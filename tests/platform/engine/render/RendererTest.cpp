/*
 * Checks what becomes of quads, clips, render targets and custom commands submitted to a Renderer
 * between beginFrame and endFrame. The batch tests need no GL context and judge sorting and
 * merging by the draw-call counters, read after endFrame. The fixture tests render headless
 * through drawFrame and compare the pixels it reads back, in two tests against a reference frame
 * drawn quad by quad with flush. Single quads go in through submit, and a global allocation
 * counter backs the test that a repeated frame needs no new memory.
 */
#include "RenderTestSupport.h"

#include "engine/base/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

using namespace engine;
using namespace rendertest;

// Counts heap allocations so a test can show that a steady frame makes none. Under ASan its hook sees every
// allocation (the driver's included); otherwise the global operator new is replaced.
namespace {
// Constant-initialised, so an operator new that runs during another file's static initialisation
// already finds a valid counter. Atomic because other threads may allocate too.
std::atomic<long> allocations{0};
}
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
// Runs inside the allocator, so it does no more than count: an allocation made here would re-enter
// the hook.
void countAllocation(const volatile void*, size_t) {
    ++allocations;
}
// The hooks are installed as a pair, so frees need a function as well; the test compares
// allocations alone and has no use for their number.
void ignoreFree(const volatile void*) {}
// The initialiser is there for its side effect: it installs the hooks during static
// initialisation, before main starts the tests.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
} // namespace
#else
// The default array and nothrow forms forward to this one, so they are counted as well. Code that
// calls malloc directly is not counted in this build.
void* operator new(size_t size) {
    ++allocations;
    // malloc(0) may return null, which the check below would take for running out of memory, so a
    // zero size asks for one byte.
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}
// Optimised builds inline these where gcc sees the replaced new's malloc meet a delete; it is the matching pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
    std::free(memory);
}
// The compiler may pick the sized form wherever it knows the type's size, so both must hand the
// block back to free, matching the malloc above.
void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop
#endif

namespace {

// Alpha 255 makes the premultiplied and straight forms of these colours equal, so the expected
// pixels can be read straight off the constants.
const Color4B White(255, 255, 255, 255);
const Color4B Red(255, 0, 0, 255);
const Color4B Green(0, 255, 0, 255);
const Color4B Blue(0, 0, 255, 255);

// A single texel gives the same colour at every texture coordinate, so filtering cannot affect the
// tests that use it.
RefPtr<Texture2D> solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return RefPtr<Texture2D>(Texture2D::create(makeImage(1, 1, {r, g, b, a})));
}

// The defaults put a quad at z 0 with premultiplied blending and no program state of its own. A
// null texture draws the quad in its plain vertex colour.
void submit(Renderer& renderer, Texture2D* texture, const Quad& quad, float z = 0,
            const BlendFunc& blend = BlendFunc::ALPHA_PREMULTIPLIED, GLProgramState* state = nullptr) {
    renderer.addQuads(z, texture, state, blend, &quad, 1);
}

// --- ordering and batching: no GL needed ------------------------------------------------------------------------

TEST(RendererBatchTest, QuadsSharingATextureDrawInOneCall) {
    RefPtr<Texture2D> sheet = solidTexture(255, 255, 255, 255);
    Renderer renderer;
    renderer.beginFrame(testProjection());
    for (int i = 0; i < 500; ++i) {
        // Lays the quads out as 50 columns by 10 rows without overlap: i = 123 lands at (23, 2).
        submit(renderer, sheet.get(), makeQuad(float(i % 50), float(i / 50), 1, 1));
    }
    renderer.endFrame();
    EXPECT_EQ(renderer.getDrawCalls(), 1u);
    EXPECT_EQ(renderer.getDrawnQuads(), 500u);
    // Four shared corners a quad: 500 * 4 = 2000. Counting two separate triangles a quad would
    // give 3000.
    EXPECT_EQ(renderer.getDrawnVertices(), 2000u);
    drainPool();
}

