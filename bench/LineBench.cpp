// The course line screen with a line of 150 lessons, scrolled across its whole length and back for 600 frames:
// draw calls per frame, the longest frame's engine-thread CPU and heap allocations per frame, while scrolling and
// at rest. Pictures come from the sample pack; those the pack does not have yet are drawn as plain stand-ins of
// typical sizes (one file each, as a channel package ships them), so the draw calls count what the layout costs.
//
//   bench_LineBench [--frames N] [--speed POINTS_PER_FRAME]

#include "AllocationCounter.h"
#include "BenchStage.h"
#include "SampleAssets.h"

#include "characters/KWTouchArmature.h"
#include "course/LineData.h"
#include "course/line/CourseLineLayer.h"
#include "course/line/SigleLineLayer.h"
#include "course/tasks/TaskPanel.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "resources/ArmatureDataDeal.h"
#include "session/pelStaticData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kLessons = 150;
constexpr int kDone = 120;
constexpr int32_t kChannel = 5;

struct StandIn {
    const char* path;
    int width;
    int height;
    uint32_t rgba;
};

// Sizes as the channel packages draw them (points = pixels on the HD profile).
const StandIn kStandIns[] = {
    {"vora/img/newline/0/glass_cur.png", 240, 300, 0x80c0ffc0u},
    {"vora/img/newline/0/glass_pre.png", 240, 300, 0xa0e0a0c0u},
    {"vora/img/newline/0/glass_lock.png", 240, 300, 0x9090a0c0u},
    {"vora/img/newline/0/glass_projection.png", 220, 40, 0x20304080u},
    {"vora/img/newline/0/lesson.png", 60, 30, 0xffffffffu},
    {"vora/img/newline/0/glass_number.png", 200, 30, 0xffe080ffu},
    {"vora/img/newline/0/task_panel.png", 560, 420, 0xfff8f0ffu},
    {"vora/img/newline/0/cover_mask.png", 440, 220, 0xffffffffu},
    {"vora/img/newline/0/cover_defalut.png", 440, 220, 0xc0d8f0ffu},
    {"vora/img/newline/0/cover_pic_line.png", 450, 230, 0x806040ffu},
    {"vora/img/newline/0/cover_pic_mask.png", 440, 220, 0x00000060u},
    {"vora/img/newline/0/coverFlag.png", 80, 100, 0xe03030ffu},
    {"vora/img/newline/0/splay.png", 60, 60, 0x40c040ffu},
    {"vora/img/newline/0/slock.png", 60, 60, 0x808080ffu},
    {"vora/img/newline/0/back.png", 90, 90, 0xffffffffu},
    {"vora/img/newline/0/backdefault.png", 120, 120, 0xffd040ffu},
    {"vora/img/main/0/icon_panle.png", 300, 80, 0x30406080u},
    {"vora/img/main/0/icon_money.png", 60, 60, 0xffd040ffu},
    {"vora/img/main/0/number.png", 180, 28, 0xffffffffu},
};

