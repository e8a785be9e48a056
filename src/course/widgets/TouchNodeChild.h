#pragma once

namespace engine {
class Event;
class Touch;
} // namespace engine

/// What a TouchNode drives in each of its children: the touches of the scroll view around it, and at the end
/// whether the touch still counted as a tap. Channel buttons implement it; a child that does not is skipped.
class TouchNodeChild {
public:
    virtual ~TouchNodeChild() = default;
    virtual void touchBegan(engine::Touch* touch, engine::Event* event) = 0;
    virtual void touchMoved(engine::Touch* touch, engine::Event* event) = 0;
    virtual void touchEnded(engine::Touch* touch, engine::Event* event, bool isTap) = 0;
};
