// The first launch on the sample pack, in-process, from the surface-created call to "setAllReady", against the
// bare work it cannot avoid; the longest engine-thread frame of that launch; and twenty module opens and closes
// behind the loading scene, watching resident memory, the heap and the texture cache. See
// docs/benchmarks-launch.md.
//
//   launch     a fresh process state (every singleton the launch touches destroyed, empty writable and sandbox
//              folders, so it is a first launch), the in-process host with the sound model, then
//              AppStart::startWithSurface (what nativeInit forwards to) and AppRunner::stepFrame(1/60) until the
//              host hears "setAllReady"; before each frame the factory's workers are let finish what they hold
//              (outside the frame). Time = the library's CPU: the engine thread's CPU (start call and frames)
//              without the host model's handlers and without the idle cost of every frame (the median frame of
//              the same launch), plus the CPU of every other thread (the factory's workers).
//   bare       every picture, XML and JSON file the launch opened (listed by watching open(2) during a first
//              launch), read from the page cache and decoded with libpng / libjpeg or parsed with pugixml /
//              rapidjson, one after another on one thread; thread CPU summed.
//
// After the benchmarks, one process state runs the first launch, one warm-up module open and close, and then
// twenty more, reading /proc/self/statm, mallinfo2 and the texture cache before and after the twenty.

#include "BenchMain.h"
#include "Decoders.h"
#include "SampleAssets.h"
#include "SideBySideReporter.h"

#include "app/AppStart.h"
#include "characters/KWTouchArmature.h"
#include "engine/app/AppRunner.h"
#include "engine/app/Application.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/label/FontFace.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/InProcessHost.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/KWLoadingScene.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "session/pelStaticData.h"
#include "sim/host/SoundHostModel.h"
#include "stats/DataClond.h"
#include "stats/DataClondFiles.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

// --- which files the process opens --------------------------------------------------------------------------------
//
// The engine reads every file through one ::open in FileUtils. This binary's own open() sees each call (the engine
// is linked in statically), notes read-only opens while a launch is being listed, and forwards to the C library.

