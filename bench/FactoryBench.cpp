// Loading one module's worth of skeletal files through the asynchronous factory, with 1 and 2 workers, against
// the sequential read, parse and decode of the same files on one thread; repetitions interleaved at random, medians
// reported. See docs/benchmarks-factory.md.
//
//   sequential           every file read and parsed (skeleton XML, sheet property list) or decoded (PNG) in turn,
//                        with the worker's own functions; per-file thread CPU time summed, longest file kept
//   sequential-beside-frames   the same on one loader thread while the engine thread steps frames, as the
//                        workers run: what sharing the machine with the stepping engine thread costs by itself
//   async/N, async-egl/N the same files requested from DBCCFactoryAsync with N workers (without GL, or under a
//                        headless EGL context), the engine thread calling Director::stepFrame (no sleep, a yield
//                        between steps) until the all-done notice; wall time from the first request to that
//                        notice, the engine thread's delivery time (texture creation, frame-cache filling) and its
//                        longest frame (thread CPU, the requests counted in the first frame)
//
// The module is the sample content (skeletons under assets/armAnimations, sheets and their pictures under
// assets/HDRes/armAnimations) copied under distinct names into a temporary folder until it holds enough files.

#include "BenchMain.h"
#include "BenchStage.h"
#include "SampleAssets.h"
#include "SideBySideReporter.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/sprites/SpriteSheet.h"
#include "resources/DBCCFactoryAsync.h"
#include "skeleton/SkeletonParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using bench::assetsFolder;
using bench::filesWithExtension;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchmark::Counter;
using benchmark::State;

constexpr int kCopies = 3;     // copies of the sample content: 3 × (5 skeletons + 4 sheets × 2 files) = 39 files
constexpr int kIterations = 5; // loads per repetition
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr double kTimeoutSeconds = 10.0;

double threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double processCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double elapsedUs(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// --- the module -------------------------------------------------------------------------------------------------

struct Sheet {
    std::string plist;
    std::string png;
};

struct Module {
    fs::path folder;
    std::vector<std::string> skeletons;
    std::vector<Sheet> sheets;
    size_t fileCount() const { return skeletons.size() + 2 * sheets.size(); }
};

/// The sample files copied `kCopies` times as "<copy>_<name>" into a fresh temporary folder; removed at exit.
const Module& module() {
    static const Module built = [] {
        Module m;
        m.folder = fs::temp_directory_path() / ("factorybench-" + std::to_string(::getpid()));
        fs::create_directories(m.folder);
        auto skeletons = filesWithExtension(assetsFolder() / "armAnimations", ".xml");
        auto plists = filesWithExtension(assetsFolder() / "HDRes" / "armAnimations", ".plist");
        // The legacy engine's folders hold legacy armature files, not skeletal data.
        for (auto* files : {&skeletons, &plists}) {
            files->erase(std::remove_if(
                             files->begin(), files->end(),
                             [](const fs::path& p) { return p.string().find("/oldAnimation/") != std::string::npos; }),
                         files->end());
        }
        const auto copy = [&](const fs::path& from, int index) {
            const fs::path to = m.folder / (std::to_string(index) + "_" + from.filename().string());
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            return to.string();
        };
        for (int c = 0; c < kCopies; ++c) {
            for (const fs::path& skeleton : skeletons) {
                m.skeletons.push_back(copy(skeleton, c));
            }
            for (const fs::path& plist : plists) {
                fs::path png = plist;
                png.replace_extension(".png");
                if (fs::exists(png)) {
                    m.sheets.push_back({copy(plist, c), copy(png, c)});
                }
            }
        }
        return m;
    }();
    return built;
}

// --- sequential baseline ------------------------------------------------------------------------------------------

struct FileTimes {
    double sumUs = 0.0;
    double longestUs = 0.0;
    int failed = 0;
    void add(double us, bool ok) {
        sumUs += us;
        longestUs = std::max(longestUs, us);
        failed += ok ? 0 : 1;
    }
};

/// Reads and parses or decodes every file of the module as a factory worker does, timing each on this thread.
FileTimes loadSequentially(const Module& m) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    FileTimes times;
    for (const std::string& path : m.skeletons) {
        const double start = threadCpuUs();
        const std::vector<uint8_t> bytes = files->getDataFromFile(path);
        auto data = skeleton::parseSkeletonData(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, 1.0f);
        times.add(threadCpuUs() - start, data != nullptr);
    }
    for (const Sheet& sheet : m.sheets) {
        double start = threadCpuUs();
        engine::Image image;
        const std::vector<uint8_t> bytes = files->getDataFromFile(sheet.png);
        const bool decoded = image.initWithImageData(bytes.data(), bytes.size(), sheet.png);
        times.add(threadCpuUs() - start, decoded);
        start = threadCpuUs();
        const engine::ValueMap dict = files->getValueMapFromFile(sheet.plist);
        engine::SpriteSheet parsed;
        const bool ok = !dict.empty() && engine::SpriteSheet::parse(dict, sheet.plist, parsed);
        times.add(threadCpuUs() - start, ok);
    }
    return times;
}