// Each case states how many draw calls are left after merging. Together they pin the rule that a
// quad may join an earlier batch of equal texture, blend function and uniforms as long as it
// overlaps nothing drawn in between, and that z values, custom commands and clip steps are borders
// no quad crosses.
TEST(RendererBatchTest, WhatBreaksABatch) {
    RefPtr<Texture2D> a = solidTexture(255, 0, 0, 255);
    RefPtr<Texture2D> b = solidTexture(0, 255, 0, 255);
    GLProgram* program = GLProgram::getBuiltin(GLProgram::Builtin::PositionTextureColor_noMVP);
    RefPtr<GLProgramState> one = GLProgramState::create(program);
    // A second object with the same program and value as the first. Comparing states by address
    // would split the batch that the equal-uniforms case expects to stay whole.
    RefPtr<GLProgramState> same = GLProgramState::create(program);
    RefPtr<GLProgramState> other = GLProgramState::create(program);
    one->setUniformFloat("u_amount", 0.5f);
    same->setUniformFloat("u_amount", 0.5f);
    other->setUniformFloat("u_amount", 0.7f);
    Quad quad = makeQuad(0, 0, 1, 1);
    // submitAll fills a frame that the loop below has already begun and will end; drawCalls is the
    // count expected once endFrame has run, and name identifies the case in a failure.
    struct Case {
        const char* name;
        std::function<void(Renderer&)> submitAll;
        unsigned drawCalls;
    };
    const Case cases[] = {
        {"alternating textures, 20 quads on top of each other",
         [&](Renderer& r) {
             // All twenty share one spot, so moving a quad past its neighbour would change which
             // one ends up on top.
             for (int i = 0; i < 20; ++i) {
                 submit(r, (i % 2 ? b : a).get(), quad);
             }
         },
         20},
        {"alternating textures, 20 quads side by side (edges touching)",
         [&](Renderer& r) {
             // Quad i spans x from i to i + 1, so neighbours share an edge but no area. Even quads
             // gather in one batch and odd ones in the other; counting a shared edge as overlap
             // would leave 20 calls.
             for (int i = 0; i < 20; ++i) {
                 submit(r, (i % 2 ? b : a).get(), makeQuad(float(i), 0, 1, 1));
             }
         },
         2},
        {"alternating textures, each overlapping the one before",
         [&](Renderer& r) {
             // Quad i ends at i + 1.5, half a point inside the next one. Quad 2 does not touch
             // quad 0, but to join it would have to pass under quad 1, which it overlaps.
             for (int i = 0; i < 20; ++i) {
                 submit(r, (i % 2 ? b : a).get(), makeQuad(float(i), 0, 1.5f, 1));
             }
         },
         20},
        {"side by side, but a custom command between",
         [&](Renderer& r) {
             submit(r, a.get(), makeQuad(0, 0, 1, 1));
             submit(r, b.get(), makeQuad(1, 0, 1, 1));
             // A callback may do anything with GL, so quads must not move across it: two batches
             // before and two after. The command itself adds nothing to the draw-call count.
             r.addCustom(0, [](const Mat4&) {});
             submit(r, a.get(), makeQuad(2, 0, 1, 1));
             submit(r, b.get(), makeQuad(3, 0, 1, 1));
         },
         4},
        {"a quad with a NaN corner counts as overlapping everything",
         [&](Renderer& r) {
             Quad broken = makeQuad(5, 0, 1, 1);
             // Comparisons with NaN are false, so a careless bounds test could find this quad
             // clear of everything. The third quad, far off at x = 10, must still not move ahead
             // of it to join the first.
             broken.br.x = std::nanf("");
             submit(r, a.get(), makeQuad(0, 0, 1, 1));
             submit(r, b.get(), broken);
             submit(r, a.get(), makeQuad(10, 0, 1, 1));
         },
         3},
        {"side by side, but at another global z",
         [&](Renderer& r) {
             // The third quad has the first one's texture and overlaps neither, yet stays apart
             // because its z differs; within z 1 the textures differ, which makes three.
             submit(r, a.get(), makeQuad(0, 0, 1, 1), 0);
             submit(r, b.get(), makeQuad(1, 0, 1, 1), 1);
             submit(r, a.get(), makeQuad(2, 0, 1, 1), 1);
         },
         3},
        {"two runs of ten",
         [&](Renderer& r) {
             // Overlap does no harm within a run of one texture, since quads in a batch are still
             // drawn in their submission order.
             for (int i = 0; i < 20; ++i) {
                 submit(r, (i < 10 ? a : b).get(), quad);
             }
         },
         2},
        {"blend function differs",
         [&](Renderer& r) {
             submit(r, a.get(), quad);
             // The blend function is GL state set for a whole draw call, so two of them cannot
             // share one.
             submit(r, a.get(), quad, 0, BlendFunc::ADDITIVE);
         },
         2},
        {"separate states with equal uniforms",
         [&](Renderer& r) {
             submit(r, a.get(), quad, 0, BlendFunc::ALPHA_PREMULTIPLIED, one.get());
             submit(r, a.get(), quad, 0, BlendFunc::ALPHA_PREMULTIPLIED, same.get());
         },
         1},
        {"uniform values differ",
         [&](Renderer& r) {
             // A uniform has one value for a whole draw call, so 0.5 and 0.7 need a call each even
             // though the program is the same.
             submit(r, a.get(), quad, 0, BlendFunc::ALPHA_PREMULTIPLIED, one.get());
             submit(r, a.get(), quad, 0, BlendFunc::ALPHA_PREMULTIPLIED, other.get());
         },
         2},
        {"global z brings equal textures together",
         [&](Renderer& r) {
             // Submitted as a, b, a, but sorted by z this becomes b, a, a: two calls where
             // submission order would need three.
             submit(r, a.get(), quad, 1);
             submit(r, b.get(), quad, 0);
             submit(r, a.get(), quad, 1);
         },
         2},
        {"more quads than one index buffer holds",
         [&](Renderer& r) {
             // One addQuads call is cut in two here: a full draw of MaxQuadsPerDraw quads and a
             // second one for the remaining 10.
             std::vector<Quad> many(Renderer::MaxQuadsPerDraw + 10, quad);
             r.addQuads(0, a.get(), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, many.data(), many.size());
         },
         2},
        {"a clip separates what is inside from what is outside",
         [&](Renderer& r) {
             // The four quads are identical, so the clip steps alone keep them apart: one before
             // the clip, the shape, the content and one after it.
             submit(r, a.get(), quad);
             r.beginClip(0, Renderer::ClipParams());
             submit(r, a.get(), quad); // the stencil shape
             r.beginClipContent();
             submit(r, a.get(), quad);
             r.endClip();
             submit(r, a.get(), quad);
         },
         4},
    };
    for (const Case& c : cases) {
        Renderer renderer;
        renderer.beginFrame(testProjection());
        c.submitAll(renderer);
        renderer.endFrame();
        EXPECT_EQ(renderer.getDrawCalls(), c.drawCalls) << c.name;
    }
    drainPool();
}

