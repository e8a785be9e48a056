// The course line screen with a line of 150 lessons, scrolled across its whole length and back for 600 frames:
// draw calls per frame, the longest frame's engine-thread CPU and heap allocations per frame, while scrolling and
// at rest. Pictures are the sample pack's (the line's sprite sheet and the single files); a pack without one of
// them is reported and the run stops, since the figures would not be the screen's.
//
// Before the measured frames the line is scrolled once a little way and back ("first scroll"): the table builds
// the cells it can show at most and the engine's reusable lists reach their size; those frames are reported on
// their own.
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
#include "engine/scene/Director.h"
#include "engine/ui/TableView.h"
#include "resources/ArmatureDataDeal.h"
#include "session/pelStaticData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Lessons with index 0 to 119 are given completed tasks and 120 to 149 are not, so the scroll
// passes through both kinds of cell.
constexpr int kLessons = 150;
constexpr int kDone = 120;
constexpr int32_t kChannel = 5;

// Every picture the screen draws (package paths under HDRes/).
const char* const kPictures[] = {
    "vora/img/newline/0/lineui.plist",
    "vora/img/newline/0/lineui.png",
    "vora/img/newline/0/glass_cur.png",
    "vora/img/newline/0/glass_pre.png",
    "vora/img/newline/0/glass_lock.png",
    "vora/img/newline/0/glass_projection.png",
    "vora/img/newline/0/lesson.png",
    "vora/img/newline/0/glass_number.png",
    "vora/img/newline/0/task_panel.png",
    "vora/img/newline/0/cover_mask.png",
    "vora/img/newline/0/cover_defalut.png",
    "vora/img/newline/0/cover_pic_line.png",
    "vora/img/newline/0/cover_pic_mask.png",
    "vora/img/newline/0/coverFlag.png",
    "vora/img/newline/0/splay.png",
    "vora/img/newline/0/slock.png",
    "vora/img/newline/0/back.png",
    "vora/img/newline/0/backdefault.png",
    "vora/img/main/0/icon_panle.png",
    "vora/img/main/0/icon_money.png",
    "vora/img/main/0/number.png",
};

// CPU time of the calling thread alone: time it spends blocked, or work done on other threads, is
// not in the figure. Only differences between two calls mean anything.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Builds the line in memory, so the run needs no saved progress. Course ids run from 1000 to 1149
// and lesson ids from 90000 to 90149; both are unique within the line.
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
        // Index 119 is the last with entries for both tasks; from index 120 on, `completed` stays
        // empty.
        if (i < kDone) {
            item.tasks.completed = {{1, i + 1}, {2, i + 1}};
        }
        line.courses.push_back(item);
    }
    return line;
}

// Running totals of one phase. Sums and maxima are kept instead of a list of samples, so adding a
// frame allocates nothing. Averages are formed at printing by dividing by `frames`, which must not
// be 0 by then.
struct Figures {
    unsigned maxDrawCalls = 0;
    double drawCallSum = 0;
    double longestCpu = 0;
    double cpuSum = 0;
    uint64_t allocations = 0;
    uint64_t maxAllocations = 0;
    int framesWithAllocations = 0;
    int frames = 0;

    void add(unsigned drawCalls, double cpu, uint64_t allocated) {
        maxDrawCalls = std::max(maxDrawCalls, drawCalls);
        drawCallSum += drawCalls;
        longestCpu = std::max(longestCpu, cpu);
        cpuSum += cpu;
        allocations += allocated;
        maxAllocations = std::max(maxAllocations, allocated);
        framesWithAllocations += allocated > 0 ? 1 : 0;
        ++frames;
    }
};

/// One frame of `stage` with the table moved to `offset` first (laying the cells out belongs to the frame).
void scrolledFrame(bench::BenchStage& stage, engine::TableView* table, float offset, Figures& figures) {
    // The window opens before the clock starts and is read after the clock stops, so both cover
    // the move of the table as well as the frame itself.
    bench::AllocationWindow window;
    const double before = threadSeconds();
    // A null table measures a frame without touching the scroll position; `offset` is then
    // ignored.
    if (table) {
        table->setContentOffset(engine::Vec2(offset, 0.0f));
    }
    stage.stepFrame();
    const double cpu = threadSeconds() - before;
    const uint64_t allocated = window.count();
    figures.add(stage.renderer()->getDrawCalls(), cpu, allocated);
}

} // namespace

