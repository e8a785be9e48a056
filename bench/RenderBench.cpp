// Rendering and image-loading benchmarks, run side by side: every pair interleaves its repetitions with the
// others (random interleaving) and the summary compares medians. See docs/benchmarks.md.

#include "AllocationCounter.h"
#include "BenchMain.h"
#include "BenchStage.h"
#include "Decoders.h"
#include "SideBySideReporter.h"

#include "engine/base/Log.h"
#include "engine/render/Image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::BenchStage;
using bench::Context;
using benchmark::Counter;
using benchmark::State;

// Also the divisor for every per-quad figure, here and in the summary. The text "sprites10k" and
// "10,000 sprites" is written out by hand, so change it along with this number.
constexpr int FieldSprites = 10000;
// The button benchmark's name and its summary line spell out this count too.
constexpr int Characters = 10;

// Part of the benchmark names, so registration and the summary's lookups both depend on these
// exact words.
const char* contextName(Context context) {
    return context == Context::EGL ? "egl" : "headless";
}

/// Counters every frame benchmark reports: the last frame's draw calls and quads, and heap allocations per frame.
void reportFrame(State& state, const BenchStage& stage, uint64_t allocations) {
    state.counters["draw_calls"] = stage.renderer()->getDrawCalls();
    state.counters["quads"] = stage.renderer()->getDrawnQuads();
    // kAvgIterations divides the total by the iteration count: 500 allocations over 1000
    // iterations are reported as 0.5.
    state.counters["allocs_per_frame"] = Counter(double(allocations), Counter::kAvgIterations);
}

// Calls `frame` once per iteration and then fills in the counters. The scene must be complete
// before the call, because the warm-up frames already run it.
template <typename Frame> void runFrames(State& state, BenchStage& stage, Frame frame) {
    // Two frames first: glyphs rasterise, buffers grow and textures upload once, as on the first shown frame.
    frame();
    frame();
    // Created after the warm-up frames, so their one-time allocations stay out of the steady
    // figure.
    bench::AllocationWindow window;
    for (auto _ : state) {
        frame();
    }
    // The count is taken as an argument, before reportFrame starts adding counters to the state.
    reportFrame(state, stage, window.count());
}

enum class FieldFrame { Draw, Turning, VisitOnly };

