#include "engine/render/Renderer.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using engine::BlendFunc;
using engine::Color4B;
using engine::Rect;
using engine::Renderer;
using rendertest::hex;
using rendertest::makeQuad;

class RendererViewportTest : public rendertest::GLTest {
protected:
    // Quads over the whole 64 x 64 point design area: red, then a render target, then blue over everything.
    engine::Image drawFrame(const Rect& viewport) {
        Renderer renderer;
        renderer.setViewport(viewport);
        renderer.beginFrame(rendertest::testProjection());
        const engine::Quad red = makeQuad(0, 0, Width, Height, Color4B(255, 0, 0, 255));
        const engine::Quad blue = makeQuad(0, 0, Width, Height, Color4B(0, 0, 255, 255));
        renderer.addQuads(0, nullptr, nullptr, BlendFunc::DISABLE, &red, 1);
        renderer.beginRenderTarget(1, engine::RenderTarget::create(16, 16));
        renderer.addQuads(0, nullptr, nullptr, BlendFunc::DISABLE, &red, 1);
        renderer.endRenderTarget();
        renderer.addQuads(2, nullptr, nullptr, BlendFunc::DISABLE, &blue, 1);
        renderer.endFrame();
        return renderer.readScreen();
    }
};

// A letterboxed viewport (as GLView's SHOW_ALL gives it) takes the drawing; the clear covers the bars. The blue
// quad after the render target shows that switching back to the screen restores the viewport, not the frame.
TEST_F(RendererViewportTest, DrawingLandsInTheViewportAndTheBarsKeepTheClearColour) {
    struct Probe {
        int x, y; // image pixels, top row first
        const char* expected;
    };
    const Rect letterbox(16, 8, 32, 48); // pixels from the bottom-left: x 16..47, y 8..55
    const std::vector<Probe> probes = {
        {16, 32, "0000ffff"}, {47, 32, "0000ffff"}, {15, 32, "000000ff"}, {48, 32, "000000ff"},
        {32, 8, "0000ffff"},  {32, 55, "0000ffff"}, {32, 7, "000000ff"},  {32, 56, "000000ff"},
    };
    engine::Image frame = drawFrame(letterbox);
    ASSERT_EQ(frame.getWidth(), Width);
    for (const Probe& probe : probes) {
        EXPECT_EQ(hex(frame.getPixel(probe.x, probe.y)), probe.expected) << "at (" << probe.x << ", " << probe.y << ")";
    }
}

TEST_F(RendererViewportTest, AnEmptyViewportDrawsTheWholeFrame) {
    engine::Image frame = drawFrame(Rect());
    for (int x : {0, Width - 1}) {
        for (int y : {0, Height - 1}) {
            EXPECT_EQ(hex(frame.getPixel(x, y)), "0000ffff") << "at (" << x << ", " << y << ")";
        }
    }
}

} // namespace
