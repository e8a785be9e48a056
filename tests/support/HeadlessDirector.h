#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"

#include <cstdint>

namespace testing_support {

/// A fresh director with a headless view, for tests. Construction destroys any previous director, installs a
/// view of `frameSize` pixels with the given design resolution and runs an empty scene (stepping one frame of
/// 0 s so that the scene is running when the constructor returns). The destructor ends the scene, destroys the
/// director, drains the autorelease pool and returns the wall clock to the device.
/// Time only moves when the test steps it.
class HeadlessDirector {
public:
    explicit HeadlessDirector(const engine::Size& frameSize = engine::Size(1024, 768),
                              const engine::Size& designSize = engine::Size(1024, 768),
                              engine::ResolutionPolicy policy = engine::ResolutionPolicy::EXACT_FIT);
    ~HeadlessDirector();
    HeadlessDirector(const HeadlessDirector&) = delete;
    HeadlessDirector& operator=(const HeadlessDirector&) = delete;

    /// Replaces the running scene with `scene` and steps a frame of 0 s so that it is running on return
    /// (that frame drains the autorelease pool: keep what you hold in a RefPtr or attach it first).
    void runScene(engine::Scene* scene);

    /// One frame of `dt` seconds.
    void step(float dt = 1.0f / 60.0f);
    /// Frames of `stepDt` until `seconds` have passed; the last frame takes the remainder.
    void advance(float seconds, float stepDt = 1.0f / 60.0f);
    /// Fixes engine::WallClock at `seconds` since the epoch with a local offset from UTC (seconds east).
    void setWallClock(int64_t seconds, int32_t utcOffsetSeconds = 0);

    engine::Director* director() const;
    engine::GLView* view() const;
    /// The running scene.
    engine::Scene* scene() const;
};

} // namespace testing_support