// Measures one frame of the sprite field. `sheets` separates the batched case (1) from the
// unbatched one (2), and `kind` selects what the frame does.
void spriteField(State& state, Context context, int sheets, FieldFrame kind) {
    BenchStage stage(context);
    if (!stage.available()) {
        // The reporter drops runs that end in an error, so the summary finds no median for this
        // name and leaves its line out.
        state.SkipWithError("no EGL context on this machine");
        return;
    }
    bench::addSpriteField(stage.scene(), FieldSprites, sheets);
    float angle = 0.0f;
    // `angle` is captured by reference and lives across frames: the warm-up uses 1 and 2 degrees,
    // and the first timed frame uses 3.
    runFrames(state, stage, [&] {
        if (kind == FieldFrame::VisitOnly) {
            stage.visitFrame();
            return;
        }
        if (kind == FieldFrame::Turning) {
            angle += 1.0f;
            // Setting the rotations happens inside the timed frame, so its cost is part of the
            // "batched-turning" result.
            for (engine::Node* child : stage.scene()->getChildren()) {
                child->setRotation(angle);
            }
        }
        stage.drawFrame();
    });
    // Seconds per quad, inverted rate: the console shows e.g. "45n" (ns).
    state.counters["time_per_quad"] = Counter(FieldSprites, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Draws the same button screen with either title placement; comparing the two runs shows what the
// placement costs in time and draw calls.
void buttonScreen(State& state, Context context, bool titlesAbove) {
    BenchStage stage(context);
    if (!stage.available()) {
        state.SkipWithError("no EGL context on this machine");
        return;
    }
    bench::addButtonScreen(stage.scene(), titlesAbove);
    bench::addCharacters(stage.scene(), Characters);
    runFrames(state, stage, [&] { stage.drawFrame(); });
}

// Builds the same scene as buttonScreen with titles above, but advances it with stepFrame instead
// of drawFrame. Its allocs_per_frame counter feeds the zero-allocation goal.
void steadyScene(State& state, Context context) {
    BenchStage stage(context);
    if (!stage.available()) {
        state.SkipWithError("no EGL context on this machine");
        return;
    }
    bench::addButtonScreen(stage.scene(), true);
    bench::addCharacters(stage.scene(), Characters);
    runFrames(state, stage, [&] { stage.stepFrame(); });
}

// --- decoding -----------------------------------------------------------------------------------------------------

enum class Decoder { Ours, Libpng, Spng, Libjpeg };

// The result is both printed and built into benchmark names, so two decoders must not share a
// name.
const char* decoderName(Decoder decoder) {
    switch (decoder) {
    case Decoder::Ours:
        return "ours";
    case Decoder::Libpng:
        return "libpng";
    case Decoder::Spng:
        return "libspng";
    case Decoder::Libjpeg:
        return "libjpeg-turbo";
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new decoder is not handled above.
    return "?";
}

// Returns only the width, which the caller compares with the expected one to detect failure. The
// decoded picture is destroyed before the function returns, so every decoder is timed with its
// cleanup included.
int decodeOnce(Decoder decoder, const bench::EncodedPicture& picture) {
    switch (decoder) {
    case Decoder::Ours: {
        engine::Image image;
        image.initWithImageData(picture.bytes.data(), picture.bytes.size(), picture.name);
        return image.getWidth();
    }
    case Decoder::Libpng:
        return bench::decodeWithLibpng(picture.bytes).width;
    case Decoder::Spng:
        return bench::decodeWithSpng(picture.bytes).width;
    case Decoder::Libjpeg:
        return bench::decodeWithLibjpeg(picture.bytes).width;
    }
    return 0;
}

void decode(State& state, Decoder decoder, bench::Picture which) {
    // Fetched once, outside the timed loop, so only decoding is measured.
    const bench::EncodedPicture& picture = bench::picture(which);
    // One untimed decode proves that this decoder handles the picture; otherwise a decoder that
    // gives up early would look fast.
    if (decodeOnce(decoder, picture) != picture.width) {
        state.SkipWithError("decode failed");
        return;
    }
    for (auto _ : state) {
        // Makes the result count as used, so the compiler cannot remove the decode.
        benchmark::DoNotOptimize(decodeOnce(decoder, picture));
    }
    // Throughput counts decoded bytes, not compressed ones, so a picture that compresses well does
    // not look slower.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.decodedBytes()));
    state.counters["compressed_KiB"] = double(picture.bytes.size()) / 1024.0;
}

// Our PNG path premultiplies after decoding (the engine's rule); timed alone it shows what that pass costs. It
// runs on the same buffer each time: alpha never changes, so every pass does the same work.
void premultiply(State& state, bench::Picture which) {
    // Decoded with libpng because the engine's own PNG path would hand back pixels that are
    // already premultiplied. This also means the picture must be a PNG.
    bench::DecodedPixels pixels = bench::decodeWithLibpng(bench::picture(which).bytes);
    // Counts pixels, not bytes. Both factors are widened first, so the product is not computed in
    // int.
    const size_t count = size_t(pixels.width) * size_t(pixels.height);
    for (auto _ : state) {
        engine::Image::premultiplyAlpha(pixels.rgba.get(), count);
        // Forces the compiler to treat the pixel writes as visible, so that the passes are really
        // carried out.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * 4));
}

// --- registration and summary -------------------------------------------------------------------------------------

struct DecodeCase {
    // Middle part of the benchmark name; it must be unique, or two cases would share one entry in
    // the medians.
    std::string label;
    bench::Picture picture;
    // Also the print order in the summary. A case without Decoder::Ours gets no summary line, and
    // the length decides whether premultiply is registered.
    std::vector<Decoder> decoders;
};

// Registration and summary both walk this one table, so a case added here is run and reported
// without further changes. It is built on the first call.
const std::vector<DecodeCase>& decodeCases() {
    static const std::vector<DecodeCase> cases = {
        {"png-sheet", bench::Picture::SheetPNG, {Decoder::Ours, Decoder::Libpng, Decoder::Spng}},
        {"png-photo", bench::Picture::PhotoPNG, {Decoder::Ours, Decoder::Libpng, Decoder::Spng}},
        {"jpeg-photo", bench::Picture::PhotoJPEG, {Decoder::Ours, Decoder::Libjpeg}},
        {"jpeg-head", bench::Picture::HeadJPEG, {Decoder::Ours, Decoder::Libjpeg}},
    };
    return cases;
}

// Gives names such as "sprites10k/egl/batched". registerAll and printSummary must pass the same
// `kind`, since a name that does not match simply counts as not measured.
std::string spriteName(Context context, const char* kind) {
    return std::string("sprites10k/") + contextName(context) + "/" + kind;
}
std::string buttonName(Context context, bool titlesAbove) {
    return std::string("buttons200+characters10/") + contextName(context) +
           (titlesAbove ? "/titles-above" : "/titles-between");
}
std::string steadyName(Context context) {
    return std::string("steady-frame/") + contextName(context);
}
// Gives names such as "decode/png-sheet/libspng".
std::string decodeName(const DecodeCase& c, Decoder decoder) {
    return "decode/" + c.label + "/" + decoderName(decoder);
}

std::string premultiplyName(const DecodeCase& c) {
    return "decode/" + c.label + "/premultiply-pass";
}

// Registers every benchmark under the names that printSummary looks up later. The values after the
// function are stored and passed to it after the State on each run.
void registerAll() {
    for (Context context : {Context::None, Context::EGL}) {
        // Wall time under EGL: Mesa rasterises on worker threads the CPU timer of this thread does not see.
        auto frames = [context](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMicrosecond)->MinTime(0.2);
            if (context == Context::EGL) {
                b->UseRealTime();
            }
        };
        frames(benchmark::RegisterBenchmark(spriteName(context, "batched").c_str(), spriteField, context, 1,
                                            FieldFrame::Draw));
        // Two sheets instead of one is the only difference from "batched", so the ratio of the two
        // shows what batching saves.
        frames(benchmark::RegisterBenchmark(spriteName(context, "unbatched").c_str(), spriteField, context, 2,
                                            FieldFrame::Draw));
        frames(benchmark::RegisterBenchmark(spriteName(context, "batched-turning").c_str(), spriteField, context, 1,
                                            FieldFrame::Turning));
        // Headless only, which is why the summary can read this benchmark's CPU time without
        // choosing a clock.
        if (context == Context::None) {
            frames(benchmark::RegisterBenchmark(spriteName(context, "visit-only").c_str(), spriteField, context, 1,
                                                FieldFrame::VisitOnly));
        }
        for (bool above : {false, true}) {
            frames(benchmark::RegisterBenchmark(buttonName(context, above).c_str(), buttonScreen, context, above));
        }
        frames(benchmark::RegisterBenchmark(steadyName(context).c_str(), steadyScene, context));
    }
    for (const DecodeCase& c : decodeCases()) {
        for (Decoder decoder : c.decoders) {
            benchmark::RegisterBenchmark(decodeName(c, decoder).c_str(), decode, decoder, c.picture)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
        }
        // Picks out the PNG cases: they list three decoders, the JPEG ones two. A third decoder on
        // a JPEG case would pass this test as well, although premultiply reads its picture with
        // libpng.
        if (c.decoders.size() > 2) {
            benchmark::RegisterBenchmark(premultiplyName(c).c_str(), premultiply, c.picture)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
        }
    }
}

// Both words are six characters wide, so the goal lines stay aligned.
const char* verdict(bool met) {
    return met ? "MET   " : "MISSED";
}

// Prints the comparisons first and gathers the goal figures on the way. Any benchmark may be
// absent, for instance without an EGL context, so each part prints only what was measured.
void printSummary(const std::map<std::string, bench::Median>& medians) {
    // Points into `medians`, or is null when the name has no result.
    auto find = [&](const std::string& name) -> const bench::Median* {
        auto it = medians.find(name);
        return it == medians.end() ? nullptr : &it->second;
    };
    std::printf("\n=== side by side: medians of %lld interleaved repetitions ===\n",
                medians.empty() ? 0LL : static_cast<long long>(medians.begin()->second.repetitions));
    // Negative means not measured, and the goal line is then left out.
    double nsPerQuad = -1.0;
    for (Context context : {Context::None, Context::EGL}) {
        const bench::Median* batched = find(spriteName(context, "batched"));
        const bench::Median* unbatched = find(spriteName(context, "unbatched"));
        const bench::Median* turning = find(spriteName(context, "batched-turning"));
        // Under EGL the frame includes rasterising, so wall time is what a frame costs.
        auto frameNs = [context](const bench::Median& m) { return context == Context::EGL ? m.realNs : m.cpuNs; };
        const char* clock = context == Context::EGL ? "wall" : "CPU";
        if (batched != nullptr && unbatched != nullptr) {
            // The ratio is above 1 when batching is faster: 1500 us against 500 us prints 3.00x.
            std::printf("10,000 sprites, %s (%s time per frame): batched %.0f us in %.0f draw calls, sprite by sprite "
                        "%.0f us in %.0f draw calls: unbatched / batched = %.2fx\n",
                        contextName(context), clock, frameNs(*batched) / 1e3, batched->counter("draw_calls"),
                        frameNs(*unbatched) / 1e3, unbatched->counter("draw_calls"),
                        frameNs(*unbatched) / frameNs(*batched));
            // Frame time over sprite count: 450 us is 450,000 ns, which over 10,000 sprites gives
            // 45.0 ns.
            std::printf("    per quad: batched %.1f ns, sprite by sprite %.1f ns", frameNs(*batched) / FieldSprites,
                        frameNs(*unbatched) / FieldSprites);
            if (turning != nullptr) {
                std::printf(", batched with every sprite turning each frame %.1f ns", frameNs(*turning) / FieldSprites);
            }
            if (const bench::Median* visit = find(spriteName(context, "visit-only"))) {
                std::printf("; of the batched frame, visit and vertex data alone %.1f ns (the rest is ordering, "
                            "batching and bookkeeping)",
                            visit->cpuNs / FieldSprites);
            }
            std::printf("\n");
            // The goal is about vertex data, so it takes the headless figure, which has no
            // rasterising in it.
            if (context == Context::None) {
                nsPerQuad = batched->cpuNs / FieldSprites;
            }
        }
    }
    unsigned defaultCalls = 0;
    unsigned raisedCalls = 0;
    bool haveButtons = false;
    for (Context context : {Context::None, Context::EGL}) {
        const bench::Median* between = find(buttonName(context, false));
        const bench::Median* above = find(buttonName(context, true));
        if (between == nullptr || above == nullptr) {
            continue;
        }
        // Same choice of clock as for the sprites: wall time under EGL, CPU time otherwise.
        auto frameNs = [context](const bench::Median& m) { return context == Context::EGL ? m.realNs : m.cpuNs; };
        std::printf("200 buttons + 10 characters, %s: titles between pictures %.0f us, %.0f draw calls; titles "
                    "above (global z 1) %.0f us, %.0f draw calls: between / above = %.2fx\n",
                    contextName(context), frameNs(*between) / 1e3, between->counter("draw_calls"),
                    frameNs(*above) / 1e3, above->counter("draw_calls"), frameNs(*between) / frameNs(*above));
        // Only the headless draw calls are judged; the EGL ones are just printed.
        if (context == Context::None) {
            haveButtons = true;
            defaultCalls = unsigned(between->counter("draw_calls"));
            raisedCalls = unsigned(above->counter("draw_calls"));
        }
    }
    // Zero is the target value here, so "not measured" has to be negative.
    double steadyAllocations = -1.0;
    for (Context context : {Context::None, Context::EGL}) {
        if (const bench::Median* steady = find(steadyName(context))) {
            std::printf("steady frame (buttons, titles above, characters animating), %s: %.0f us per whole engine "
                        "frame, %.2f heap allocations per frame\n",
                        contextName(context), (context == Context::EGL ? steady->realNs : steady->cpuNs) / 1e3,
                        steady->counter("allocs_per_frame"));
            // The worse context decides: 0 headless and 0.5 under EGL leaves 0.5.
            steadyAllocations = std::max(steadyAllocations, steady->counter("allocs_per_frame"));
        }
    }
    double worstDecodeRatio = 0.0;
    for (const DecodeCase& c : decodeCases()) {
        // Every ratio on this line is relative to our decoder, so without its result the whole
        // case is skipped.
        const bench::Median* ours = find(decodeName(c, Decoder::Ours));
        if (ours == nullptr) {
            continue;
        }
        const double megabytes = double(bench::picture(c.picture).decodedBytes()) / 1e6;
        std::printf("decode %-28s", bench::picture(c.picture).name.c_str());
        double fastestBare = 0.0;
        std::string fastestName;
        for (Decoder decoder : c.decoders) {
            const bench::Median* m = find(decodeName(c, decoder));
            if (m == nullptr) {
                continue;
            }
            // Megabytes are 1e6 bytes: 4 MB decoded in 20 ms (2e7 ns) prints 200 MB/s.
            std::printf(" %s %.0f MB/s", decoderName(decoder), megabytes / (m->cpuNs / 1e9));
            // Zero stands for "none seen yet". Our own decoder is left out, so the ratio is always
            // against a library.
            if (decoder != Decoder::Ours && (fastestBare == 0.0 || m->cpuNs < fastestBare)) {
                fastestBare = m->cpuNs;
                fastestName = decoderName(decoder);
            }
        }
        if (fastestBare > 0.0) {
            // Above 1 means ours is slower: 30 ms against 20 ms gives 1.50x. The largest ratio
            // over all pictures goes to the goal.
            double ratio = ours->cpuNs / fastestBare;
            worstDecodeRatio = std::max(worstDecodeRatio, ratio);
            std::printf(": ours / %s = %.2fx", fastestName.c_str(), ratio);
        }
        if (const bench::Median* pass = find(premultiplyName(c))) {
            std::printf(" (our premultiply pass alone %.2f ms of our %.2f ms)", pass->cpuNs / 1e6, ours->cpuNs / 1e6);
        }
        std::printf("\n");
    }

    std::printf("\n=== goals ===\n");
    if (haveButtons) {
        // The verdict rests on the default placement alone; the raised count is there for
        // comparison.
        std::printf("%s 200-button screen in at most 20 draw calls: %u with Button's defaults (titles between "
                    "pictures), %u with the titles raised to global z 1\n",
                    verdict(defaultCalls <= 20), defaultCalls, raisedCalls);
    }
    if (nsPerQuad >= 0.0) {
        std::printf("%s vertex data at most 100 ns per quad: %.1f ns (visit + batch, 10,000 sprites, headless)\n",
                    verdict(nsPerQuad <= 100.0), nsPerQuad);
    }
    if (steadyAllocations >= 0.0) {
        // The test is exact while the print is rounded, so 0.004 shows as 0.00 and is still
        // MISSED.
        std::printf("%s zero heap allocations per frame in a steady scene: %.2f\n", verdict(steadyAllocations == 0.0),
                    steadyAllocations);
    }
    if (worstDecodeRatio > 0.0) {
        std::printf("%s our decode within 1.1x of the fastest bare decoder: worst %.2fx\n",
                    verdict(worstDecodeRatio <= 1.1), worstDecodeRatio);
    }
    std::fflush(stdout);
}

} // namespace

// Benchmarks must be registered before runAll. When initialize returns false, nothing is
// registered or run and the exit code is 1.
int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, 10)) {
        return 1;
    }
    registerAll();
    bench::runAll(printSummary);
    return 0;
}