namespace {

std::atomic<bool> g_listing{false};
thread_local int t_hostDepth = 0; // inside a host handler: the host model's reads are not the library's
std::mutex g_openedMutex;
std::vector<std::string> g_opened;

void noteOpen(const char* path, int flags) {
    if (path && g_listing.load(std::memory_order_relaxed) && t_hostDepth == 0 && (flags & O_ACCMODE) == O_RDONLY &&
        (flags & O_DIRECTORY) == 0) {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        g_opened.emplace_back(path);
    }
}

using OpenFunction = int (*)(const char*, int, ...);

OpenFunction nextOpen(const char* name) {
    return reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const OpenFunction real = nextOpen("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    noteOpen(path, flags);
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static const OpenFunction real = nextOpen("open64");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    noteOpen(path, flags);
    return real(path, flags, mode);
}

namespace {

namespace fs = std::filesystem;
using benchmark::Counter;
using benchmark::State;

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kMaxFrames = 60 * 60; // a minute of frame time
constexpr int kModuleCycles = 20;
constexpr int kModuleType = 9; // the story module: the only content module the sample pack has files for
constexpr const char* kModuleName = "gushi";
constexpr const char* kModuleArmature = "gushi_tuzi";
constexpr int kModuleFrames = 60; // the module runs one second before the host returns to the main view
constexpr int64_t kNow = 1797955200;
constexpr const char* kPelorin = "com/pelorin/main/Pelorin";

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

// --- the host ------------------------------------------------------------------------------------------------------

/// The in-process host, timing its handlers on the calling thread (their CPU is the host's, not the library's) and
/// noting which operations each frame called.
class TimedHost : public host::InProcessHost {
public:
    double handlerUs = 0.0;
    std::vector<std::string> methods; ///< since the last clear

protected:
    host::Value invoke(const host::Call& call, const host::Signature& signature) override {
        if (t_hostDepth > 0) {
            return InProcessHost::invoke(call, signature);
        }
        methods.push_back(call.method);
        ++t_hostDepth;
        const double start = threadCpuUs();
        host::Value answer = InProcessHost::invoke(call, signature);
        handlerUs += threadCpuUs() - start;
        --t_hostDepth;
        return answer;
    }
};

// --- one engine-thread frame -----------------------------------------------------------------------------------------

struct Frame {
    int index = 0;    ///< 0: the start call (nativeInit), then frames from 1
    double cpuUs = 0; ///< engine-thread CPU without the host's handlers
    double hostUs = 0;
    int skeletons = 0; ///< factory deliveries
    int sheets = 0;
    int pictures = 0;
    bool allDone = false;
    size_t texturesBefore = 0;
    size_t texturesAfter = 0;
    bool sceneChanged = false;
    std::vector<std::string> hostCalls;

    std::string describe() const {
        std::string text = index == 0 ? "the start call (nativeInit)" : "frame " + std::to_string(index);
        std::vector<std::string> parts;
        if (skeletons + sheets + pictures > 0) {
            parts.push_back(std::to_string(skeletons) + " skeletons, " + std::to_string(pictures) + " pictures, " +
                            std::to_string(sheets) + " sheets delivered");
        }
        if (allDone) {
            parts.push_back("all-done notice");
        }
        if (texturesAfter != texturesBefore) {
            parts.push_back("textures " + std::to_string(texturesBefore) + " -> " + std::to_string(texturesAfter));
        }
        if (sceneChanged) {
            parts.push_back("new running scene");
        }
        std::map<std::string, int> calls;
        for (const std::string& method : hostCalls) {
            ++calls[method];
        }
        for (const auto& [method, count] : calls) {
            parts.push_back("host " + method + (count > 1 ? " x" + std::to_string(count) : ""));
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            text += (i == 0 ? ": " : "; ") + parts[i];
        }
        return text;
    }
};

struct Launch {
    bool ready = false;
    std::vector<Frame> frames; ///< the start call, then every frame up to and including the one that told the host
    double otherThreadsUs = 0; ///< process CPU less the engine thread's, over the launch
    double hostUs = 0;

    double engineUs() const {
        double sum = 0;
        for (const Frame& f : frames) {
            sum += f.cpuUs;
        }
        return sum;
    }
    /// The median frame (the start call left out): most frames of a launch wait for the welcome's animation and
    /// sound, and this is what such a frame costs.
    double idleFrameUs() const {
        std::vector<double> cpu;
        for (size_t i = 1; i < frames.size(); ++i) {
            cpu.push_back(frames[i].cpuUs);
        }
        if (cpu.empty()) {
            return 0.0;
        }
        std::nth_element(cpu.begin(), cpu.begin() + cpu.size() / 2, cpu.end());
        return cpu[cpu.size() / 2];
    }
    /// What each frame costs beyond an idle frame, summed, with the start call whole.
    double engineWorkUs() const {
        const double idle = idleFrameUs();
        double sum = frames.empty() ? 0.0 : frames[0].cpuUs;
        for (size_t i = 1; i < frames.size(); ++i) {
            sum += std::max(0.0, frames[i].cpuUs - idle);
        }
        return sum;
    }
    int framesWithWork() const {
        const double idle = idleFrameUs();
        int n = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            n += frames[i].cpuUs > 1.5 * idle ? 1 : 0;
        }
        return n;
    }
    double libraryUs() const { return engineWorkUs() + otherThreadsUs; }
    const Frame& longest() const {
        return *std::max_element(frames.begin(), frames.end(),
                                 [](const Frame& a, const Frame& b) { return a.cpuUs < b.cpuUs; });
    }
};

// --- the process -----------------------------------------------------------------------------------------------------

class World {
public:
    World() {
        root_ = fs::temp_directory_path() / ("launchbench-" + std::to_string(::getpid()));
        host_.answer("com/pelorin/main/BaseApplication", "getSdcardPath", "()Ljava/lang/String;",
                     host::Value(sandbox()));
        host_.answer(kPelorin, "versionName", "()Ljava/lang/String;", host::Value("7.1.0"));
        host_.on(kPelorin, "setAllReady", "()V", [this](const std::vector<host::Value>&) {
            ++allReady_;
            return host::Value();
        });
        DataClondSettings offline;
        offline.serverBaseUrl.clear(); // no upload leaves the machine
        setDataClondSettings(offline);
    }
    ~World() {
        finishProcess();
        setDataClondSettings(DataClondSettings());
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    /// A new process after a fresh install: no settings, no sandbox content; every singleton starts over.
    void startProcess() {
        finishProcess();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        fs::create_directories(root_ / "writable");
        fs::create_directories(root_ / "sandbox");
        engine::WallClock::setFixed(kNow);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(bench::assetsFolder().string() + "/");
        files->setWritablePath((root_ / "writable").string() + "/");
        // The sound model steps on the director's scheduler, so the director is made before the host's surface.
        engine::Director::getInstance();
        sounds_.emplace(host_);
        started_ = true;
    }

    void finishProcess() {
        if (!started_) {
            return;
        }
        started_ = false;
        sounds_.reset();
        SoundUtil::getInstance()->stop();
        Speak::clearCfg();
        engine::AppRunner::reset();
        engine::Application::destroyInstance();
        engine::Director::destroyInstance();
        engine::PoolManager::getInstance().getCurrentPool()->clear();
        DataClond::destroyDataClond();
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        engine::AnimationCache::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        pelStaticData::destroyShareData();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
        KWLoadingModuleData::reset();
        // The font faces are the process's too: a new process reads its font again.
        engine::FontFace::purgeCache();
        engine::WallClock::clearFixed();
    }

    /// The surface-created call and frames until the host hears "setAllReady" (or a minute of frame time).
    Launch firstLaunch() {
        Launch launch;
        const int readyBefore = allReady_;
        const double processStart = processCpuUs();
        const double threadStart = threadCpuUs();
        const double hostStart = host_.handlerUs;
        Frame start = measure(0, [] { AppStart::startWithSurface(1280, 720); });
        listen();
        launch.frames.push_back(start);
        for (int i = 1; i <= kMaxFrames && allReady_ == readyBefore; ++i) {
            launch.frames.push_back(step(i));
        }
        launch.ready = allReady_ > readyBefore;
        launch.otherThreadsUs = (processCpuUs() - processStart) - (threadCpuUs() - threadStart);
        launch.hostUs = host_.handlerUs - hostStart;
        return launch;
    }

    /// The host opens the story module behind a loading scene from the main view, the module runs a second, then
    /// the host returns to the main view behind another loading scene, which ends with "setAllReady". False when
    /// a loading never ended.
    bool openAndCloseModule() {
        engine::Director* director = engine::Director::getInstance();
        {
            engine::RefPtr<KWLoadingScene> opening(KWLoadingScene::create(false, INTERFACE_TYPE_568));
            opening->setModuleData(1, kModuleType, kModuleName, 0, false);
            director->replaceScene(opening.get());
            int frames = 0;
            while (!(opening->isLoadDone() && opening->isOutDone()) && frames++ < kMaxFrames) {
                step(frames);
            }
            if (frames >= kMaxFrames) {
                return false;
            }
            step(frames + 1); // the loading scene hands over (GotoTagetSource)
        }
        // The module's own scene: its character from the data the loading scene loaded.
        engine::Scene* module = engine::Scene::create();
        engine::RefPtr<KWTouchArmature> character(KWTouchArmature::create());
        if (character && character->changeArmature(kModuleArmature, 0)) {
            character->setPosition(640.0f, 200.0f);
            character->playByIndex(0, 0);
            module->addChild(character.get());
            moduleCharacterShown_ = true;
        }
        director->replaceScene(module);
        character.reset();
        for (int i = 0; i < kModuleFrames; ++i) {
            step(i);
        }
        const int readyBefore = allReady_;
        engine::RefPtr<KWLoadingScene> closing(KWLoadingScene::create(false, INTERFACE_TYPE_568));
        closing->setModuleData(kModuleType, 1, "mainView", 0, false);
        director->replaceScene(closing.get());
        closing.reset();
        for (int i = 0; i < kMaxFrames && allReady_ == readyBefore; ++i) {
            step(i);
        }
        return allReady_ > readyBefore;
    }

    bool moduleCharacterShown() const { return moduleCharacterShown_; }

private:
    std::string sandbox() const { return (root_ / "sandbox").string() + "/"; }

    /// Hears the factory's deliveries to the first loading scene (its requests carry no callback of their own and
    /// reach only listeners of that target; the scene's destructor removes this listener with its own).
    void listen() {
        DBCCFactoryAsync::getInstance()->addOneAsyncCallBack(
            [this](dbAsyncType type, const std::string&, void*) {
                if (!current_) {
                    return;
                }
                current_->skeletons += type == DB_ASYNC_SKELETON ? 1 : 0;
                current_->sheets += type == DB_ASYNC_SPRITE_FRAMES ? 1 : 0;
                current_->pictures += type == DB_ASYNC_IMAGE ? 1 : 0;
                current_->allDone = current_->allDone || type == DB_ASYNC_ALL_DONE;
            },
            KWLoadingScene::curInstance());
    }

    template <typename Work> Frame measure(int index, Work&& work) {
        Frame frame;
        frame.index = index;
        engine::Director* director = engine::Director::getInstance();
        engine::TextureCache* textures = director->getTextureCache();
        frame.texturesBefore = textures ? textures->getTextureCount() : 0;
        const engine::Scene* sceneBefore = director->getRunningScene();
        host_.methods.clear();
        current_ = &frame;
        const double hostStart = host_.handlerUs;
        const double start = threadCpuUs();
        work();
        const double end = threadCpuUs();
        current_ = nullptr;
        frame.hostUs = host_.handlerUs - hostStart;
        frame.cpuUs = end - start - frame.hostUs;
        textures = engine::Director::getInstance()->getTextureCache();
        frame.texturesAfter = textures ? textures->getTextureCount() : 0;
        frame.sceneChanged = engine::Director::getInstance()->getRunningScene() != sceneBefore;
        frame.hostCalls = std::move(host_.methods);
        host_.methods.clear();
        return frame;
    }

    Frame step(int index) {
        // The workers finish what they hold before the frame, outside it, so each frame sees the same deliveries
        // whatever the machine's load; their CPU is counted apart.
        DBCCFactoryAsync::getInstance()->waitForWorkers(30.0);
        return measure(index, [] { engine::AppRunner::stepFrame(kFrame); });
    }

    fs::path root_;
    TimedHost host_;
    host::ScopedBridge bridge_{host_};
    std::optional<sim::SoundHostModel> sounds_;
    Frame* current_ = nullptr;
    int allReady_ = 0;
    bool started_ = false;
    bool moduleCharacterShown_ = false;
};

World& world() {
    static World instance;
    return instance;
}

// --- the bare work
// -----------------------------------------------------------------------------------------------------

enum class Kind { PNG, JPEG, XML, JSON, Other };

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::PNG:
        return "PNG";
    case Kind::JPEG:
        return "JPEG";
    case Kind::XML:
        return "XML";
    case Kind::JSON:
        return "JSON";
    default:
        return "other";
    }
}

/// The whole file in one read, as FileUtils reads.
std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    if (size > 0) {
        bytes.resize(size_t(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(size_t(in.gcount()));
    }
    return bytes;
}

Kind kindOf(const std::vector<uint8_t>& bytes) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), png, 4) == 0) {
        return Kind::PNG;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return Kind::JPEG;
    }
    size_t at = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    while (at < bytes.size() && std::isspace(bytes[at])) {
        ++at;
    }
    if (at < bytes.size() && bytes[at] == '<') {
        return Kind::XML;
    }
    if (at < bytes.size() && (bytes[at] == '{' || bytes[at] == '[')) {
        return Kind::JSON;
    }
    return Kind::Other;
}