/// `besideFrames`: the same load on a second thread while this one steps frames as in the asynchronous runs, to
/// tell the cost of sharing the machine with a stepping engine thread from the factory's own.
void sequential(State& state, bool besideFrames) {
    std::unique_ptr<bench::BenchStage> stage;
    if (besideFrames) {
        stage = std::make_unique<bench::BenchStage>(bench::Context::None);
    }
    const Module& m = module();
    FileTimes total;
    for (auto _ : state) {
        const auto start = Clock::now();
        FileTimes times;
        if (besideFrames) {
            std::atomic<bool> finished{false};
            std::thread loader([&] {
                times = loadSequentially(m);
                finished = true;
            });
            while (!finished) {
                engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
                std::this_thread::yield();
            }
            loader.join();
        } else {
            times = loadSequentially(m);
        }
        state.SetIterationTime(elapsedUs(start, Clock::now()) / 1e6);
        total.sumUs += times.sumUs;
        total.longestUs += times.longestUs;
        total.failed += times.failed;
    }
    state.counters["files"] = double(m.fileCount());
    state.counters["cpu_sum_us"] = Counter(total.sumUs, Counter::kAvgIterations);
    state.counters["longest_file_us"] = Counter(total.longestUs, Counter::kAvgIterations);
    state.counters["failed"] = Counter(double(total.failed), Counter::kAvgIterations);
}

// --- asynchronous factory -----------------------------------------------------------------------------------------

/// What the engine thread saw during one load.
struct AsyncRun {
    bool done = false;
    int deliveries = 0;
    int nullPictures = 0;
    double lastCallbackCpuUs = -1.0; // engine-thread CPU at the latest delivery of the current frame
    Clock::time_point doneAt;
};

// The longest engine-thread frame across every asynchronous load of the run, without GL and under EGL.
double g_worstFrameMs = 0.0;
double g_worstFrameMsEgl = 0.0;

/// Steps frames until `run` is done or the time-out passes; returns false on time-out. `frameZeroUs` is the CPU
/// already spent in this frame before the step (the requests). Accumulates delivery time and the longest frame.
bool stepUntilDone(AsyncRun& run, double frameZeroUs, double& uploadUs, double& longestMs, int& frames) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
    double carried = frameZeroUs;
    while (!run.done) {
        if (Clock::now() > deadline) {
            return false;
        }
        run.lastCallbackCpuUs = -1.0;
        const double start = threadCpuUs();
        engine::Director::getInstance()->stepFrame(1.0f / 60.0f);
        const double end = threadCpuUs();
        if (run.lastCallbackCpuUs >= 0.0) {
            uploadUs += run.lastCallbackCpuUs - start;
        }
        longestMs = std::max(longestMs, (end - start + carried) / 1000.0);
        carried = 0.0;
        ++frames;
        std::this_thread::yield();
    }
    return true;
}

