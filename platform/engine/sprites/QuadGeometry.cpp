/*
 * Computes corner positions, texture coordinates and vertex colours of quads, and keeps no state
 * between calls. Callers usually lay out a quad in node space with setPositions and setTexCoords,
 * then transform it into the output and colour it there. Positions count y upwards while picture
 * rows count downwards, so the top corners take the larger y and the sub-rectangle's smaller y.
 */
#include "engine/sprites/QuadGeometry.h"

#include "engine/render/Texture2D.h"

#include <utility>

namespace engine::quads {

void setTexCoords(Quad& quad, const Texture2D& texture, const Rect& region, bool rotated, const Rect& sub) {
    // A texture reporting no pixels divides by 1 instead of by zero.
    float wide = float(texture.getPixelsWide() > 0 ? texture.getPixelsWide() : 1);
    float high = float(texture.getPixelsHigh() > 0 ? texture.getPixelsHigh() : 1);
    // Picture point (sx, sy) to texture pixels; a picture turned clockwise has its left edge along the top.
    auto at = [&](float sx, float sy, float& u, float& v) {
        if (rotated) {
            // A 40×20 picture at (100, 50) is stored 20 wide and 40 high: its top-left corner maps
            // to (120, 50), its bottom-left to (100, 50) and its top-right to (120, 90).
            u = (region.origin.x + region.size.height - sy) / wide;
            v = (region.origin.y + sx) / high;
        } else {
            u = (region.origin.x + sx) / wide;
            v = (region.origin.y + sy) / high;
        }
    };
    float left = sub.getMinX(), right = sub.getMaxX(), top = sub.getMinY(), bottom = sub.getMaxY();
    at(left, top, quad.tl.u, quad.tl.v);
    at(left, bottom, quad.bl.u, quad.bl.v);
    at(right, top, quad.tr.u, quad.tr.v);
    at(right, bottom, quad.br.u, quad.br.v);
}

void setPositions(Quad& quad, const Rect& rect) {
    float x0 = rect.getMinX(), y0 = rect.getMinY(), x1 = rect.getMaxX(), y1 = rect.getMaxY();
    quad.bl.x = x0, quad.bl.y = y0, quad.bl.z = 0.0f;
    quad.br.x = x1, quad.br.y = y0, quad.br.z = 0.0f;
    quad.tl.x = x0, quad.tl.y = y1, quad.tl.z = 0.0f;
    quad.tr.x = x1, quad.tr.y = y1, quad.tr.z = 0.0f;
}

void setColor(Quad& quad, const Color4B& color) {
    quad.tl.color = quad.bl.color = quad.tr.color = quad.br.color = color;
}

Color4B premultiplied(const Color3B& color, uint8_t opacity) {
    // Adding 127 rounds to the nearest value: channel 3 at opacity 128 gives 511 / 255 = 2, where
    // plain division would give 1.
    auto scale = [opacity](uint8_t channel) { return uint8_t((unsigned(channel) * opacity + 127) / 255); };
    return Color4B(scale(color.r), scale(color.g), scale(color.b), opacity);
}

void transform(const Quad& local, const Mat4& transform, Quad& out) {
    const float* m = transform.m;
    auto apply = [m](const QuadVertex& in, QuadVertex& to) {
        // The position is read before anything is written, so `local` and `out` may be the same
        // quad.
        float x = in.x, y = in.y, z = in.z;
        to = in;
        to.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        to.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        to.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    };
    apply(local.tl, out.tl);
    apply(local.bl, out.bl);
    apply(local.tr, out.tr);
    apply(local.br, out.br);
}

QuadVertex lerp(const Quad& quad, float s, float t) {
    auto mix = [s, t](float bl, float br, float tl, float tr) {
        float bottom = bl + (br - bl) * s;
        float top = tl + (tr - tl) * s;
        return bottom + (top - bottom) * t;
    };
    QuadVertex v;
    v.x = mix(quad.bl.x, quad.br.x, quad.tl.x, quad.tr.x);
    v.y = mix(quad.bl.y, quad.br.y, quad.tl.y, quad.tr.y);
    v.z = mix(quad.bl.z, quad.br.z, quad.tl.z, quad.tr.z);
    v.u = mix(quad.bl.u, quad.br.u, quad.tl.u, quad.tr.u);
    v.v = mix(quad.bl.v, quad.br.v, quad.tl.v, quad.tr.v);
    v.color = quad.bl.color;
    return v;
}

namespace {
// Exchanging whole (u, v) pairs mirrors the picture in place, also when it is stored rotated.
void swapUV(QuadVertex& a, QuadVertex& b) {
    std::swap(a.u, b.u);
    std::swap(a.v, b.v);
}
} // namespace

void flipX(Quad& quad) {
    swapUV(quad.tl, quad.tr);
    swapUV(quad.bl, quad.br);
}

void flipY(Quad& quad) {
    swapUV(quad.tl, quad.bl);
    swapUV(quad.tr, quad.br);
}

} // namespace engine::quads