struct LaunchFile {
    std::string path;
    Kind kind = Kind::Other;
    size_t size = 0;
    int opens = 0;
};

/// Every file the first launch opened (the library's reads, not the host model's), once each, sorted.
std::vector<LaunchFile>& launchFiles() {
    static std::vector<LaunchFile> files;
    return files;
}

/// One first launch with open(2) watched, run before the benchmarks (it also warms the page cache).
bool listLaunchFiles() {
    {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        g_opened.clear();
    }
    World& w = world();
    w.startProcess();
    g_listing = true;
    const Launch launch = w.firstLaunch();
    g_listing = false;
    w.finishProcess();
    std::map<std::string, int> opens;
    {
        std::lock_guard<std::mutex> lock(g_openedMutex);
        for (const std::string& path : g_opened) {
            ++opens[path];
        }
    }
    for (const auto& [path, count] : opens) {
        std::error_code error;
        if (!fs::is_regular_file(path, error)) {
            continue;
        }
        LaunchFile file;
        file.path = path;
        file.opens = count;
        const std::vector<uint8_t> bytes = readFile(path);
        file.size = bytes.size();
        file.kind = kindOf(bytes);
        launchFiles().push_back(file);
    }
    return launch.ready;
}

/// Reads, then decodes or parses one file the plain way; false when the library at hand refuses it.
bool bareWork(const LaunchFile& file) {
    if (file.kind == Kind::Other) {
        return true; // text formats of our own (layouts, colour lists), the system font: not part of the bare work
    }
    const std::vector<uint8_t> bytes = readFile(file.path);
    switch (file.kind) {
    case Kind::PNG:
        return bench::decodeWithLibpng(bytes).rgba != nullptr;
    case Kind::JPEG:
        return bench::decodeWithLibjpeg(bytes).rgba != nullptr;
    case Kind::XML: {
        pugi::xml_document document;
        return document.load_buffer(bytes.data(), bytes.size());
    }
    case Kind::JSON: {
        rapidjson::Document document;
        document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return !document.HasParseError();
    }
    default:
        return true;
    }
}

