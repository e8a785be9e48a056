/*
 * Turns event types into text and reads an event's names through the pointers it was built with,
 * where a null pointer reads as an empty string.
 */
#include "skeleton/ArmatureEvent.h"

#include "skeleton/AnimationData.h"
#include "skeleton/AnimationState.h"

namespace skeleton {

namespace {
// Has static lifetime, so the getters can return a reference to it where a temporary would dangle.
const std::string kEmpty;
}

const char* eventTypeName(EventType type) {
    switch (type) {
    case EventType::Start:
        return "start";
    case EventType::Complete:
        return "complete";
    case EventType::LoopComplete:
        return "loopComplete";
    case EventType::BoneFrameEvent:
        return "boneFrameEvent";
    case EventType::AnimationFrameEvent:
        return "animationFrameEvent";
    case EventType::Sound:
        return "sound";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

const std::string& ArmatureEvent::getMovementId() const {
    return state_ ? state_->getName() : kEmpty;
}
const std::string& ArmatureEvent::getEventName() const {
    return frame_ ? frame_->name : kEmpty;
}
const std::string& ArmatureEvent::getSoundName() const {
    return frame_ ? frame_->sound : kEmpty;
}
const std::string& ArmatureEvent::getActionText() const {
    return frame_ ? frame_->action : kEmpty;
}
const std::string& ArmatureEvent::getBoneName() const {
    return boneName_ ? *boneName_ : kEmpty;
}

} // namespace skeleton
