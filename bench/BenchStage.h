#pragma once

// The stage every frame benchmark draws on: a fresh director whose design size equals a 1024x768 frame, with a
// renderer attached, optionally under a headless EGL context (Mesa's software rasterizer), plus the scenes the
// benchmarks build on it. Without a context the renderer orders, batches and counts but issues no GL calls.

#include "engine/render/HeadlessGLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

#include <memory>

namespace bench {

enum class Context { None, EGL };

class BenchStage {
public:
    static constexpr int Width = 1024;
    static constexpr int Height = 768;

    explicit BenchStage(Context context);
    ~BenchStage();
    BenchStage(const BenchStage&) = delete;
    BenchStage& operator=(const BenchStage&) = delete;

    /// False when an EGL context was asked for and this machine cannot make one.
    bool available() const { return available_; }
    engine::Scene* scene() const;
    engine::Renderer* renderer() const { return renderer_; }

    /// Visits the scene and batches it: beginFrame, visit, endFrame; under a context also waits for the
    /// rasterizer (glFinish), so the frame's whole cost is inside the call.
    void drawFrame();
    /// Only the submitting half of drawFrame: beginFrame and visit (node transforms, vertex data into the
    /// renderer's queue), no ordering, batching or drawing. The next frame's beginFrame drops the queue.
    void visitFrame();
    /// A whole engine frame of 1/60 s (scheduler, actions, input, visit, draw, autorelease pool).
    void stepFrame();

private:
    std::unique_ptr<engine::HeadlessGLContext> context_;
    engine::Renderer* renderer_ = nullptr; // retained by the director
    bool available_ = true;
};

/// Adds `count` sprites in a grid over the frame, each turned and faded a little. `sheets` 1: every sprite shows
/// a frame of one sheet (they batch); 2: neighbours alternate between two sheets of the same pictures, so every
/// sprite breaks the batch and draws on its own.
void addSpriteField(engine::Scene* scene, int count, int sheets);

/// Adds 200 nine-slice buttons (pictures from one UI sheet) with Chinese and Latin titles, as a lesson list shows
/// them. `titlesAbove`: titles are raised to global z 1 so all pictures, then all titles, draw as two batches;
/// otherwise every title sits between two pictures in draw order.
void addButtonScreen(engine::Scene* scene, bool titlesAbove);

/// Adds `count` characters: each a hierarchy of 16 part sprites from its own sheet, arms and head swinging
/// forever (actions), as mascots on a menu screen.
void addCharacters(engine::Scene* scene, int count);

} // namespace bench
