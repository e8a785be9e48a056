#pragma once

namespace engine {

/// What an application asks of the GL surface: bits per colour channel and of the depth and stencil buffers.
/// The defaults are the lean surface a host makes when nothing is asked for; contexts take the sizes as minimums.
struct GLContextAttrs {
    int redBits = 5;
    int greenBits = 6;
    int blueBits = 5;
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;

    /// 8-bit RGBA, 24-bit depth, 8-bit stencil: what the engine's own contexts make when nobody asks (clipping
    /// needs the stencil, readbacks the alpha).
    static GLContextAttrs rgba8Depth24Stencil8() { return GLContextAttrs{8, 8, 8, 8, 24, 8}; }

    bool operator==(const GLContextAttrs& other) const {
        return redBits == other.redBits && greenBits == other.greenBits && blueBits == other.blueBits &&
               alphaBits == other.alphaBits && depthBits == other.depthBits && stencilBits == other.stencilBits;
    }
};

} // namespace engine
