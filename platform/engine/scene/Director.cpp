/*
 * Keeps a stack of scenes and steps frames over it. Scene calls only edit sceneStack_ and set
 * sceneChangePending_; the next stepFrame compares the top of the stack with runningScene_ and
 * runs the exit and enter callbacks, so several calls between two frames end in one switch.
 * stepFrame then drives the scheduler, input dispatch, drawing and the autorelease pool in a fixed
 * order, and mainLoop feeds it the measured time. The view supplies sizes and scale; both it and
 * the renderer may be absent.
 */
#include "engine/scene/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <memory>

namespace engine {
namespace {

std::unique_ptr<Director>& instance() {
    // Never destroyed by static teardown: a host may exit the process from a thread that is not the engine's,
    // and the scene graph must not be torn down there. destroyInstance is the only teardown.
    static auto* director = new std::unique_ptr<Director>();
    return *director;
}

// Adopts the creation reference of a `new`ed engine object.
template <typename T> RefPtr<T> adopt(T* object) {
    // RefPtr takes its own reference, raising the count from 1 to 2, and release brings it back to
    // 1. Releasing first would destroy the object before it is held.
    RefPtr<T> held(object);
    object->release();
    return held;
}

} // namespace

Director* Director::getInstance() {
    auto& director = instance();
    if (!director) {
        // Runs again when a director is made after destroyInstance, so the thread that asks first
        // then becomes the engine thread.
        markEngineThread();
        director.reset(new Director());
    }
    return director.get();
}

void Director::destroyInstance() {
    // Tear down while the instance is still reachable: onExit and cleanup code may ask for the director.
    if (Director* director = instance().get()) {
        director->shutdown();
        instance().reset();
    }
}

// Members initialise in the order the class declares them, not in the order of this list:
// scheduler_ must stay declared before textureCache_, which needs its pointer.
// TextureCache::create returns an autoreleased object, so it must not go through adopt, which
// would release the reference the pool is due to drop.
Director::Director()
    : scheduler_(adopt(new Scheduler())), actionManager_(adopt(new ActionManager())),
      eventDispatcher_(adopt(new EventDispatcher())), textureCache_(TextureCache::create(scheduler_.get())) {
    ActionManager* actions = actionManager_.get();
    // The lambda holds a plain pointer; shutdown unschedules it before the director lets go of the
    // action manager.
    scheduler_->scheduleUpdate(actions, Scheduler::PrioritySystem, false, [actions](float dt) { actions->update(dt); });
}

Director::~Director() = default;

void Director::shutdown() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (runningScene_) {
        runningScene_->onExitTransitionDidStart();
        runningScene_->onExit();
        // After a pending pop or replace the running scene may be off the stack. If it is still
        // there, the loop below cleans it up, so this test keeps cleanup from running twice.
        if (!isOnStack(runningScene_.get())) {
            runningScene_->cleanup();
        }
    }
    // Covered scenes were exited when covered; they still own actions and timers.
    for (const RefPtr<Scene>& scene : sceneStack_) {
        scene->cleanup();
    }
    sceneStack_.clear();
    runningScene_.reset();
    sceneChangePending_ = false;
    scheduler_->unscheduleAll();
    actionManager_->removeAllActions();
    // Comes last so that objects autoreleased by exit and cleanup code go while the director can
    // still be reached.
    PoolManager::getInstance().getCurrentPool()->clear();
}

bool Director::isOnStack(const Scene* scene) const {
    return std::any_of(sceneStack_.begin(), sceneStack_.end(), [scene](const RefPtr<Scene>& s) { return s == scene; });
}

// --- scenes -------------------------------------------------------------------------------------------------------

bool Director::acceptScene(Scene* scene, const char* what) const {
    if (!scene) {
        logWarning("[scene] %s: null scene refused", what);
        return false;
    }
    if (scene->getParent()) {
        logWarning("[scene] %s: the scene has a parent; refused", what);
        return false;
    }
    // A scene may be on the stack only once, because isOnStack decides whether an exiting scene is
    // cleaned up. This also refuses to replace the top scene with itself.
    if (isOnStack(scene)) {
        logWarning("[scene] %s: the scene is already on the stack; refused", what);
        return false;
    }
    return true;
}

void Director::runWithScene(Scene* scene) {
    if (!sceneStack_.empty()) {
        logWarning("[scene] runWithScene while a scene runs: replacing it");
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::replaceScene(Scene* scene) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (sceneStack_.empty()) {
        pushScene(scene);
        return;
    }
    if (!acceptScene(scene, "replaceScene")) {
        return;
    }
    // The stack lets go of the old scene here, but if it is running, runningScene_ keeps it alive
    // until applyNextScene has made it exit.
    sceneStack_.back() = scene;
    sceneChangePending_ = true;
}

void Director::pushScene(Scene* scene) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!acceptScene(scene, "pushScene")) {
        return;
    }
    sceneStack_.emplace_back(scene);
    sceneChangePending_ = true;
}

