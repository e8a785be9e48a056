#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Vec3.h"
#include "engine/render/GLProgramState.h"
#include "engine/scene/Node.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/sprites/Sprite.h"

#include <string>

/// Pixel effects on scene-graph nodes: an outline of a colour around the opaque pixels, and a blur (at once, or
/// growing over time), plus blurred screenshots of a node. An effect is a program state given to the node (and,
/// for a recursive blur, to every descendant); only nodes that draw pictures show it.
///
/// Programs: the fragment stage comes from a shader file found through the engine's search paths
/// ("shder/shader_OutLine.glsl", "shder/shader_Blur.glsl"), the vertex stage is the built-in position/texture/colour
/// program without model-view-projection. A file name that is empty or names no file gives the built-in source of
/// that stage (a missing file also logs one line), so the node draws plainly rather than not at all. Programs are
/// built afresh on every call; nothing is cached.
///
/// Uniforms: outline "outlineSize" (always 1.0), "outlineColor" (vec3, see `getColor`), "textureSize" (the node's
/// content size, points); blur "resolution" (the content size), "blurRadius" (points), "offsetNum" (samples on
/// each side of a pixel along each axis).
///
/// Every static function refuses a null node (false, null or nothing). Engine thread only.
class ShaderTools : public engine::Ref {
public:
    static constexpr const char* kOutlineShaderFile = "shder/shader_OutLine.glsl";
    static constexpr const char* kBlurShaderFile = "shder/shader_Blur.glsl";
    static constexpr float kStaticBlurRadius = 12.0f;
    static constexpr float kBlurOffsetNum = 6.0f;
    /// Points of radius the growing blur gains per second.
    static constexpr float kBlurGrowthPerSecond = 6.0f;

    /// A new program state (autoreleased) for the two files; null, with the compiler's log, when a GL context is
    /// current and the sources do not build.
    static engine::GLProgramState* loadShader(const std::string& vertexFile, const std::string& fragmentFile);
    /// Colours come as 0..255 or 0..1: when any channel is above 1, all three are divided by 255.
    static engine::Vec3 getColor(const engine::Vec3& colour);

    /// The outline with the default files. `size` is not used: the outline is always one point wide.
    static bool outLineEffect(engine::Node* node, const engine::Vec3& colour, float size);
    /// False when the program cannot be built; otherwise the node draws with the outline from now on.
    static bool outLineEffect(engine::Node* node, const engine::Vec3& colour, float size, const std::string& vertexFile,
                              const std::string& fragmentFile);

    /// The blur of `radius` points over `offsetNum` samples; false (nothing changes) when either is not positive
    /// or the program cannot be built. With `recursive` every descendant shares the one program state.
    static bool blurEffect(engine::Node* node, bool recursive, const std::string& vertexFile,
                           const std::string& fragmentFile, float radius, float offsetNum);
    /// Gives `state` to the node and, with `recursive`, to every descendant (depth first).
    static void blur(engine::Node* node, bool recursive, engine::GLProgramState* state);
    /// Not animated: the static blur (radius 12, 6 samples) at once. Animated: the radius grows from 1 by 6 points a
    /// second up to 12 (about 1.83 s), re-applied every frame; the node is retained while it grows. When everyone
    /// else has let go of the node before the end, the growth stops and lets go too. The blur then stays until
    /// `clearEffect`.
    static bool blurEffect(engine::Node* node, bool recursive, bool animated);
    /// The plain built-in program for the node and, with `recursive`, every descendant.
    static void clearEffect(engine::Node* node, bool recursive);

    /// A render texture (autoreleased) of the visible size, cleared to transparent black, with the node drawn into
    /// it where it stands on screen (under its parent's transform); the renderer is flushed. Without a renderer
    /// the picture stays empty (log line).
    static engine::RenderTexture* ScreenShot(engine::Node* node);
    /// Blurs the node and its descendants, mirrors it vertically (scale y made negative) and centres it on its
    /// content (position = content size / 2), draws it into a new visible-size render texture (autoreleased) and
    /// takes the blur off the node again (not off its descendants). The node keeps the new position and mirror: it
    /// is meant for a render texture's sprite.
    static engine::RenderTexture* SpriteBlurer(engine::Node* node);
    /// A new sprite (autoreleased) showing the node blurred, as it stands on screen and upright.
    static engine::Sprite* getBlurScreenShot(engine::Node* node);

    /// Growing blur: the current radius (points) and whether it still grows (tests, diagnostics).
    float getCurrentRadius() const { return radius_; }
    bool isGrowing() const { return growing_; }
    /// One frame of the growing blur, `dt` seconds. Called by the scheduler.
    void update(float dt);

private:
    ShaderTools() = default;
    void finishGrowing();

    float radius_ = 1.0f;
    float finalRadius_ = kStaticBlurRadius;
    engine::RefPtr<engine::Node> node_;
    bool recursive_ = false;
    bool growing_ = false;
};
