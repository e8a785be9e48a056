/*
 * Drives the Director frame by frame through a headless harness and checks what one frame does and
 * in what order: queued functions, timers, scene switches, drawing and the release of autoreleased
 * objects. A test queues or requests something, calls step or advance, then reads counters or a
 * string log that the recording nodes write to. Nodes still write to that log while the harness
 * tears the scene graph down, so the log is declared before the harness and outlives it.
 */
#include "RecordingNode.h"
#include "support/HeadlessDirector.h"
#include "support/Probe.h"

#include "engine/base/RefPtr.h"
#include "engine/base/WallClock.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

namespace {

using engine::Director;
using engine::RefPtr;
using scene_test::RecordingScene;
using testing_support::Probe;

TEST(Director, AutoreleasedObjectDiesAtTheEndOfTheFrameUnlessRetained) {
    testing_support::HeadlessDirector harness;
    int deaths = 0;
    // A new Probe starts with one reference, and autorelease hands that one to the pool. The
    // RefPtr adds a second to kept, so the drain at the end of the frame takes kept from 2 to 1
    // and dropped from 1 to 0.
    auto* dropped = new Probe(&deaths);
    auto* kept = new Probe(&deaths);
    dropped->autorelease();
    kept->autorelease();
    RefPtr<Probe> holder(kept);

    // The start value -1 can't be a death count, so the check below also fails if the queued
    // function never ran.
    int deathsSeenInFrame = -1;
    harness.director()->getScheduler()->performFunctionInEngineThread([&] { deathsSeenInFrame = deaths; });
    harness.step();
    EXPECT_EQ(deathsSeenInFrame, 0) << "alive during the frame";
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    holder.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(Director, QueuedFunctionsRunBeforeTheSchedulerInTheSameFrame) {
    testing_support::HeadlessDirector harness;
    std::vector<std::string> calls;
    engine::Node* node = engine::Node::create();
    harness.scene()->addChild(node);
    // The timer is registered before the function is queued, so the expected order can't come from
    // registration order.
    node->schedule([&](float) { calls.push_back("timer"); }, "t");
    harness.director()->getScheduler()->performFunctionInEngineThread([&] { calls.push_back("queued"); });
    harness.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"queued", "timer"}));
}

TEST(Director, PausedFramesStepWithoutAdvancingTime) {
    testing_support::HeadlessDirector harness;
    Director* director = harness.director();
    engine::Node* node = engine::Node::create();
    harness.scene()->addChild(node);
    int runs = 0;
    node->schedule([&](float) { ++runs; }, 0.5f, "t");
    uint64_t frames = director->getTotalFrames();
    director->pause();
    // Two seconds make 120 frames of 1/60 s and would cover four 0.5 s intervals if time moved.
    // Frames are still counted while paused, but the timer gets no time.
    harness.advance(2.0f);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(director->getTotalFrames(), frames + 120);
    director->resume();
    // Two frames of 0.25 s reach the 0.5 s interval once. A second run here would mean that paused
    // time had been carried over.
    harness.advance(0.5f, 0.25f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(director->getDeltaTime(), 0.25f);
}

TEST(Director, SceneSwitchesTakeEffectAtTheNextFrame) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    Director* director = harness.director();
    // The RefPtrs keep the scenes alive after they leave the stack, so no dtor lines appear in the
    // log and the scenes can still be queried at the end.
    RefPtr<RecordingScene> a = RecordingScene::create("A", &log);
    RefPtr<RecordingScene> b = RecordingScene::create("B", &log);
    RefPtr<RecordingScene> c = RecordingScene::create("C", &log);
    int timerRuns = 0;
    a->schedule([&](float) { ++timerRuns; }, "t");

    harness.runScene(a.get());
    EXPECT_EQ(director->getRunningScene(), a.get());
    // One timer run shows that runScene has already stepped a frame by the time it returns.
    EXPECT_EQ(timerRuns, 1);
    log.clear();

    // One scene switch and the state expected after the next frame. The log field holds just the
    // lines this switch adds, since the shared log is cleared after each row.
    struct Step {
        const char* what;
        std::function<void()> op;
        RecordingScene* running;
        size_t stack;
        std::vector<std::string> log;
    };
    // The rows depend on their order, as each starts from the stack the previous one left: size 1
    // grows to 2 with the push, falls to 1 with the pop and stays 1 with the replace.
    const std::vector<Step> steps = {
        {"push keeps the old scene, exited but not cleaned",
         [&] { director->pushScene(b.get()); },
         b.get(),
         2,
         {"exit:A", "enter:B", "finish:B"}},
        {"pop cleans the popped scene and re-enters the one below",
         [&] { director->popScene(); },
         a.get(),
         1,
         {"exit:B", "cleanup:B", "enter:A", "finish:A"}},
        {"replace cleans the old scene",
         [&] { director->replaceScene(c.get()); },
         c.get(),
         1,
         {"exit:A", "cleanup:A", "enter:C", "finish:C"}},
    };
    for (const Step& s : steps) {
        RecordingScene* before = static_cast<RecordingScene*>(director->getRunningScene());
        s.op();
        EXPECT_EQ(director->getRunningScene(), before) << s.what << ": nothing changes before the frame";
        harness.step();
        EXPECT_EQ(director->getRunningScene(), s.running) << s.what;
        EXPECT_EQ(director->getSceneStackSize(), s.stack) << s.what;
        EXPECT_EQ(log, s.log) << s.what;
        log.clear();
    }
    EXPECT_TRUE(c->isRunning());
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(a->isScheduled("t")) << "cleanup unscheduled the replaced scene's timer";
}