TEST(RendererBatchTest, SteadyFrameAllocatesNothing) {
    RefPtr<Texture2D> a = solidTexture(255, 0, 0, 255);
    RefPtr<Texture2D> b = solidTexture(0, 255, 0, 255);
    Renderer renderer;
    // Made outside the frame lambda, so that the measured frame does not allocate on the test's
    // own account. Its 64 quads match the largest count passed below.
    std::vector<Quad> quads(64, makeQuad(0, 0, 4, 4));
    auto frame = [&] {
        renderer.beginFrame(testProjection());
        for (int i = 0; i < 200; ++i) {
            // z cycles through 0, 1 and 2, every seventh call uses b, and each call carries 1 to 4
            // quads, so that sorting, texture changes and merging all take part in the measured
            // frame.
            renderer.addQuads(float(i % 3), (i % 7 ? a : b).get(), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, &quads[0],
                              1 + i % 4);
        }
        renderer.beginClip(1, Renderer::ClipParams());
        renderer.addQuads(0, a.get(), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 2);
        renderer.beginClipContent();
        renderer.addQuads(0, b.get(), nullptr, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 64);
        renderer.endClip();
        renderer.endFrame();
    };
    // Two unmeasured frames, in which containers may still grow to the size this scene needs. The
    // third submits exactly the same and has to manage with what is there.
    frame();
    frame();
    // Nothing but frame() may run between the two reads of the counter, as test macros and logging
    // can allocate too.
    long before = allocations.load();
    frame();
    EXPECT_EQ(allocations.load() - before, 0);
    drainPool();
}

// Covers both kinds of imbalance: an endClip with nothing open, and a beginClip still open when
// endFrame arrives. Each has its own log line, and the capture has to exist before the calls that
// write them.
TEST(RendererBatchTest, UnbalancedGroupsAreClosedWithALogLine) {
    LogCapture log;
    Renderer renderer;
    renderer.beginFrame(testProjection());
    renderer.endClip();
    renderer.beginClip(0, Renderer::ClipParams());
    renderer.endFrame();
    EXPECT_TRUE(log.contains("endClip without a matching beginClip"));
    EXPECT_TRUE(log.contains("left open"));
}

// --- drawing: headless GL ----------------------------------------------------------------------------------------

