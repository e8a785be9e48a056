#pragma once

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace scene_test {

/// Appends "<event>:<name>" to a shared log for every lifecycle step and draw, noting whether the parent was
/// running at the time; `onEnterHook` lets a test change the graph from inside onEnter.
template <typename Base> class Recording : public Base {
public:
    static Recording* create(const std::string& name, std::vector<std::string>* log) {
        auto* node = new Recording();
        node->init();
        node->setName(name);
        node->log_ = log;
        node->autorelease();
        return node;
    }
    ~Recording() override {
        if (log_) {
            log_->push_back("dtor:" + this->getName());
        }
    }

    void onEnter() override {
        note("enter");
        Base::onEnter();
        if (onEnterHook) {
            onEnterHook();
        }
    }
    void onEnterTransitionDidFinish() override {
        note("finish");
        Base::onEnterTransitionDidFinish();
    }
    void onExit() override {
        Base::onExit();
        note("exit");
    }
    void cleanup() override {
        note("cleanup");
        Base::cleanup();
    }
    void draw(engine::Renderer*, const engine::Mat4&, uint32_t) override { note("draw"); }

    std::function<void()> onEnterHook;
    /// parent->isRunning() at each note, in order.
    std::vector<bool> parentRunning;
    std::vector<std::string>* log_ = nullptr;

private:
    void note(const char* event) {
        if (log_) {
            log_->push_back(std::string(event) + ":" + this->getName());
        }
        parentRunning.push_back(this->getParent() && this->getParent()->isRunning());
    }
};

using RecordingNode = Recording<engine::Node>;
using RecordingScene = Recording<engine::Scene>;

} // namespace scene_test