/// A fresh factory whose workers have started and gone idle, as in an app that has loaded before: it loads one
/// small fixture skeleton outside the module.
bool warmFactory(int workers) {
    DBCCFactoryAsync::destroyInstance();
    engine::Director::getInstance()->getTextureCache()->removeAllTextures();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    g_nFactoryThreadCnt = workers;
    AsyncRun run;
    DBCCFactoryAsync::getInstance()->loadDragonBonesDataAsync(
        (assetsFolder().parent_path() / "tests/data/resources/module/mod0.xml").string(), 1.0f,
        [&run](dbAsyncType type, const std::string&, void*) { run.done = run.done || type == DB_ASYNC_ALL_DONE; },
        nullptr);
    double upload = 0.0;
    double longest = 0.0;
    int frames = 0;
    return stepUntilDone(run, 0.0, upload, longest, frames);
}

void async(State& state, bench::Context context, int workers) {
    bench::BenchStage stage(context);
    if (!stage.available()) {
        state.SkipWithError("no EGL context on this machine");
        return;
    }
    const Module& m = module();
    double uploadUs = 0.0;
    double longestMs = 0.0;
    double otherCpuUs = 0.0;
    double frames = 0.0;
    int failed = 0;
    for (auto _ : state) {
        if (!warmFactory(workers)) {
            state.SkipWithError("the factory never reported all done while warming up");
            break;
        }
        DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
        AsyncRun run;
        const DBAsyncCallBack callback = [&run](dbAsyncType type, const std::string&, void* object) {
            run.lastCallbackCpuUs = threadCpuUs();
            if (type == DB_ASYNC_ALL_DONE) {
                run.done = true;
                run.doneAt = Clock::now();
                return;
            }
            ++run.deliveries;
            run.nullPictures += type == DB_ASYNC_IMAGE && object == nullptr ? 1 : 0;
        };
        const double processStart = processCpuUs();
        const double engineStart = threadCpuUs();
        const auto start = Clock::now();
        for (const std::string& path : m.skeletons) {
            factory->loadDragonBonesDataAsync(path, 1.0f, callback, nullptr);
        }
        for (const Sheet& sheet : m.sheets) {
            factory->loadTextureByPlistAsync(sheet.plist, sheet.png, engine::Texture2D::getDefaultPixelFormat(),
                                             callback, nullptr);
        }
        double upload = 0.0;
        double longest = 0.0;
        int stepped = 0;
        if (!stepUntilDone(run, threadCpuUs() - engineStart, upload, longest, stepped)) {
            state.SkipWithError("the factory never reported all done");
            break;
        }
        state.SetIterationTime(elapsedUs(start, run.doneAt) / 1e6);
        otherCpuUs += (processCpuUs() - processStart) - (threadCpuUs() - engineStart);
        uploadUs += upload;
        longestMs = std::max(longestMs, longest);
        double& worst = context == bench::Context::EGL ? g_worstFrameMsEgl : g_worstFrameMs;
        worst = std::max(worst, longest);
        frames += stepped;
        for (const std::string& path : m.skeletons) {
            failed += factory->getSkeletonData(path) ? 0 : 1;
        }
        for (const Sheet& sheet : m.sheets) {
            failed += factory->isHadLoadSpriteFile(sheet.plist) ? 0 : 1;
        }
        failed += run.nullPictures;
    }
    DBCCFactoryAsync::destroyInstance();
    state.counters["files"] = double(m.fileCount());
    state.counters["upload_us"] = Counter(uploadUs, Counter::kAvgIterations);
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["other_threads_cpu_us"] = Counter(otherCpuUs, Counter::kAvgIterations);
    state.counters["frames"] = Counter(frames, Counter::kAvgIterations);
    state.counters["failed"] = Counter(double(failed), Counter::kAvgIterations);
}

std::string asyncName(bench::Context context, int workers) {
    return std::string(context == bench::Context::EGL ? "async-egl/" : "async/") + std::to_string(workers);
}

void registerAll() {
    const auto common = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMicrosecond);
    };
    common(benchmark::RegisterBenchmark("sequential", sequential, false));
    common(benchmark::RegisterBenchmark("sequential-beside-frames", sequential, true));
    for (const bench::Context context : {bench::Context::None, bench::Context::EGL}) {
        for (const int workers : {1, 2}) {
            common(benchmark::RegisterBenchmark(asyncName(context, workers).c_str(), async, context, workers));
        }
    }
}

// --- summary ------------------------------------------------------------------------------------------------------