class RendererGLTest : public GLTest {
protected:
    // Reads the screen after endFrame, when the submitted commands have been carried out. The
    // renderer's counters still describe this frame on return, so a test that needs them must read
    // them before its next drawFrame.
    Image drawFrame(const std::function<void()>& submitAll) {
        renderer_.beginFrame(testProjection());
        submitAll();
        renderer_.endFrame();
        return renderer_.readScreen();
    }
    // Shared by the drawFrame calls of one test. GoogleTest builds a new fixture for each test, so
    // a clear colour set in one does not reach the next.
    Renderer renderer_;
};

TEST_F(RendererGLTest, ClearsToTheClearColour) {
    // The channels are exact byte values, so no tolerance is needed: 0.2 * 255 = 51 = 0x33, 0.4
    // gives 0x66 and 0.6 gives 0x99.
    renderer_.setClearColor(Color4F(0.2f, 0.4f, 0.6f, 1.0f));
    Image frame = drawFrame([] {});
    ASSERT_EQ(frame.getWidth(), Width);
    ASSERT_EQ(frame.getHeight(), Height);
    EXPECT_EQ(hex(frame.getPixel(0, 0)), "336699ff");
    EXPECT_EQ(hex(frame.getPixel(63, 63)), "336699ff");
    EXPECT_EQ(renderer_.getDrawCalls(), 0u);
}

TEST_F(RendererGLTest, DrawsTexturedAndColouredQuads) {
    // Top row red, green; bottom row blue, white.
    RefPtr<Texture2D> texture =
        Texture2D::create(makeImage(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}));
    // Nearest sampling keeps the four texels apart. Each covers 16 by 16 points of the quad, and
    // the probes sit at the centres of those squares.
    texture->setAliasTexParameters();
    Image frame = drawFrame([&] {
        submit(renderer_, texture.get(), makeQuad(0, 0, 32, 32));
        // Half-transparent red, premultiplied, over the black clear colour.
        submit(renderer_, nullptr, makeQuad(32, 32, 32, 32, Color4B(128, 0, 0, 128)));
    });
    EXPECT_EQ(renderer_.getDrawCalls(), 2u);
    // The textured quad covers the bottom-left of the frame, i.e. image rows 32..63.
    EXPECT_EQ(hex(frame.getPixel(8, 40)), "ff0000ff");
    EXPECT_EQ(hex(frame.getPixel(24, 40)), "00ff00ff");
    EXPECT_EQ(hex(frame.getPixel(8, 56)), "0000ffff");
    EXPECT_EQ(hex(frame.getPixel(24, 56)), "ffffffff");
    // Red is 128 over black. Alpha is 128 + 255 * (1 - 128/255) = 255, so the frame stays opaque.
    // The tolerance of 1 allows for rounding in the blend.
    EXPECT_TRUE(near(frame.getPixel(48, 16), 0x800000ff, 1)) << hex(frame.getPixel(48, 16));
    EXPECT_EQ(hex(frame.getPixel(48, 48)), "000000ff"); // untouched
}

TEST_F(RendererGLTest, HigherGlobalZDrawsOnTop) {
    RefPtr<Texture2D> white = solidTexture(255, 255, 255, 255);
    Image frame = drawFrame([&] {
        // Submitted before the blue quad, so it can end up on top only through its higher z. The
        // green quad at the same z then checks that sorting keeps submission order among equals.
        submit(renderer_, white.get(), makeQuad(0, 0, 64, 64, Red), 1);
        submit(renderer_, white.get(), makeQuad(0, 0, 64, 64, Blue), 0);
        submit(renderer_, white.get(), makeQuad(0, 0, 32, 64, Green), 1); // same z: later wins
    });
    EXPECT_EQ(hex(frame.getPixel(48, 10)), "ff0000ff");
    EXPECT_EQ(hex(frame.getPixel(10, 10)), "00ff00ff");
}

