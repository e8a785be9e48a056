/*
 * Runs the engine's director without a window loop: a test sets up a view and a scene, then moves
 * time on frame by frame.
 */
#include "support/HeadlessDirector.h"

#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace testing_support {

HeadlessDirector::HeadlessDirector(const engine::Size& frameSize, const engine::Size& designSize,
                                   engine::ResolutionPolicy policy) {
    // Starts from a new director, so no scene or view of an earlier test remains.
    engine::Director::destroyInstance();
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = engine::GLView::create(frameSize);
    view->setDesignResolutionSize(designSize.width, designSize.height, policy);
    director->setOpenGLView(view);
    runScene(engine::Scene::create());
}

HeadlessDirector::~HeadlessDirector() {
    engine::Director::destroyInstance();
    // A clock fixed by one test must not reach the next.
    engine::WallClock::clearFixed();
}

void HeadlessDirector::runScene(engine::Scene* scene) {
    director()->replaceScene(scene);
    // A zero-length frame lets the new scene take over without any time passing.
    step(0.0f);
}

void HeadlessDirector::step(float dt) {
    director()->stepFrame(dt);
}

void HeadlessDirector::advance(float seconds, float stepDt) {
    if (stepDt <= 0.0f) {
        stepDt = 1.0f / 60.0f;
    }
    // Count in doubles so that many small steps add up to exactly `seconds`.
    double left = seconds;
    // The tolerance stops the loop when only rounding remains. With steps of 1/60 s, 0.04 s
    // becomes two full frames and one of about 0.0067 s.
    while (left > 1e-9) {
        float dt = left < stepDt ? static_cast<float>(left) : stepDt;
        step(dt);
        left -= dt;
    }
}

void HeadlessDirector::setWallClock(int64_t seconds, int32_t utcOffsetSeconds) {
    engine::WallClock::setFixed(seconds, utcOffsetSeconds);
}

engine::Director* HeadlessDirector::director() const {
    return engine::Director::getInstance();
}

engine::GLView* HeadlessDirector::view() const {
    return director()->getOpenGLView();
}

engine::Scene* HeadlessDirector::scene() const {
    return director()->getRunningScene();
}

} // namespace testing_support