// --- benchmarks ------------------------------------------------------------------------------------------------------

struct Worst {
    double cpuUs = -1;
    std::string what;
};
Worst g_longest;
std::vector<std::string> g_heaviest; // the five heaviest frames of the last launch measured

void launchBench(State& state) {
    World& w = world();
    double engine = 0, work = 0, other = 0, hostUs = 0, idle = 0, frames = 0, withWork = 0, longest = 0;
    int failed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.startProcess();
        state.ResumeTiming();
        const Launch launch = w.firstLaunch();
        state.PauseTiming();
        w.finishProcess();
        state.ResumeTiming();
        failed += launch.ready ? 0 : 1;
        state.SetIterationTime(launch.libraryUs() / 1e6);
        engine += launch.engineUs();
        work += launch.engineWorkUs();
        other += launch.otherThreadsUs;
        hostUs += launch.hostUs;
        idle += launch.idleFrameUs();
        frames += double(launch.frames.size() - 1);
        withWork += launch.framesWithWork();
        const Frame& top = launch.longest();
        longest = std::max(longest, top.cpuUs);
        if (top.cpuUs > g_longest.cpuUs) {
            g_longest = {top.cpuUs, top.describe()};
        }
        std::vector<Frame> sorted = launch.frames;
        std::sort(sorted.begin(), sorted.end(), [](const Frame& a, const Frame& b) { return a.cpuUs > b.cpuUs; });
        g_heaviest.clear();
        for (size_t i = 0; i < sorted.size() && i < 5; ++i) {
            char cpu[32];
            std::snprintf(cpu, sizeof cpu, "%7.0f us  ", sorted[i].cpuUs);
            g_heaviest.push_back(cpu + sorted[i].describe());
        }
    }
    state.counters["engine_thread_us"] = Counter(engine, Counter::kAvgIterations);
    state.counters["engine_work_us"] = Counter(work, Counter::kAvgIterations);
    state.counters["other_threads_us"] = Counter(other, Counter::kAvgIterations);
    state.counters["host_model_us"] = Counter(hostUs, Counter::kAvgIterations);
    state.counters["idle_frame_us"] = Counter(idle, Counter::kAvgIterations);
    state.counters["frames"] = Counter(frames, Counter::kAvgIterations);
    state.counters["frames_with_work"] = Counter(withWork, Counter::kAvgIterations);
    state.counters["longest_frame_us"] = longest;
    state.counters["failed"] = Counter(double(failed), Counter::kAvgIterations);
}

