#pragma once

#include <GLES2/gl2.h>

namespace engine {

/// Source and destination factors of glBlendFunc. Colours are premultiplied (the engine's rule), so the default
/// is ALPHA_PREMULTIPLIED; DISABLE ({ONE, ZERO}) turns blending off.
struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;

    constexpr bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    constexpr bool operator!=(const BlendFunc& other) const { return !(*this == other); }
    constexpr bool isDisabled() const { return src == GL_ONE && dst == GL_ZERO; }

    static const BlendFunc DISABLE;
    static const BlendFunc ALPHA_PREMULTIPLIED;
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

} // namespace engine
