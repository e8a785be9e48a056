#pragma once

#include "skeleton/KeyTrack.h"
#include "skeleton/Timeline.h"

#include <string>

namespace skeleton {

/// A movement's keys for one bone: translation (x, y in points), rotation (rotation, skew in degrees) and scale
/// (x, y factors), each an offset from the bone's setup pose; an empty track leaves that part alone. Rotations
/// interpolate as written (350 to 370 turns 20 degrees). Immutable once parsed.
class BoneTimeline final : public Timeline {
public:
    BoneTimeline(int boneIndex, std::string boneName)
        : boneIndex_(boneIndex), boneName_(std::move(boneName)), translate_(2), rotate_(2), scale_(2) {}

    int getBoneIndex() const { return boneIndex_; }
    const std::string& getBoneName() const { return boneName_; }
    KeyTrack& translate() { return translate_; }
    KeyTrack& rotate() { return rotate_; }
    KeyTrack& scale() { return scale_; }
    const KeyTrack& translate() const { return translate_; }
    const KeyTrack& rotate() const { return rotate_; }
    const KeyTrack& scale() const { return scale_; }

    void apply(AnimationState& instance, float from, float to, EventQueue* events, float weight) const override;

private:
    int boneIndex_;
    std::string boneName_;
    KeyTrack translate_;
    KeyTrack rotate_;
    KeyTrack scale_;
};

} // namespace skeleton