void bareBench(State& state) {
    double decodeUs = 0, xmlUs = 0, jsonUs = 0;
    int failed = 0;
    for (auto _ : state) {
        double sum = 0;
        for (const LaunchFile& file : launchFiles()) {
            const double start = threadCpuUs();
            failed += bareWork(file) ? 0 : 1;
            const double spent = threadCpuUs() - start;
            sum += spent;
            (file.kind == Kind::XML ? xmlUs : file.kind == Kind::JSON ? jsonUs : decodeUs) += spent;
        }
        state.SetIterationTime(sum / 1e6);
    }
    state.counters["pictures_us"] = Counter(decodeUs, Counter::kAvgIterations);
    state.counters["xml_us"] = Counter(xmlUs, Counter::kAvgIterations);
    state.counters["json_us"] = Counter(jsonUs, Counter::kAvgIterations);
    state.counters["failed"] = Counter(double(failed), Counter::kAvgIterations);
}

// --- memory over module opens ----------------------------------------------------------------------------------------

struct Memory {
    double residentKiB = 0;
    double heapKiB = 0; ///< malloc's bytes in use
    size_t textures = 0;
    double textureKiB = 0;
};

Memory readMemory() {
    Memory m;
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    m.residentKiB = double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
    m.heapKiB = double(mallinfo2().uordblks) / 1024.0;
    if (engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache()) {
        m.textures = cache->getTextureCount();
        const std::string info = cache->getCachedTextureInfo();
        const size_t line = info.rfind('\n');
        size_t count = 0;
        double kib = 0;
        if (std::sscanf(info.c_str() + (line == std::string::npos ? 0 : line + 1), "%zu textures, %lf KiB", &count,
                        &kib) == 2) {
            m.textureKiB = kib;
        }
    }
    return m;
}

