/*
 * Builds a small scene in a fresh Director, steps it at a fixed 60 frames per second and returns
 * lines describing what happened. Actions, a timer and a touch listener write into locals of
 * runEngineTestScene while the frame loop runs, and the closing lines read the final state of the
 * mascot and the timer. Drawing is optional: without a screenshot path or a GL context the same
 * steps run with no renderer set here. The Director is destroyed at both ends, so a run neither
 * inherits nor leaves a scene.
 */
#include "EngineTestScene.h"

#include "engine/actions/Actions.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/label/Label.h"
#include "engine/render/HeadlessGLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace sim {
namespace {

// The arguments are passed on as doubles, so a pattern may use only floating-point conversions;
// whole numbers are printed with %.0f. Arguments the pattern does not use are ignored, and a
// result over 159 characters is cut.
std::string format(const char* pattern, double a = 0, double b = 0, double c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

} // namespace

std::vector<std::string> runEngineTestScene(float seconds, const std::string& screenshotPath) {
    std::vector<std::string> out;
    engine::Director::destroyInstance();
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::create(engine::Size(1920, 1080)));
    // The frame is 1.5 times the design size on both axes (1920 / 1280 and 1080 / 720), the factor
    // used for the touch further down.
    director->getOpenGLView()->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::EXACT_FIT);
    engine::Size win = director->getWinSize();
    out.push_back(format("design %.0f x %.0f from a 1920 x 1080 frame", win.width, win.height));

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(40, 90, 160, 255)), -1);

    engine::LayerColor* mascot = engine::LayerColor::create(engine::Color4B(250, 250, 250, 255), 120, 160);
    mascot->setIgnoreAnchorPointForPosition(false);
    mascot->setCascadeOpacityEnabled(true);
    // With the anchor at the middle of the bottom edge, the 120 x 160 layer at (640, 200) covers x
    // from 580 to 700 and y from 200 to 360.
    mascot->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    mascot->setPosition(100, 200);
    mascot->setName("mascot");
    scene->addChild(mascot, 1);

    // The steps take 1.0 s for the move and 0.5 s for the fade and tint together, so the second
    // message needs at least 1.5 s of simulated time. The callbacks hold `out` by reference and
    // must not run after this function returns.
    mascot->runAction(engine::Sequence::create(
        engine::EaseSineInOut::create(engine::MoveTo::create(1.0f, engine::Vec2(640, 200))),
        engine::CallFunc::create([&out] { out.push_back("mascot arrived at the centre"); }),
        engine::Spawn::create(engine::FadeTo::create(0.5f, 128), engine::TintTo::create(0.5f, 255, 200, 0)),
        engine::CallFunc::create([&out] { out.push_back("mascot faded to half and turned yellow"); })));

    engine::Label* caption = engine::Label::createWithSystemFont("pelorin 你好", "", 48);
    caption->setPosition(640, 560);
    scene->addChild(caption, 2);

    int ticks = 0;
    mascot->schedule([&ticks](float) { ++ticks; }, 0.25f, "tick");

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [mascot, &out](engine::Touch* touch, engine::Event*) {
        engine::Vec2 local = mascot->convertTouchToNodeSpace(touch);
        // The local point is measured from the layer's own corner, so the rectangle starts at
        // zero. The tap sent below lands at (60, 80), the middle of 120 x 160.
        engine::Rect bounds(engine::Vec2::ZERO, mascot->getContentSize());
        bool hit = bounds.containsPoint(local);
        out.push_back(format("touch at design (%.0f, %.0f): ", touch->getLocation().x, touch->getLocation().y) +
                      (hit ? "mascot hit" : "missed"));
        return hit;
    };
    listener->onTouchEnded = [&out](engine::Touch*, engine::Event*) { out.push_back("tap on the mascot ended"); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, mascot);

    std::unique_ptr<engine::HeadlessGLContext> context;
    if (!screenshotPath.empty()) {
        context = engine::HeadlessGLContext::create(1920, 1080);
        if (context) {
            auto* renderer = new engine::Renderer();
            director->setRenderer(renderer);
            // Gives up the creator's reference once the director has the renderer; the call after
            // it relies on the director keeping its own.
            renderer->release();
            renderer->setClearColor(engine::Color4F(0, 0, 0, 1));
        } else {
            out.push_back("no headless GL context here: nothing drawn");
        }
    }

    director->runWithScene(scene);
    const float dt = 1.0f / 60.0f;
    // Rounding matters because 1/60 is inexact in float: a quotient just under 120 would lose a
    // frame if it were truncated.
    int frames = static_cast<int>(std::lround(seconds / dt));
    for (int frame = 0; frame < frames; ++frame) {
        // By now 100 steps, about 1.67 s, have passed and the 1.5 s of actions are over, so the
        // mascot stands still at its target. A run of 100 frames or fewer sends no touch.
        if (frame == 100) {
            // A device reports pixels from the top-left: the mascot's middle on the 1920 x 1080 frame.
            int id = 1;
            // The middle of the mascot is (640, 280) in design units, which gives x = 960 and y =
            // 1080 - 420 = 660 in frame pixels.
            float x = 640.0f * 1.5f, y = 1080.0f - 280.0f * 1.5f;
            director->getOpenGLView()->handleTouchesBegin(1, &id, &x, &y);
            director->getOpenGLView()->handleTouchesEnd(1, &id, &x, &y);
        }
        director->stepFrame(dt);
    }

    out.push_back(
        format("after %.0f frames: mascot at (%.1f, %.1f)", frames, mascot->getPositionX(), mascot->getPositionY()));
    out.push_back(format("opacity %.0f, colour (%.0f, %.0f, ...)", mascot->getOpacity(), mascot->getColor().r,
                         mascot->getColor().g));
    out.push_back(format("timer ran %.0f times in %.2f s", ticks, frames * dt));
    if (context && director->getRenderer()) {
        engine::Renderer* renderer = director->getRenderer();
        out.push_back(
            format("last frame: %.0f draw calls, %.0f quads", renderer->getDrawCalls(), renderer->getDrawnQuads()));
        // A failure to create the folder is not reported by itself; it shows as a missing
        // "screenshot saved" line when the write fails.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(screenshotPath).parent_path(), ignored);
        if (renderer->readScreen().saveToPNG(screenshotPath, false)) {
            out.push_back("screenshot saved to " + screenshotPath);
        }
    }
    // Comes after the last use of the mascot and the renderer, and while `context`, `out` and
    // `ticks` still exist, since the scene's callbacks refer to the last two.
    engine::Director::destroyInstance();
    return out;
}

} // namespace sim
