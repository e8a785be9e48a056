#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

/// Owns the engine's scheduler, action manager and event dispatcher, runs the scene stack and steps frames.
///
/// One frame (`stepFrame`): switch to the scene asked for since the last frame, run the functions queued for the
/// engine thread, advance the scheduler (updates including the action manager, then timers), dispatch queued
/// input, visit the running scene (drawing when a renderer is attached), drain the autorelease pool.
/// Sizes are design points. Engine thread only (the thread that created the director).
class Director {
public:
    /// Created on first use; the calling thread becomes the engine thread.
    static Director* getInstance();
    /// Ends the running scene (exit and cleanup), drops every scene, drains the autorelease pool and deletes the
    /// director; the next `getInstance` starts afresh. For tests and a full restart.
    static void destroyInstance();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }
    /// The engine's texture cache; its asynchronous loads finish through this director's scheduler.
    TextureCache* getTextureCache() const { return textureCache_.get(); }

    // --- scenes (each switch takes effect at the start of the next frame step) ---------------------------------
    /// Starts the first scene (retained). With a scene already running, acts as replaceScene.
    void runWithScene(Scene* scene);
    /// Replaces the top of the stack; the old scene exits and is cleaned up.
    void replaceScene(Scene* scene);
    /// Puts `scene` on top; the old one exits but stays on the stack, untouched, for popScene.
    void pushScene(Scene* scene);
    /// Drops the top scene (exit and cleanup) and returns to the one below; popping the last one leaves no scene.
    void popScene();
    /// The scene being shown; null before the first frame step after runWithScene.
    Scene* getRunningScene() const { return runningScene_.get(); }
    size_t getSceneStackSize() const { return sceneStack_.size(); }

    // --- frames ------------------------------------------------------------------------------------------------
    /// Steps one frame of `dt` seconds (negative counts as 0).
    void stepFrame(float dt);
    /// Steps one frame with the real time elapsed since the previous call (the animation interval on the first
    /// call and after resume). For interactive runs; tests use stepFrame.
    void mainLoop();
    /// Target seconds per frame for the host's loop (default 1/60).
    void setAnimationInterval(float seconds);
    float getAnimationInterval() const { return animationInterval_; }
    /// Frames stepped since creation.
    uint64_t getTotalFrames() const { return totalFrames_; }
    /// The dt of the current (or last) frame, seconds, before pausing and time scale.
    float getDeltaTime() const { return deltaTime_; }
    /// While paused, frames still step (queued functions, input, drawing) but the scheduler gets dt 0.
    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- view and drawing --------------------------------------------------------------------------------------
    /// Retained. Sizes below come from it; without a view they are zero.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return glView_.get(); }
    /// The design resolution.
    Size getWinSize() const;
    /// The part of the design area that is on screen, and its bottom-left corner (policy-dependent).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    /// Pixels per point for textures; kept by the view (1 without a view) and handed to Texture2D.
    void setContentScaleFactor(float scale);
    float getContentScaleFactor() const;
    /// Retained; null detaches. With a renderer, each frame is framed by beginFrame(getProjection()) / endFrame.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return renderer_.get(); }
    /// Orthographic projection of the design area onto clip space.
    Mat4 getProjection() const;

private:
    friend struct std::default_delete<Director>;
    Director();
    ~Director();

    void shutdown();
    bool acceptScene(Scene* scene, const char* what) const;
    bool isOnStack(const Scene* scene) const;
    void applyNextScene();
    void drawScene();

    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    RefPtr<TextureCache> textureCache_;
    RefPtr<GLView> glView_;
    RefPtr<Renderer> renderer_;

    std::vector<RefPtr<Scene>> sceneStack_;
    RefPtr<Scene> runningScene_;
    bool sceneChangePending_ = false;

    float animationInterval_ = 1.0f / 60.0f;
    uint64_t totalFrames_ = 0;
    float deltaTime_ = 0.0f;
    bool paused_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastMainLoop_;
};

} // namespace engine