struct ModuleRun {
    bool ok = false;
    Memory before;
    Memory after;
    std::vector<double> residentAfterEach;
};

ModuleRun moduleCycles() {
    ModuleRun run;
    World& w = world();
    w.startProcess();
    if (!w.firstLaunch().ready || !w.openAndCloseModule()) {
        w.finishProcess();
        return run;
    }
    run.before = readMemory();
    run.ok = true;
    for (int i = 0; i < kModuleCycles && run.ok; ++i) {
        run.ok = w.openAndCloseModule();
        run.residentAfterEach.push_back(readMemory().residentKiB);
    }
    run.after = readMemory();
    w.finishProcess();
    return run;
}

// --- summary ---------------------------------------------------------------------------------------------------------

const char* verdict(bool met) {
    return met ? "[met]   " : "[missed]";
}

std::map<std::string, bench::Median> g_medians;

void printFiles() {
    std::map<Kind, std::pair<int, size_t>> totals;
    std::printf("\nFiles the first launch read (the library's reads; each once in the bare work):\n");
    for (const LaunchFile& file : launchFiles()) {
        std::string shown = file.path;
        const std::string assets = bench::assetsFolder().string() + "/";
        if (shown.compare(0, assets.size(), assets) == 0) {
            shown = shown.substr(assets.size());
        }
        // The least of five bare passes over this file alone.
        double bestUs = 0;
        for (int i = 0; i < 5; ++i) {
            const double start = threadCpuUs();
            bareWork(file);
            const double spent = threadCpuUs() - start;
            bestUs = i == 0 ? spent : std::min(bestUs, spent);
        }
        // Pictures: the engine's own decode of the same bytes, least of five, for comparison.
        std::string ours;
        if (file.kind == Kind::PNG || file.kind == Kind::JPEG) {
            const std::vector<uint8_t> bytes = readFile(file.path);
            double oursUs = 0;
            for (int i = 0; i < 5; ++i) {
                engine::Image image;
                const double start = threadCpuUs();
                image.initWithImageData(bytes.data(), bytes.size(), file.path);
                const double spent = threadCpuUs() - start;
                oursUs = i == 0 ? spent : std::min(oursUs, spent);
            }
            char text[48];
            std::snprintf(text, sizeof text, " (engine::Image %.0f us)", oursUs);
            ours = text;
        }
        std::printf("  %-5s %8zu B %8.0f us  %s%s%s\n", kindName(file.kind), file.size, bestUs, shown.c_str(),
                    file.opens > 1 ? (" (read " + std::to_string(file.opens) + " times)").c_str() : "", ours.c_str());
        totals[file.kind].first += 1;
        totals[file.kind].second += file.size;
    }
    for (const auto& [kind, total] : totals) {
        std::printf("  %-5s %d files, %zu B\n", kindName(kind), total.first, total.second);
    }
}

