#pragma once

// A running headless scene (1024 × 768 design points) with touch input, shared by the widget tests.

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_test {

class UiTestScene : public ::testing::Test {
public:
    engine::Scene* scene() const { return headless_.scene(); }
    testing_support::InputInjector& input() { return input_; }
    testing_support::HeadlessDirector& headless() { return headless_; }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            headless_.step();
        }
    }

    /// A node of full-screen size behind everything whose listener counts the touches that reach it.
    void addBackstop() {
        engine::Node* back = engine::Node::create();
        scene()->addChild(back, -100);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++backstopTouches_;
            return true;
        };
        headless_.director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, back);
    }
    int takeBackstopTouches() {
        int count = backstopTouches_;
        backstopTouches_ = 0;
        return count;
    }

private:
    testing_support::HeadlessDirector headless_;
    testing_support::InputInjector input_{headless_};
    int backstopTouches_ = 0;
};

} // namespace ui_test