void writeStandIn(const std::string& root, const StandIn& picture) {
    std::vector<uint8_t> pixels(size_t(picture.width) * size_t(picture.height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(picture.rgba >> 24);
        pixels[i + 1] = uint8_t(picture.rgba >> 16);
        pixels[i + 2] = uint8_t(picture.rgba >> 8);
        pixels[i + 3] = uint8_t(picture.rgba);
    }
    engine::Image image;
    image.initWithRawData(pixels.data(), picture.width, picture.height, false);
    const std::filesystem::path path = std::filesystem::path(root) / picture.path;
    std::filesystem::create_directories(path.parent_path());
    image.saveToPNG(path.string());
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

LineChannelItem makeLine() {
    LineChannelItem line;
    line.channelId = kChannel;
    line.title = "春天的车站";
    for (int i = 0; i < kLessons; ++i) {
        LineCourseItem item;
        item.channelId = kChannel;
        item.courseId = 1000 + i;
        item.lessonId = 90000 + i;
        item.name = "Lesson " + std::to_string(i + 1);
        item.nameZh = "第" + std::to_string(i + 1) + "课";
        item.tasks.taskIds = {1, 2};
        if (i < kDone) {
            item.tasks.completed = {{1, i + 1}, {2, i + 1}};
        }
        line.courses.push_back(item);
    }
    return line;
}

struct Figures {
    unsigned maxDrawCalls = 0;
    double drawCallSum = 0;
    double longestCpu = 0;
    double cpuSum = 0;
    uint64_t allocations = 0;
    uint64_t maxAllocations = 0;
    int frames = 0;
};

} // namespace

int main(int argc, char** argv) {
    int frames = 600;
    float speed = 60.0f;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--speed") == 0) {
            speed = std::max(1.0f, float(std::atof(argv[i + 1])));
        }
    }
    {
        bench::AllocationWindow probe;
        std::vector<int> allocated(16);
        benchmark::DoNotOptimize(allocated.data());
        if (probe.count() == 0) {
            std::fprintf(stderr, "the counting operator new is not linked in; allocation counts would be wrong\n");
            return 1;
        }
    }
    engine::setLogLevel(engine::LogLevel::Error);
    bench::BenchStage stage(bench::Context::EGL);
    const bool drawn = stage.available();
    std::optional<bench::BenchStage> fallback;
    if (!drawn) {
        std::printf("no EGL context: frames are batched and counted but not rasterised\n");
    }
    bench::BenchStage& used = drawn ? stage : fallback.emplace(bench::Context::None);

    const std::string assets = bench::assetsFolder().string() + "/";
    const std::string standIns =
        (std::filesystem::temp_directory_path() / ("pelorin-linebench-" + std::to_string(getpid()))).string() + "/";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(assets);
    ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);
    int made = 0;
    for (const StandIn& picture : kStandIns) {
        if (!files->isFileExist(picture.path)) {
            writeStandIn(standIns, picture);
            ++made;
        }
    }
    files->addSearchPath(standIns);
    KWTouchArmature::install();

    NewChannelInfo channel;
    channel.channelId = kChannel;
    pelStaticData::shareData()->setCurChannelData(channel);
    pelStaticData::shareData()->getUserData().wiseCoin = 1280;
    LineData::getInstance()->lineChannels[std::to_string(kChannel)] = makeLine();

    CourseLineLayer* screen = CourseLineLayer::create();
    if (!screen || !screen->getLineView() || !screen->getLineView()->getTableView()) {
        std::printf("the course line screen could not be built\n");
        return 1;
    }
    used.scene()->addChild(screen);
    for (int i = 0; i < 60; ++i) { // the panel opens, glyphs and textures are made once
        used.stepFrame();
    }
    engine::TableView* table = screen->getLineView()->getTableView();
    const float start = table->getContentOffset().x;
    const float minimum = table->minContainerOffset().x;

    Figures scrolling;
    int cellsBuilt = 0;
    ssize_t lastFirst = -1;
    float offset = start;
    float direction = -1.0f;
    for (int frame = 0; frame < frames; ++frame) {
        offset += direction * speed;
        if (offset < minimum || offset > 0.0f) {
            direction = -direction;
            offset = std::clamp(offset, minimum, 0.0f);
        }
        // The table lays its cells out as the offset changes: that belongs to the frame.
        bench::AllocationWindow window;
        const double before = threadSeconds();
        table->setContentOffset(engine::Vec2(offset, 0.0f));
        used.stepFrame();
        const double cpu = threadSeconds() - before;
        const uint64_t allocations = window.count();
        const unsigned calls = used.renderer()->getDrawCalls();
        ssize_t first = kLessons + 1;
        for (const auto& cell : table->getUsedCells()) {
            first = std::min(first, cell->getIdx());
        }
        cellsBuilt += first != lastFirst ? 1 : 0;
        lastFirst = first;
        scrolling.maxDrawCalls = std::max(scrolling.maxDrawCalls, calls);
        scrolling.drawCallSum += calls;
        scrolling.longestCpu = std::max(scrolling.longestCpu, cpu);
        scrolling.cpuSum += cpu;
        scrolling.allocations += allocations;
        scrolling.maxAllocations = std::max(scrolling.maxAllocations, allocations);
        ++scrolling.frames;
    }

    Figures still;
    for (int frame = 0; frame < 10; ++frame) {
        used.stepFrame(); // deceleration and the last cells settle
    }
    for (int frame = 0; frame < 120; ++frame) {
        bench::AllocationWindow window;
        const double before = threadSeconds();
        used.stepFrame();
        const double cpu = threadSeconds() - before;
        const uint64_t allocations = window.count();
        still.maxDrawCalls = std::max(still.maxDrawCalls, used.renderer()->getDrawCalls());
        still.drawCallSum += used.renderer()->getDrawCalls();
        still.longestCpu = std::max(still.longestCpu, cpu);
        still.cpuSum += cpu;
        still.allocations += allocations;
        still.maxAllocations = std::max(still.maxAllocations, allocations);
        ++still.frames;
    }

    std::printf("course line of %d lessons, %d frames scrolled at %.0f points per frame (%s, %d stand-in pictures)\n",
                kLessons, frames, double(speed), drawn ? "EGL" : "no GL", made);
    const auto print = [](const char* name, const Figures& f) {
        std::printf("  %-10s draw calls/frame avg %.1f max %u (goal <= 20); frame CPU avg %.3f ms, longest %.3f ms "
                    "(goal <= 16.7); heap allocations/frame avg %.2f max %llu, %llu in all (goal 0)\n",
                    name, f.drawCallSum / f.frames, f.maxDrawCalls, 1000.0 * f.cpuSum / f.frames, 1000.0 * f.longestCpu,
                    double(f.allocations) / f.frames, static_cast<unsigned long long>(f.maxAllocations),
                    static_cast<unsigned long long>(f.allocations));
    };
    print("scrolling", scrolling);
    std::printf("  the first cell in sight changed in %d of the scrolled frames\n", cellsBuilt);
    print("at rest", still);

    used.scene()->removeAllChildren();
    TaskPanel::destoryTaskPanel();
    used.stepFrame();
    std::error_code ignored;
    std::filesystem::remove_all(standIns, ignored);
    return 0;
}
