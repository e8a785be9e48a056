#pragma once

#include "engine/math/AffineTransform.h"

namespace engine {

/// `outer.concat(inner)` (inner applied first), inlined with the same arithmetic: the characters' poses and draws
/// run it for every bone and picture of every frame.
inline AffineTransform concat(const AffineTransform& outer, const AffineTransform& inner) {
    return {outer.a * inner.a + outer.c * inner.b,
            outer.b * inner.a + outer.d * inner.b,
            outer.a * inner.c + outer.c * inner.d,
            outer.b * inner.c + outer.d * inner.d,
            outer.a * inner.tx + outer.c * inner.ty + outer.tx,
            outer.b * inner.tx + outer.d * inner.ty + outer.ty};
}

} // namespace engine