// Two buttons side by side, each a picture under a title from a font texture, the first title reaching over the
// second picture, and a label apart from both: the second picture must still cover the end of the first title.
TEST_F(RendererGLTest, OverlappingButtonsKeepTheirOrderWhileTheLabelJoinsABatch) {
    RefPtr<Texture2D> sheet = solidTexture(255, 255, 255, 255);
    // Has the same pixel as the sheet but is a separate texture, so pictures and titles cannot
    // share a batch.
    RefPtr<Texture2D> font = solidTexture(255, 255, 255, 255);
    const Color4B Yellow(255, 255, 0, 255);
    // With flushEach each quad is drawn before the next is submitted, and endFrame draws the last.
    // That rules out merging and gives the reference frame.
    auto submitAll = [&](bool flushEach) {
        auto next = [&] {
            if (flushEach) {
                renderer_.flush();
            }
        };
        submit(renderer_, sheet.get(), makeQuad(4, 20, 24, 12, Red));
        next();
        submit(renderer_, font.get(), makeQuad(8, 24, 24, 4, Green)); // reaches x = 32, into the next picture
        next();
        // Starts at x = 30, so it must hide the last two points of the first title, which is what
        // the probe at x = 31 looks at.
        submit(renderer_, sheet.get(), makeQuad(30, 20, 24, 12, Blue));
        next();
        submit(renderer_, font.get(), makeQuad(34, 24, 16, 4, Green));
        next();
        // Spans y 4 to 10 while the pictures and titles begin at y 20, so drawing it earlier
        // changes no pixel.
        submit(renderer_, font.get(), makeQuad(4, 4, 40, 6, Yellow));
    };
    Image frame = drawFrame([&] { submitAll(false); });
    // Picture, title, picture, title: each must follow the one before; the label joins the first title's batch.
    EXPECT_EQ(renderer_.getDrawCalls(), 4u);
    // Takes points with y upwards and flips them to image rows: y = 26 is row 37. That height lies
    // inside both the pictures (20 to 32) and the titles (24 to 28).
    auto at = [&](int x, int y) { return hex(frame.getPixel(x, 63 - y)); };
    EXPECT_EQ(at(31, 26), "0000ffff"); // the second picture over the end of the first title
    EXPECT_EQ(at(20, 26), "00ff00ff"); // the first title over its picture
    EXPECT_EQ(at(40, 26), "00ff00ff"); // the second title over its picture
    EXPECT_EQ(at(20, 6), "ffff00ff");
    Image reference = drawFrame([&] { submitAll(true); });
    EXPECT_EQ(frame.getData(), reference.getData());
}

// Random scenes of overlapping, touching and turned quads in several textures, blend functions and two global
// z values: the batched frame must equal the frame drawn one quad per draw call in draw order, pixel for pixel.
TEST_F(RendererGLTest, BatchingDrawsExactlyWhatDrawingOneByOneDraws) {
    // 2x2 textures with translucent texels, so that order shows wherever quads overlap.
    auto texture = [](uint8_t r, uint8_t g, uint8_t b) {
        RefPtr<Texture2D> t(
            Texture2D::create(makeImage(2, 2, {r, g, b, 255, g, b, r, 160, b, r, g, 90, r, r, b, 200})));
        t->setAliasTexParameters();
        return t;
    };
    RefPtr<Texture2D> textures[] = {texture(250, 40, 10), texture(20, 200, 60), texture(30, 60, 240)};
    // One recorded submission, so that the same scene can be replayed batched and one by one. The
    // texture pointer does not own: the textures array above keeps the objects alive.
    struct Item {
        float z;
        Texture2D* texture;
        BlendFunc blend;
        Quad quad;
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // Fixed seeds make a failure repeatable with the same build. The standard leaves the
        // distribution's algorithm and the evaluation order of arguments open, so another
        // toolchain may get other scenes.
        std::mt19937 random(seed);
        auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        std::vector<Item> items;
        for (int i = 0; i < 300; ++i) {
            Item item;
            item.z = uniform(0, 4) == 0 ? 1.0f : 0.0f;
            int which = uniform(0, 6);
            // Values 0 to 2 pick a texture by index, 3 to 5 pick the first again and 6 picks none.
            // The first texture thus gets about four quads in seven, which gives the renderer
            // something to merge.
            item.texture = which < 3 ? textures[which].get() : which < 6 ? textures[0].get() : nullptr;
            item.blend = uniform(0, 9) == 0 ? BlendFunc::ADDITIVE : BlendFunc::ALPHA_PREMULTIPLIED;
            auto alpha = static_cast<uint8_t>(uniform(60, 255));
            // No channel exceeds alpha, as premultiplied colours require.
            Color4B color(static_cast<uint8_t>(uniform(0, alpha)), static_cast<uint8_t>(uniform(0, alpha)),
                          static_cast<uint8_t>(uniform(0, alpha)), alpha);
            // Some quads hang over the frame's edges, and whole-number positions and sizes make
            // exactly touching edges common, the borderline case of the overlap test.
            item.quad = makeQuad(float(uniform(-4, 60)), float(uniform(-4, 60)), float(uniform(1, 12)),
                                 float(uniform(1, 12)), color);
            if (uniform(0, 3) == 0) { // turned about its bottom-left corner
                float angle = float(uniform(0, 359)) * 3.14159265f / 180.0f;
                float cx = item.quad.bl.x;
                float cy = item.quad.bl.y;
                for (QuadVertex* v : {&item.quad.tl, &item.quad.bl, &item.quad.tr, &item.quad.br}) {
                    // The offsets are saved first because x is overwritten before y is computed
                    // from the old x. At 90 degrees the offset (4, 0) becomes (0, 4).
                    float dx = v->x - cx;
                    float dy = v->y - cy;
                    v->x = cx + dx * std::cos(angle) - dy * std::sin(angle);
                    v->y = cy + dx * std::sin(angle) + dy * std::cos(angle);
                }
            }
            items.push_back(item);
        }
        Image batched = drawFrame([&] {
            for (const Item& item : items) {
                submit(renderer_, item.texture, item.quad, item.z, item.blend);
            }
        });
        unsigned batchedCalls = renderer_.getDrawCalls();
        std::vector<Item> inDrawOrder = items;
        // Has to be a stable sort: quads of equal z are drawn in submission order, and swapping
        // two that overlap would spoil the reference.
        std::stable_sort(inDrawOrder.begin(), inDrawOrder.end(),
                         [](const Item& x, const Item& y) { return x.z < y.z; });
        Image oneByOne = drawFrame([&] {
            for (const Item& item : inDrawOrder) {
                submit(renderer_, item.texture, item.quad, item.z, item.blend);
                // Draws what is pending, so nothing can merge. The renderer cannot sort across a
                // flush either, which is why the list is sorted beforehand.
                renderer_.flush();
            }
        });
        // Proves the reference really used one call a quad; otherwise the comparison would set
        // batching against batching.
        EXPECT_EQ(renderer_.getDrawCalls(), items.size()) << "seed " << seed;
        // The limit is 300 * 3 / 4 = 225 calls, so at least 76 quads must have joined another
        // one's call.
        EXPECT_LT(batchedCalls, items.size() * 3 / 4) << "seed " << seed << ": too little merged to show anything";
        ASSERT_EQ(batched.getData().size(), oneByOne.getData().size());
        size_t differing = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Adds 1 for each unequal pixel, so a failure reports the extent of the damage
                // once per seed.
                differing += batched.getPixel(x, y) != oneByOne.getPixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0u) << "seed " << seed << ", " << batchedCalls << " draw calls";
    }
}

