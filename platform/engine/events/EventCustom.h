#pragma once

#include "engine/events/Event.h"

#include <string>

namespace engine {

/// An event addressed by name; listeners registered for that name receive it. The user data is not owned.
/// Engine thread only.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string name, void* userData = nullptr)
        : Event(Type::Custom), name_(std::move(name)), userData_(userData) {}

    const std::string& getEventName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

private:
    std::string name_;
    void* userData_;
};

} // namespace engine