int main(int argc, char** argv) {
    int frames = 600;
    float speed = 60.0f;
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored: "--frames 300 --speed" gives 300 frames at the default
    // 60 points. Text that is no number reads as 0 and is raised to 1, so at least one frame is
    // scrolled.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--speed") == 0) {
            speed = std::max(1.0f, float(std::atof(argv[i + 1])));
        }
    }
    {
        // Checks the counter itself before anything is measured: this vector must allocate, so a
        // count of 0 means the replacement operator new is not in the program. DoNotOptimize stops
        // the compiler from removing the unused allocation.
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
    // The second stage is built only when the first has no context. It lives in the optional until
    // main returns, so the reference stays valid throughout.
    bench::BenchStage& used = drawn ? stage : fallback.emplace(bench::Context::None);

    const std::string assets = bench::assetsFolder().string() + "/";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(assets);
    ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);
    // The loop goes through the whole list before stopping, so one run names every missing
    // picture.
    int missing = 0;
    for (const char* picture : kPictures) {
        if (!files->isFileExist(picture)) {
            std::printf("the sample pack lacks %s\n", picture);
            ++missing;
        }
    }
    if (missing > 0) {
        return 1;
    }
    KWTouchArmature::install();

    NewChannelInfo channel;
    channel.channelId = kChannel;
    pelStaticData::shareData()->setCurChannelData(channel);
    pelStaticData::shareData()->getUserData().wiseCoin = 1280;
    // The map's key is the channel id as text, "5", matching the current channel set above.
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

    Figures first;
    const int firstFrames = 20;
    for (int frame = 0; frame < 2 * firstFrames; ++frame) {
        // The step climbs from 1 to 20 and falls back to 0: frame 0 gives 1, frame 19 gives 20,
        // frame 20 gives 19 and frame 39 gives 0. At 60 points the table moves up to 1200 points
        // away and ends where it started.
        const int step = frame < firstFrames ? frame + 1 : 2 * firstFrames - frame - 1;
        scrolledFrame(used, table, std::clamp(start - speed * float(step), minimum, 0.0f), first);
    }

    Figures scrolling;
    int cellsBuilt = 0;
    // No cell has index -1, so the first scrolled frame counts as a change too.
    ssize_t lastFirst = -1;
    float offset = start;
    float direction = -1.0f;
    for (int frame = 0; frame < frames; ++frame) {
        offset += direction * speed;
        // At either end the direction turns and the offset is held at the limit. With a minimum of
        // -1000, -960 would become -1020, is set to -1000, and the next frame goes to -940.
        if (offset < minimum || offset > 0.0f) {
            direction = -direction;
            offset = std::clamp(offset, minimum, 0.0f);
        }
        scrolledFrame(used, table, offset, scrolling);
        // Starts above the largest index, 149, so whichever cell is in use replaces it; the
        // minimum is taken over all used cells, whatever their order.
        ssize_t firstInSight = kLessons + 1;
        for (const auto& cell : table->getUsedCells()) {
            firstInSight = std::min(firstInSight, cell->getIdx());
        }
        // Counts frames, not cells: a frame that moves past several cells still adds 1.
        cellsBuilt += firstInSight != lastFirst ? 1 : 0;
        lastFirst = firstInSight;
    }

    Figures still;
    for (int frame = 0; frame < 10; ++frame) {
        used.stepFrame(); // deceleration and the last cells settle
    }
    for (int frame = 0; frame < 120; ++frame) {
        scrolledFrame(used, nullptr, 0.0f, still);
    }

    std::printf("course line of %d lessons, %d frames scrolled at %.0f points per frame (%s, the pack's pictures)\n",
                kLessons, frames, double(speed), drawn ? "EGL" : "no GL");
    const auto print = [](const char* name, const Figures& f) {
        std::printf("  %-12s draw calls/frame avg %.1f max %u (goal <= 20); frame CPU avg %.3f ms, longest %.3f ms "
                    "(goal <= 16.7); heap allocations/frame avg %.2f max %llu, %llu in all, in %d of %d frames "
                    "(goal 0)\n",
                    name, f.drawCallSum / f.frames, f.maxDrawCalls, 1000.0 * f.cpuSum / f.frames, 1000.0 * f.longestCpu,
                    double(f.allocations) / f.frames, static_cast<unsigned long long>(f.maxAllocations),
                    static_cast<unsigned long long>(f.allocations), f.framesWithAllocations, f.frames);
    };
    print("first scroll", first);
    print("scrolling", scrolling);
    std::printf("  the first cell in sight changed in %d of the scrolled frames\n", cellsBuilt);
    print("at rest", still);

    // The screen and the panel go first, then one more frame lets the autorelease pool drop what
    // it still holds while the stage exists.
    used.scene()->removeAllChildren();
    TaskPanel::destoryTaskPanel();
    used.stepFrame();
    return 0;
}
