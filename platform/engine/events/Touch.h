#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Vec2.h"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// One finger on the screen. Locations are in design coordinates (points, origin bottom-left).
/// Engine thread only.
class Touch : public Ref {
public:
    Touch() = default;
    /// Autoreleased.
    static Touch* create() {
        auto* touch = new Touch();
        touch->autorelease();
        return touch;
    }

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previousLocation_; }
    Vec2 getStartLocation() const { return startLocation_; }
    Vec2 getDelta() const { return location_ - previousLocation_; }

    /// Starts a new touch at `location` (start = previous = current).
    void setTouchInfo(int id, const Vec2& location) {
        id_ = id;
        startLocation_ = previousLocation_ = location_ = location;
    }
    /// Moves the touch; the old location becomes the previous one.
    void moveTo(const Vec2& location) {
        previousLocation_ = location_;
        location_ = location;
    }

private:
    int id_ = 0;
    Vec2 location_;
    Vec2 previousLocation_;
    Vec2 startLocation_;
};

} // namespace engine
