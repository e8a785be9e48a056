/*
 * Turns movement requests into calls on the skeletal runtime. Playing by index finds the name and
 * goes on through playing by name, which checks the name and converts the loop argument to a play
 * count before it starts anything. Pausing, resuming and clearing walk the armature and those
 * nested in it instead. The armature is held as a bare pointer, so it has to outlive this object.
 */
#include "resources/KWAnimation.h"

#include "engine/base/Log.h"
#include "skeleton/Armature.h"
#include "skeleton/ArmatureNode.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>

namespace {

// Stands in for the duration-based divisor when the movement has no data: a positive loop then
// gives 2147483647 / 40000 = 53687 plays.
constexpr int kUnknownMovementDivisor = 40000;

/// Calls `visit` on `armature` and on every armature nested in its slots, each once.
void forEachNested(skeleton::Armature* armature, const std::function<void(skeleton::Armature*)>& visit,
                   std::set<skeleton::Armature*>& seen) {
    // The insert fails for an armature already seen, so one reached by two ways is visited once
    // and a cycle ends here instead of recursing without end.
    if (!armature || !seen.insert(armature).second) {
        return;
    }
    visit(armature);
    for (const auto& slot : armature->getSlots()) {
        for (size_t i = 0; i < slot->getDisplayCount(); ++i) {
            const skeleton::Slot::Display* entry = slot->getDisplayEntry(i);
            forEachNested(entry->armature.get(), visit, seen);
            if (auto* node = dynamic_cast<skeleton::ArmatureNode*>(entry->node.get())) {
                forEachNested(node->getArmature(), visit, seen);
            }
        }
    }
}

} // namespace

void KWAnimation::forEachArmature(skeleton::Armature* root, const std::function<void(skeleton::Armature*)>& visit) {
    std::set<skeleton::Armature*> seen;
    forEachNested(root, visit, seen);
}

bool KWAnimation::playWithIndex(int index, int loop) {
    // Checked before the cast to size_t below, which would turn a negative index into a huge one.
    if (index < 0 || index >= getMovementCount()) {
        engine::logWarning("[skeleton] armature '%s' has no movement %d (it has %d); nothing started",
                           armature_->getName().c_str(), index, getMovementCount());
        return false;
    }
    return playWithName(armature_->getAnimation().getAnimationName(static_cast<size_t>(index)), loop);
}

bool KWAnimation::playWithName(const std::string& name, int loop) {
    skeleton::Animation& animation = armature_->getAnimation();
    if (!animation.hasAnimation(name)) {
        engine::logWarning("[skeleton] armature '%s' has no movement '%s'; nothing started",
                           armature_->getName().c_str(), name.c_str());
        return false;
    }
    return animation.gotoAndPlay(name, fadeIn_ ? -1.0f : 0.0f, -1.0f, playTimesFor(name, loop), 0, std::string(),
                                 skeleton::FadeOutMode::SameLayerAndGroup) != nullptr;
}

int KWAnimation::playTimesFor(const std::string& name, int loop) const {
    if (loop < 0) {
        return -1;
    }
    if (loop == 0) {
        return 1;
    }
    const skeleton::ArmatureData* source = armature_->getAnimation().getAnimationSource();
    const skeleton::AnimationData* data = source ? source->getAnimation(name) : nullptr;
    int64_t divisor = kUnknownMovementDivisor;
    if (data) {
        const float frameRate = armature_->getSkeletonData() ? armature_->getSkeletonData()->frameRate : 0.0f;
        // The duration is in frames, so the frame rate turns it into seconds. 24 frames at 24 per
        // second and scale 1 last 1 s, or 1000 ms; the divisor is 2001 and the play count 1073205.
        const double seconds = frameRate > 0.0f ? data->duration / static_cast<double>(frameRate) * data->scale : 0.0;
        // Adding 1 keeps the divisor above zero: a movement of no length, or data without a frame
        // rate, gives 1 and so the full 2147483647.
        divisor = 2 * std::llround(seconds * 1000.0) + 1;
    }
    return static_cast<int>(std::numeric_limits<int32_t>::max() / divisor);
}

void KWAnimation::pause() {
    forEachArmature(armature_, [](skeleton::Armature* armature) { armature->getAnimation().stop(); });
}

void KWAnimation::resume() {
    forEachArmature(armature_, [](skeleton::Armature* armature) { armature->getAnimation().play(); });
}

void KWAnimation::clear() {
    forEachArmature(armature_, [](skeleton::Armature* armature) { armature->getAnimation().clear(); });
}

int KWAnimation::getMovementCount() const {
    return static_cast<int>(armature_->getAnimation().getAnimationCount());
}

std::vector<std::string> KWAnimation::getMovementList() const {
    std::vector<std::string> names;
    const skeleton::Animation& animation = armature_->getAnimation();
    for (size_t i = 0; i < animation.getAnimationCount(); ++i) {
        names.push_back(animation.getAnimationName(i));
    }
    return names;
}

std::string KWAnimation::getCurrentMovementID() const {
    const skeleton::AnimationState* last = armature_->getAnimation().getLastAnimationState();
    return last ? last->getName() : std::string();
}

int KWAnimation::getMovementIdxByMovementName(const std::string& name) const {
    const skeleton::ArmatureData* source = armature_->getAnimation().getAnimationSource();
    return source ? source->findAnimation(name) : -1;
}
