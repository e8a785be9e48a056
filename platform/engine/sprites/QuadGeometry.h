#pragma once

// Building blocks of textured quads shared by the sprite-like nodes (sprites, nine-slice sprites, progress timers,
// and anything else that draws pieces of a sprite frame).

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/render/Quad.h"

namespace engine {

class Texture2D;

namespace quads {

/// Sets the texture coordinates of `quad` to the part `sub` of a frame: `region` is the frame's rectangle on the
/// texture (pixels, top-left origin, the picture's unrotated size), `rotated` whether the picture is stored turned
/// 90° clockwise, `sub` a rectangle of the unrotated picture (pixels, origin top-left, y down).
void setTexCoords(Quad& quad, const Texture2D& texture, const Rect& region, bool rotated, const Rect& sub);
/// Sets the positions to the rectangle (points, y up): bl at the origin, tr at the far corner; z = 0.
void setPositions(Quad& quad, const Rect& rect);
void setColor(Quad& quad, const Color4B& color);
/// The colour as premultiplied vertices carry it.
Color4B premultiplied(const Color3B& color, uint8_t opacity);
/// `local` with every position through `transform` (a 2D model-view; z kept from the matrix).
void transform(const Quad& local, const Mat4& transform, Quad& out);
/// The vertex at (s, t) of the quad's parallelogram, s from left to right, t from bottom to top, with position
/// and texture coordinates interpolated bilinearly; colour from `quad.bl`.
QuadVertex lerp(const Quad& quad, float s, float t);
/// Swaps texture coordinates so the picture shows mirrored.
void flipX(Quad& quad);
void flipY(Quad& quad);

} // namespace quads
} // namespace engine
