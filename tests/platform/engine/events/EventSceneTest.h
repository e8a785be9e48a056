#pragma once

// A running headless scene with an input injector and a recorder, shared by the event tests.

#include "EventRecorder.h"

#include "engine/base/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessDirector.h"
#include "support/InputInjector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace events_test {

using testing_support::LogCapture;

class EventSceneTest : public ::testing::Test {
public:
    engine::Scene* scene() const { return headless_.scene(); }
    engine::EventDispatcher* dispatcher() const { return headless_.director()->getEventDispatcher(); }
    testing_support::InputInjector& input() { return input_; }
    EventRecorder& recorder() { return recorder_; }
    void step() { headless_.step(); }

    /// A node of `name` added to `parent` at `z`; owned by its parent.
    engine::Node* addNode(engine::Node* parent, int z, const std::string& name) {
        engine::Node* node = engine::Node::create();
        node->setName(name);
        parent->addChild(node, z);
        return node;
    }
    /// A fresh running scene and no listeners.
    void resetScene() {
        dispatcher()->removeAllEventListeners();
        headless_.runScene(engine::Scene::create());
    }

private:
    EventRecorder recorder_;
    testing_support::HeadlessDirector headless_;
    testing_support::InputInjector input_{headless_};
};

} // namespace events_test