void printSummary(const ModuleRun& modules) {
    printFiles();
    const bench::Median& launch = g_medians["launch"];
    const bench::Median& bare = g_medians["bare"];
    const double libraryUs = launch.realNs / 1e3;
    const double bareUs = bare.realNs / 1e3;
    const double ratio = bareUs > 0 ? libraryUs / bareUs : 0;
    std::printf("\nFirst launch to \"setAllReady\" (medians of %lld launches):\n", (long long)launch.repetitions);
    std::printf("  frames %.0f, of which with work %.0f; idle frame %.0f us\n", launch.counter("frames"),
                launch.counter("frames_with_work"), launch.counter("idle_frame_us"));
    std::printf("  engine thread %.0f us in all, %.0f us beyond idle frames; other threads (workers) %.0f us; "
                "host model %.0f us (not counted)\n",
                launch.counter("engine_thread_us"), launch.counter("engine_work_us"),
                launch.counter("other_threads_us"), launch.counter("host_model_us"));
    std::printf("  library CPU %.0f us; bare work %.0f us (pictures %.0f, XML %.0f, JSON %.0f)\n", libraryUs, bareUs,
                bare.counter("pictures_us"), bare.counter("xml_us"), bare.counter("json_us"));
    std::printf("  heaviest frames of the last launch:\n");
    for (const std::string& line : g_heaviest) {
        std::printf("    %s\n", line.c_str());
    }
    const double longestMs = g_longest.cpuUs / 1e3;
    const double growthKiB = modules.after.residentKiB - modules.before.residentKiB;
    std::printf("\nGoals:\n");
    std::printf("  %s launch library CPU within 1.5x of the bare work: %.2fx (%.0f / %.0f us)\n",
                verdict(ratio > 0 && ratio <= 1.5), ratio, libraryUs, bareUs);
    std::printf("  %s no engine-thread frame over %.1f ms CPU while loading: longest %.2f ms, %s\n",
                verdict(longestMs >= 0 && longestMs <= kFrameBudgetMs), kFrameBudgetMs, longestMs,
                g_longest.what.c_str());
    if (!modules.ok) {
        std::printf("  [missed] %d module opens and closes: a loading never ended\n", kModuleCycles);
        return;
    }
    std::printf("  %s %d module opens and closes: resident memory grows less than 1 MB: %+.0f KiB "
                "(%.0f -> %.0f KiB)\n",
                verdict(growthKiB < 1024.0), kModuleCycles, growthKiB, modules.before.residentKiB,
                modules.after.residentKiB);
    std::printf("           heap in use %.0f -> %.0f KiB (%+.0f); textures %zu -> %zu, %.1f -> %.1f KiB%s\n",
                modules.before.heapKiB, modules.after.heapKiB, modules.after.heapKiB - modules.before.heapKiB,
                modules.before.textures, modules.after.textures, modules.before.textureKiB, modules.after.textureKiB,
                world().moduleCharacterShown() ? "" : " (the module's character could not be shown)");
    std::printf("           resident after each open and close (KiB):");
    for (double kib : modules.residentAfterEach) {
        std::printf(" %.0f", kib);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::initialize(argc, argv, 10)) {
        return 1;
    }
    // The launch's warnings (unanswered host operations and the like) would interleave with the table.
    engine::setLogLevel(engine::LogLevel::Error);
    if (!listLaunchFiles()) {
        std::fprintf(stderr, "the first launch never reached \"setAllReady\"\n");
        return 1;
    }
    benchmark::RegisterBenchmark("launch", launchBench)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare", bareBench)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
    bench::runAll([](const std::map<std::string, bench::Median>& medians) { g_medians = medians; });
    printSummary(moduleCycles());
    return 0;
}