TEST_F(RendererGLTest, NestedClipsIntersect) {
    Image frame = drawFrame([&] {
        // A clip runs in a fixed order: beginClip, the shape's quads, beginClipContent, the
        // content, endClip. The shape marks the stencil and is not itself visible: point (10, 30)
        // stays black although the white outer shape covers it.
        renderer_.beginClip(0, Renderer::ClipParams());
        submit(renderer_, nullptr, makeQuad(0, 0, 40, 40, White));
        renderer_.beginClipContent();
        {
            renderer_.beginClip(0, Renderer::ClipParams());
            // This shape, 20 to 64 on both axes, meets the outer one, 0 to 40, in the square from
            // 20 to 40. The green content fills the frame, so what shows of it is that square.
            submit(renderer_, nullptr, makeQuad(20, 20, 44, 44, White));
            renderer_.beginClipContent();
            submit(renderer_, nullptr, makeQuad(0, 0, 64, 64, Green));
            renderer_.endClip();
        }
        // Fails to appear if endClip does not bring back the outer clip, since this corner lies
        // outside the inner shape.
        submit(renderer_, nullptr, makeQuad(0, 0, 10, 10, Red)); // inside the outer clip only
        renderer_.endClip();
        submit(renderer_, nullptr, makeQuad(54, 54, 10, 10, Blue)); // after both: unclipped
    });
    // Image rows count from the top: point y maps to row 63 - y.
    auto at = [&](int x, int y) { return hex(frame.getPixel(x, 63 - y)); };
    EXPECT_EQ(at(30, 30), "00ff00ff"); // inside both shapes
    EXPECT_EQ(at(10, 30), "000000ff"); // inside the outer only
    EXPECT_EQ(at(50, 30), "000000ff"); // inside the inner only
    EXPECT_EQ(at(5, 5), "ff0000ff");
    EXPECT_EQ(at(60, 60), "0000ffff");
    EXPECT_EQ(renderer_.getDrawCalls(), 5u); // five quads: nothing merges across the clip steps
}

