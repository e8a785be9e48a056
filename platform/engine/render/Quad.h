#pragma once

#include "engine/math/Color.h"

namespace engine {

/// One vertex as the renderer uploads it: position in points (already through the node's model-view), colour
/// premultiplied by alpha, texture coordinates (v = 0 at the top row of an image).
struct QuadVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Color4B color;
    float u = 0.0f, v = 0.0f;
};

/// Four vertices drawn as two triangles (tl, bl, tr) and (tr, bl, br).
struct Quad {
    QuadVertex tl, bl, tr, br;
};

static_assert(sizeof(QuadVertex) == 24, "the vertex layout the renderer declares to GL");

} // namespace engine