void Director::popScene() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (sceneStack_.empty()) {
        logWarning("[scene] popScene with no scene");
        return;
    }
    if (sceneStack_.size() == 1) {
        logWarning("[scene] popScene on the last scene: nothing left to show");
    }
    sceneStack_.pop_back();
    sceneChangePending_ = true;
}

void Director::applyNextScene() {
    if (!sceneChangePending_) {
        return;
    }
    // Cleared before the callbacks, so a switch asked for in onExit or onEnter sets it again and
    // takes effect on the next frame.
    sceneChangePending_ = false;
    // Holds its own reference, so the scene survives if onExit of the old one changes the stack.
    RefPtr<Scene> next = sceneStack_.empty() ? RefPtr<Scene>() : sceneStack_.back();
    // Popping the running scene and pushing it back between two frames ends here, without exit or
    // enter.
    if (next == runningScene_.get()) {
        return;
    }
    if (RefPtr<Scene> old = runningScene_) {
        old->onExitTransitionDidStart();
        old->onExit();
        // A pushed-over scene keeps its state for popScene; anything no longer on the stack is done.
        if (!isOnStack(old.get())) {
            old->cleanup();
        }
    }
    runningScene_ = next;
    if (next) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

// --- frames -------------------------------------------------------------------------------------------------------

void Director::stepFrame(float dt) {
    ENGINE_ASSERT_ENGINE_THREAD();
    deltaTime_ = std::max(0.0f, dt);
    applyNextScene();
    scheduler_->runFunctionsQueued();
    scheduler_->update(paused_ ? 0.0f : deltaTime_);
    eventDispatcher_->dispatchQueuedInput();
    drawScene();
    ++totalFrames_;
    // Cleared after drawing, so objects autoreleased during the frame last until its end; whoever
    // needs one longer must retain it.
    PoolManager::getInstance().getCurrentPool()->clear();
}

void Director::drawScene() {
    if (renderer_) {
        // Taken each frame: scenes may change the design resolution at any time.
        if (glView_) {
            renderer_->setViewport(glView_->getViewPortRect());
        }
        renderer_->beginFrame(getProjection());
    }
    if (runningScene_) {
        // Without a renderer the scene is still visited, with a null renderer pointer.
        runningScene_->visit(renderer_.get(), Mat4::IDENTITY, 0);
    }
    if (renderer_) {
        renderer_->endFrame();
    }
}

void Director::mainLoop() {
    auto now = std::chrono::steady_clock::now();
    // Only the first call, or the first after resume, uses the interval. Later calls 0.02 s apart
    // step 0.02 whatever the interval is, since nothing here waits.
    float dt = animationInterval_;
    if (lastMainLoop_) {
        dt = std::chrono::duration<float>(now - *lastMainLoop_).count();
    }
    lastMainLoop_ = now;
    stepFrame(dt);
}

void Director::setAnimationInterval(float seconds) {
    if (seconds <= 0.0f) {
        logWarning("[scene] animation interval %g refused: must be positive", seconds);
        return;
    }
    animationInterval_ = seconds;
}

void Director::pause() {
    paused_ = true;
}

void Director::resume() {
    paused_ = false;
    // The time spent paused is not a frame's worth of motion.
    lastMainLoop_.reset();
}

// --- view and drawing ---------------------------------------------------------------------------------------------

void Director::setOpenGLView(GLView* view) {
    // Null is accepted: getContentScaleFactor then answers 1, and textures go back to that.
    glView_ = view;
    // Textures take their points-per-pixel from the view in force, not from an earlier one.
    Texture2D::setContentScaleFactor(getContentScaleFactor());
}

Size Director::getWinSize() const {
    return glView_ ? glView_->getDesignResolutionSize() : Size();
}

Size Director::getVisibleSize() const {
    return glView_ ? glView_->getVisibleSize() : Size();
}

Vec2 Director::getVisibleOrigin() const {
    return glView_ ? glView_->getVisibleOrigin() : Vec2();
}

void Director::setContentScaleFactor(float scale) {
    if (!glView_) {
        logWarning("[scene] setContentScaleFactor without a view: ignored");
        return;
    }
    glView_->setContentScaleFactor(scale);
    // Read back from the view rather than taken from `scale`: the view refuses a value that is not
    // positive and keeps its old one, and the textures must match it.
    Texture2D::setContentScaleFactor(glView_->getContentScaleFactor());
}

float Director::getContentScaleFactor() const {
    return glView_ ? glView_->getContentScaleFactor() : 1.0f;
}

void Director::setRenderer(Renderer* renderer) {
    renderer_ = renderer;
}

Mat4 Director::getProjection() const {
    Size win = getWinSize();
    // An empty design area would make the projection divide by zero. Otherwise, with a width of
    // 960, x = 0 maps to -1, 480 to 0 and 960 to 1.
    if (win.width <= 0.0f || win.height <= 0.0f) {
        return Mat4::IDENTITY;
    }
    return Mat4::orthographic(0.0f, win.width, 0.0f, win.height, -1024.0f, 1024.0f);
}

} // namespace engine