TEST(Director, PopOfTheLastSceneLeavesNothingRunning) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness;
    // Nothing here holds the scene but the director and the pool, so the same step that pops it
    // also destroys it and logs dtor:A.
    harness.runScene(RecordingScene::create("A", &log));
    log.clear();
    harness.director()->popScene();
    harness.step();
    EXPECT_EQ(harness.director()->getRunningScene(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"exit:A", "cleanup:A", "dtor:A"}));
    harness.step(); // a frame without a scene is fine
}

TEST(Director, DestroyInstanceEndsTheSceneAndFreesTheGraph) {
    std::vector<std::string> log;
    {
        testing_support::HeadlessDirector harness;
        harness.runScene(RecordingScene::create("S", &log));
        harness.scene()->addChild(scene_test::RecordingNode::create("n", &log));
        log.clear();
    }
    // Exit runs from child to parent, while cleanup and destruction run from parent to child. The
    // block above ends the harness first, so these lines come from its teardown.
    EXPECT_EQ(log, (std::vector<std::string>{"exit:n", "exit:S", "cleanup:S", "cleanup:n", "dtor:S", "dtor:n"}));
}

TEST(Director, SizesComeFromTheView) {
    testing_support::HeadlessDirector harness(engine::Size(1280, 720), engine::Size(1024, 768),
                                              engine::ResolutionPolicy::NO_BORDER);
    Director* director = harness.director();
    // NO_BORDER takes the larger of 1280/1024 = 1.25 and 720/768 = 0.9375. The frame then shows
    // 1280/1.25 = 1024 by 720/1.25 = 576 points, and the hidden 192 points of height split into 96
    // below and 96 above.
    EXPECT_EQ(director->getWinSize(), engine::Size(1024, 768));
    EXPECT_EQ(director->getVisibleSize(), engine::Size(1024, 576));
    EXPECT_EQ(director->getVisibleOrigin(), engine::Vec2(0, 96));
    EXPECT_EQ(harness.scene()->getContentSize(), engine::Size(1024, 768));
    EXPECT_EQ(engine::Layer::create()->getBoundingBox(), engine::Rect(0, 0, 1024, 768));
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
    // The projection maps the full design size to the clip space corners, and a content scale
    // factor of 2 doesn't change that.
    EXPECT_EQ(director->getProjection().transformPoint(engine::Vec2(1024, 768)), engine::Vec2(1, 1));
    EXPECT_EQ(director->getProjection().transformPoint(engine::Vec2(0, 0)), engine::Vec2(-1, -1));
}

TEST(Director, AnAttachedRendererFramesEveryDraw) {
    std::vector<std::string> log;
    testing_support::HeadlessDirector harness(engine::Size(640, 480), engine::Size(320, 240));
    harness.scene()->addChild(scene_test::RecordingNode::create("n", &log));
    // Adding the node to a running scene logs its enter lines, which would hide whether the step
    // draws anything.
    log.clear();
    harness.step();
    EXPECT_TRUE(log.empty()) << "without a renderer the scene is walked, not drawn";

    // The new object carries one reference and the RefPtr adds another, so the release leaves the
    // RefPtr as the owner.
    RefPtr<engine::Renderer> renderer(new engine::Renderer());
    renderer->release();
    harness.director()->setRenderer(renderer.get());
    harness.step();
    EXPECT_EQ(log, std::vector<std::string>{"draw:n"});
    EXPECT_EQ(renderer->getProjection(), harness.director()->getProjection());
    EXPECT_EQ(renderer->getProjection().transformPoint(engine::Vec2(320, 240)), engine::Vec2(1, 1));
    // The local renderer is destroyed before the harness, so it is detached from the director
    // while both still exist.
    harness.director()->setRenderer(nullptr);
}

TEST(Director, HarnessSetsTheWallClockAndRestoresIt) {
    {
        testing_support::HeadlessDirector harness;
        harness.setWallClock(1700000000, 3600);
        // The clock returns the first argument unchanged; the second doesn't shift it.
        EXPECT_EQ(engine::WallClock::now(), 1700000000);
    }
    // The fixed clock is static state shared by the whole process, so a harness that left it set
    // would affect later tests.
    EXPECT_FALSE(engine::WallClock::isFixed());
}

} // namespace