TEST_F(RendererGLTest, InvertedClipDrawsOutsideTheShape) {
    Renderer::ClipParams inverted;
    inverted.inverted = true;
    Image frame = drawFrame([&] {
        renderer_.beginClip(0, inverted);
        // Covers the left half, so with the clip inverted the green content, which fills the
        // frame, shows from x = 32 on.
        submit(renderer_, nullptr, makeQuad(0, 0, 32, 64, White));
        renderer_.beginClipContent();
        submit(renderer_, nullptr, makeQuad(0, 0, 64, 64, Green));
        renderer_.endClip();
    });
    EXPECT_EQ(hex(frame.getPixel(10, 10)), "000000ff");
    EXPECT_EQ(hex(frame.getPixel(50, 10)), "00ff00ff");
}

TEST_F(RendererGLTest, AlphaThresholdClipsByTheShapesTexture) {
    // Left texel transparent, right texel opaque: only the right half of the shape clips.
    RefPtr<Texture2D> mask = Texture2D::create(makeImage(2, 1, {255, 255, 255, 0, 255, 255, 255, 255}));
    mask->setAliasTexParameters();
    Renderer::ClipParams params;
    params.alphaThreshold = 0.5f;
    Image frame = drawFrame([&] {
        renderer_.beginClip(0, params);
        // The quad covers the whole frame, so by its outline alone the green would show
        // everywhere. The texel alphas 0 and 1 lie on either side of the 0.5 threshold and cut
        // away the left half.
        submit(renderer_, mask.get(), makeQuad(0, 0, 64, 64));
        renderer_.beginClipContent();
        submit(renderer_, nullptr, makeQuad(0, 0, 64, 64, Green));
        renderer_.endClip();
    });
    EXPECT_EQ(hex(frame.getPixel(10, 10)), "000000ff");
    EXPECT_EQ(hex(frame.getPixel(50, 10)), "00ff00ff");
}

TEST_F(RendererGLTest, RenderTargetReadsBackWhatWasDrawnIntoIt) {
    RefPtr<RenderTarget> target = RenderTarget::create(16, 16);
    ASSERT_TRUE(target);
    Renderer::TargetClear clear;
    // Blue, unlike the screen's black, so that a clear reaching the wrong surface shows.
    clear.clearColor = Color4F(0, 0, 1, 1);
    Image screen = drawFrame([&] {
        renderer_.beginRenderTarget(0, target.get(), clear);
        submit(renderer_, nullptr, makeQuad(0, 0, 8, 8, Red)); // bottom-left of the target
        renderer_.endRenderTarget();
        submit(renderer_, nullptr, makeQuad(0, 0, 4, 4, Green)); // on the screen, after the target
    });
    Image pixels = target->readPixels();
    ASSERT_EQ(pixels.getWidth(), 16);
    // Row 13 of 16 is point y = 2, inside the 8 by 8 quad. If the target kept the screen's
    // 64-point projection, the quad would shrink to 2 by 2 pixels and miss this probe.
    EXPECT_EQ(hex(pixels.getPixel(2, 13)), "ff0000ff");
    EXPECT_EQ(hex(pixels.getPixel(13, 2)), "0000ffff");
    EXPECT_EQ(hex(screen.getPixel(1, 62)), "00ff00ff");
    EXPECT_EQ(hex(screen.getPixel(10, 50)), "000000ff"); // the target's drawing stayed in the target

    TempDir dir{"render"};
    std::string path = (dir.path() / "target.png").string();
    ASSERT_TRUE(target->saveToPNG(path));
    Image saved;
    ASSERT_TRUE(saved.initWithImageFile(path));
    // PNG is lossless and the colours are opaque, so neither compression nor alpha conversion can
    // change a byte.
    EXPECT_EQ(saved.getData(), pixels.getData());
}

