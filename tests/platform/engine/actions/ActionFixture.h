#pragma once

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <vector>

namespace actions_test {

/// Frame sequences of uneven dt that together cover at least one second.
inline const std::vector<std::vector<float>>& dtSequencesCoveringOneSecond() {
    static const std::vector<std::vector<float>> sequences = {
        std::vector<float>(61, 1.0f / 60.0f),
        {0.7f, 0.7f},
        {5.0f},
        {0.3f, 0.01f, 0.9f},
        {0.001f, 0.25f, 0.25f, 0.25f, 0.5f},
        std::vector<float>(7, 1.0f / 7.0f + 1e-6f),
    };
    return sequences;
}

/// A private action manager stepped by hand, and a node that is not in any scene.
class ActionFixture : public ::testing::Test {
public: // table cases reach into the fixture
    ActionFixture() : manager_(new engine::ActionManager()), node_(engine::Node::create()) {
        manager_->release(); // the RefPtr holds the only reference
    }

    ~ActionFixture() override {
        // The nodes' own cleanup talks to the director's manager, not this one.
        manager_->removeAllActions();
        engine::PoolManager::getInstance().getCurrentPool()->clear();
    }

    engine::Action* run(engine::Action* action, engine::Node* target = nullptr) {
        manager_->addAction(action, target ? target : node_.get(), false);
        return action;
    }

    void step(const std::vector<float>& dts) {
        for (float dt : dts) {
            manager_->update(dt);
        }
    }

    size_t running(engine::Node* target = nullptr) const {
        return manager_->getNumberOfRunningActionsInTarget(target ? target : node_.get());
    }

    engine::RefPtr<engine::ActionManager> manager_;
    engine::RefPtr<engine::Node> node_;
};

} // namespace actions_test