const char* verdict(bool met) {
    return met ? "[met]   " : "[missed]";
}

void printAsync(const char* label, const bench::Median& m) {
    std::printf("  %-12s wall %8.0f us  delivery %6.0f us  other threads CPU %8.0f us  longest frame %.2f ms\n", label,
                m.realNs / 1e3, m.counter("upload_us"), m.counter("other_threads_cpu_us"),
                m.counter("longest_frame_ms"));
}

/// The goal lines for one pair of asynchronous loads against the sequential baseline of the same run.
void printGoals(const char* label, const bench::Median& seq, const bench::Median& one, const bench::Median& two) {
    const double wall1 = one.realNs / 1e3;
    const double wall2 = two.realNs / 1e3;
    const double bound =
        1.2 * std::max(seq.counter("cpu_sum_us") / 2.0, seq.counter("longest_file_us")) + two.counter("upload_us");
    std::printf("%s %s: 2 workers within 1.2 x max(summed CPU / 2, longest file) + delivery: %.0f us <= %.0f us\n",
                verdict(wall2 <= bound), label, wall2, bound);
    std::printf("%s %s: 2 workers at least 1.7x faster than 1: %.2fx\n", verdict(wall1 >= 1.7 * wall2), label,
                wall1 / wall2);
}

void printSummary(const std::map<std::string, bench::Median>& medians) {
    const auto find = [&](const std::string& name) -> const bench::Median* {
        const auto it = medians.find(name);
        return it == medians.end() ? nullptr : &it->second;
    };
    const bench::Median* seq = find("sequential");
    const bench::Median* one = find(asyncName(bench::Context::None, 1));
    const bench::Median* two = find(asyncName(bench::Context::None, 2));
    const bench::Median* eglOne = find(asyncName(bench::Context::EGL, 1));
    const bench::Median* eglTwo = find(asyncName(bench::Context::EGL, 2));
    if (!seq || !one || !two) {
        std::printf("\nsummary: a benchmark did not run\n");
        return;
    }
    std::printf("\nmedians of %lld repetitions, %d loads each, %.0f files (cores: %u)\n",
                static_cast<long long>(two->repetitions), kIterations, two->counter("files"),
                std::thread::hardware_concurrency());
    std::printf("  %-12s wall %8.0f us  summed file CPU %8.0f us  longest file %6.0f us\n", "sequential",
                seq->realNs / 1e3, seq->counter("cpu_sum_us"), seq->counter("longest_file_us"));
    if (const bench::Median* beside = find("sequential-beside-frames")) {
        std::printf("  %-12s wall %8.0f us  summed file CPU %8.0f us  (one loader thread beside the stepping engine "
                    "thread)\n",
                    "beside-frames", beside->realNs / 1e3, beside->counter("cpu_sum_us"));
    }
    printAsync("async/1", *one);
    printAsync("async/2", *two);
    if (eglOne && eglTwo) {
        printAsync("async-egl/1", *eglOne);
        printAsync("async-egl/2", *eglTwo);
    }
    printGoals("no GL", *seq, *one, *two);
    if (eglOne && eglTwo) {
        printGoals("EGL", *seq, *eglOne, *eglTwo);
    }
    std::printf("%s no engine-thread frame over %.1f ms of CPU while loading: longest %.2f ms without GL, %.2f ms "
                "under EGL (any run)\n",
                verdict(std::max(g_worstFrameMs, g_worstFrameMsEgl) <= kFrameBudgetMs), kFrameBudgetMs, g_worstFrameMs,
                g_worstFrameMsEgl);
    double failed = seq->counter("failed");
    for (const bench::Median* m : {one, two, eglOne, eglTwo}) {
        failed += m ? m->counter("failed") : 0.0;
    }
    if (failed > 0.0) {
        std::printf("warning: some files failed to load; the figures are not comparable\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, 15)) {
        return 1;
    }
    if (module().fileCount() < 20) {
        std::fprintf(stderr, "only %zu sample files under %s\n", module().fileCount(), assetsFolder().c_str());
        return 1;
    }
    registerAll();
    bench::runAll(printSummary);
    std::error_code ignored;
    fs::remove_all(module().folder, ignored);
    return 0;
}