TEST_F(RendererGLTest, CustomCommandsRunInDrawOrderWithTheProjection) {
    // The callbacks run while the frame is drawn, not when they are added, so what they capture by
    // reference has to live until drawFrame returns.
    std::vector<int> order;
    Mat4 seen;
    RefPtr<Texture2D> white = solidTexture(255, 255, 255, 255);
    Image frame = drawFrame([&] {
        // Added first but with the higher z, so it must run second.
        renderer_.addCustom(2, [&](const Mat4& projection) {
            order.push_back(2);
            seen = projection;
            // Raw GL in a callback must not disturb the quads after it.
            glDisable(GL_BLEND);
            glUseProgram(0);
        });
        renderer_.addCustom(1, [&](const Mat4&) { order.push_back(1); });
        submit(renderer_, white.get(), makeQuad(0, 0, 64, 64, Color4B(0, 0, 0, 0)), 3); // invisible if blending
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen, testProjection());
    // If blending had stayed off, the quad would have written its own zero alpha and the pixel
    // would read 00000000.
    EXPECT_EQ(hex(frame.getPixel(5, 5)), "000000ff");
}

TEST(RendererHeadlessTest, CustomCommandsDoNotRunWithoutContext) {
    Renderer renderer;
    bool ran = false;
    renderer.beginFrame(testProjection());
    // A callback may call GL directly, which needs a current context, so without one the renderer
    // has to skip it.
    renderer.addCustom(0, [&](const Mat4&) { ran = true; });
    renderer.endFrame();
    EXPECT_FALSE(ran);
    // Capturing starts after the frame has ended, so the log line looked for can come only from
    // readScreen.
    LogCapture log;
    EXPECT_TRUE(renderer.readScreen().isEmpty());
    EXPECT_TRUE(log.contains("without a GL context"));
}

TEST_F(RendererGLTest, ProgramStateSendsUniforms) {
    const char* fragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec4 u_tint;
uniform vec3 u_add;
uniform vec2 u_scale;
uniform float u_one;
uniform int u_index;
uniform sampler2D u_second;
void main() {
    vec4 second = texture2D(u_second, v_texCoord);
    gl_FragColor = vec4(u_tint.rgb * u_scale.x * u_one + u_add * float(u_index), 1.0) * second;
}
)";
    // Varyings must match by name and type between the two stages, so the fragment shader above is
    // written against this builtin vertex source.
    RefPtr<GLProgram> program =
        GLProgram::create(GLProgram::builtinVertexSource(GLProgram::Builtin::PositionTextureColor_noMVP), fragment);
    ASSERT_TRUE(program);
    RefPtr<GLProgramState> state = GLProgramState::create(program.get());
    RefPtr<Texture2D> white = solidTexture(255, 255, 255, 255);
    RefPtr<Texture2D> halfGreen = solidTexture(255, 128, 255, 255);
    // Uniforms are zero in GL until set, so a vector, float or int that failed to arrive would
    // take red or blue out of the result.
    state->setUniformVec4("u_tint", 1, 0, 0, 1);
    state->setUniformVec3("u_add", 0, 0, 0.5f);
    state->setUniformVec2("u_scale", Vec2(1, 7));
    state->setUniformFloat("u_one", 1);
    state->setUniformInt("u_index", 1);
    state->setUniformTexture("u_second", halfGreen.get());
    state->setUniformFloat("u_missing", 3); // not in the program: ignored
    Image frame =
        drawFrame([&] { submit(renderer_, white.get(), makeQuad(0, 0, 64, 64), 0, BlendFunc::DISABLE, state.get()); });
    // (1, 0, 0) * 1 * 1 + (0, 0, 0.5) * 1 = (1, 0, 0.5), and the second texture scales green,
    // which is already 0. Blue is 127.5 of 255 and may round either way, hence the tolerance.
    EXPECT_TRUE(near(frame.getPixel(5, 5), 0xff0080ff, 1)) << hex(frame.getPixel(5, 5));
}

TEST_F(RendererGLTest, BrokenShaderIsReportedAtCreate) {
    LogCapture log;
    // The vertex source is a builtin one, so the failure must come from the undeclared name in the
    // fragment shader. It is reported by create, not put off until first use.
    GLProgram* program = GLProgram::create(GLProgram::builtinVertexSource(GLProgram::Builtin::PositionColor),
                                           "void main() { gl_FragColor = undefinedThing; }");
    EXPECT_EQ(program, nullptr);
    EXPECT_TRUE(log.contains("[render] fragment shader does not compile"));
}

TEST_F(RendererGLTest, BuiltinProgramsAllBuild) {
    // The list is kept by hand: a builtin added to the enum is not covered until it is added here.
    const GLProgram::Builtin all[] = {GLProgram::Builtin::PositionTextureColor,
                                      GLProgram::Builtin::PositionTextureColor_noMVP,
                                      GLProgram::Builtin::PositionTextureColorAlphaTest_noMVP,
                                      GLProgram::Builtin::PositionColor, GLProgram::Builtin::PositionColor_noMVP};
    for (GLProgram::Builtin which : all) {
        EXPECT_TRUE(GLProgram::getBuiltin(which)->use()) << static_cast<int>(which);
    }
}

} // namespace
