#pragma once

// Listeners that write what they receive into one shared log, so a test can compare delivery order as text.

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"

#include <string>
#include <vector>

namespace events_test {

class EventRecorder {
public:
    /// A touch listener named `name` that claims when `claims` is true and logs "name began #id" and so on.
    engine::EventListenerTouchOneByOne* touchListener(const std::string& name, bool claims = true,
                                                      bool swallows = false) {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallows);
        listener->onTouchBegan = [this, name, claims](engine::Touch* touch, engine::Event*) {
            record(name, "began", touch);
            return claims;
        };
        listener->onTouchMoved = [this, name](engine::Touch* touch, engine::Event*) { record(name, "moved", touch); };
        listener->onTouchEnded = [this, name](engine::Touch* touch, engine::Event*) { record(name, "ended", touch); };
        listener->onTouchCancelled = [this, name](engine::Touch* touch, engine::Event*) {
            record(name, "cancelled", touch);
        };
        return listener;
    }

    void record(const std::string& name, const std::string& what, const engine::Touch* touch = nullptr) {
        std::string line = name + " " + what;
        if (touch != nullptr) {
            line += " #" + std::to_string(touch->getId());
        }
        calls_.push_back(line);
    }

    /// The log joined with ", ", then cleared.
    std::string take() {
        std::string joined;
        for (const std::string& call : calls_) {
            joined += (joined.empty() ? "" : ", ") + call;
        }
        calls_.clear();
        return joined;
    }

private:
    std::vector<std::string> calls_;
};

} // namespace events_test
