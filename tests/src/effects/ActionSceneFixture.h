#pragma once

#include "engine/scene/Node.h"
#include "support/HeadlessDirector.h"

#include <gtest/gtest.h>

#include <optional>

namespace effectstest {

/// One frame of the fixture's clock, seconds.
constexpr float kFrame = 1.0f / 60.0f;

/// A running 1024 × 768 scene for actions that move their node frame by frame.
class ActionSceneFixture : public ::testing::Test {
protected:
    void SetUp() override { director_.emplace(engine::Size(1024, 768), engine::Size(1024, 768)); }
    void TearDown() override { director_.reset(); }

    /// A node at `position` in the running scene.
    engine::Node* placed(const engine::Vec2& position) {
        engine::Node* node = engine::Node::create();
        node->setPosition(position);
        director_->scene()->addChild(node);
        return node;
    }
    /// Steps `count` frames of kFrame.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            director_->step(kFrame);
        }
    }

    std::optional<testing_support::HeadlessDirector> director_;
};

} // namespace effectstest
