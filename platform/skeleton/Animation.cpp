/*
 * Runs the movements of one armature as a list of states that can overlap while they fade.
 * gotoAndPlay fades out the states its mode selects, takes a free state from the pool and inserts
 * it by layer; advance then moves the states forward in time, and applyPose lets them write their
 * pose in list order. The states_ list holds plain pointers into the inline and extra pools, and
 * last_ marks the newest movement, which isPlaying and isComplete ask about.
 */
#include "skeleton/Animation.h"

#include "engine/base/Log.h"
#include "skeleton/ArmatureData.h"

#include <algorithm>
#include <cmath>

namespace skeleton {

namespace {
const std::string kNoName;
} // namespace

Animation::Animation(Armature* armature) : armature_(armature) {
    states_.reserve(inlineStates_.size() * 2);
}

Animation::~Animation() = default;

// Only the pointer is kept, so the data must stay alive while it is the source here. Running
// movements are cleared first because they belong to the previous source.
void Animation::setAnimationSource(const ArmatureData* source, float frameRate) {
    clear();
    source_ = source;
    frameRate_ = frameRate;
}

size_t Animation::getAnimationCount() const {
    return source_ ? source_->animations.size() : 0;
}

const std::string& Animation::getAnimationName(size_t index) const {
    return source_ && index < source_->animations.size() ? source_->animations[index].name : kNoName;
}

bool Animation::hasAnimation(const std::string& name) const {
    return source_ && source_->getAnimation(name);
}

// Tries the inline states, then the extra ones, and allocates only when all are in use. Extra
// states are held by unique_ptr, so their addresses in states_ stay valid when the vector grows.
AnimationState* Animation::acquireState() {
    for (AnimationState& state : inlineStates_) {
        if (!state.inUse()) {
            return &state;
        }
    }
    for (const auto& state : extraStates_) {
        if (!state->inUse()) {
            return state.get();
        }
    }
    // Only when movements are restarted faster than updates recycle them (several times inside one dispatch).
    extraStates_.push_back(std::make_unique<AnimationState>());
    return extraStates_.back().get();
}

AnimationState* Animation::gotoAndPlay(const std::string& name, float fadeInTime, float duration, int playTimes,
                                       int layer, const std::string& group, FadeOutMode fadeOutMode) {
    const AnimationData* data = source_ ? source_->getAnimation(name) : nullptr;
    if (!data) {
        engine::logWarning("[skeleton] armature '%s' has no movement '%s'; nothing started",
                           source_ ? source_->name.c_str() : "", name.c_str());
        // Returns before the fading below, so an unknown name leaves the running movements as they
        // were.
        return nullptr;
    }
    // A negative fadeInTime selects the movement's own; the same length then serves the states
    // fading out, which makes a cross-fade.
    const float fade = fadeInTime < 0.0f ? data->fadeInTime : fadeInTime;
    // Runs before the new state is inserted, so the new movement cannot fade itself out.
    for (AnimationState* state : states_) {
        bool match = false;
        switch (fadeOutMode) {
        case FadeOutMode::None:
            break;
        case FadeOutMode::SameLayer:
            match = state->getLayer() == layer;
            break;
        case FadeOutMode::SameGroup:
            match = state->getGroup() == group;
            break;
        case FadeOutMode::SameLayerAndGroup:
            match = state->getLayer() == layer && state->getGroup() == group;
            break;
        case FadeOutMode::All:
            match = true;
            break;
        }
        if (match) {
            state->fadeOut(fade);
        }
    }
    AnimationState* state = acquireState();
    state->start(armature_, data, frameRate_, fade, duration, playTimes, layer, group);
    // Highest layer first, newest first within a layer: the order blending needs.
    const auto at = std::find_if(states_.begin(), states_.end(),
                                 [layer](const AnimationState* other) { return other->getLayer() <= layer; });
    // With layers 2, 1, 1, 0 in the list, a new state on layer 1 goes to index 1, ahead of the
    // older ones on its layer.
    states_.insert(at, state);
    last_ = state;
    playing_ = true;
    return state;
}

// Resumes after stop() where the states stood, since advance leaves them untouched meanwhile.
// Without a last movement, as after clear(), it starts the first one in the source.
void Animation::play() {
    if (!last_) {
        if (getAnimationCount() > 0) {
            gotoAndPlay(getAnimationName(0));
        }
        return;
    }
    playing_ = true;
}

void Animation::stop() {
    playing_ = false;
}

void Animation::clear() {
    for (AnimationState* state : states_) {
        // The states stay listed after this; a later advance with recycle set removes those whose
        // fade is Done.
        state->fadeOut(0.0f);
    }
    last_ = nullptr;
}

bool Animation::isPlaying() const {
    return playing_ && last_ && last_->isPlaying();
}

bool Animation::isComplete() const {
    return last_ && last_->isComplete();
}

AnimationState* Animation::getState(const std::string& name, int layer) const {
    for (AnimationState* state : states_) {
        // A negative layer matches every layer. The list order makes the answer the match on the
        // highest layer, and the newest one there.
        if (!state->isFadingOut() && state->getName() == name && (layer < 0 || state->getLayer() == layer)) {
            return state;
        }
    }
    return nullptr;
}

void Animation::advance(float dt, EventQueue& events, bool recycle) {
    // Comes before the playing_ test, so finished states return to the pool even while playback is
    // stopped.
    if (recycle) {
        states_.erase(std::remove_if(states_.begin(), states_.end(),
                                     [this](AnimationState* state) {
                                         if (state->getFade() != AnimationState::Fade::Done) {
                                             return false;
                                         }
                                         if (state == last_) {
                                             // Dropped before the release, because the pool may
                                             // hand the same object to another movement and last_
                                             // would then describe the wrong one.
                                             last_ = nullptr;
                                         }
                                         state->release();
                                         return true;
                                     }),
                      states_.end());
    }
    if (!playing_) {
        return;
    }
    const float scaled = dt * timeScale_;
    // Tested after the multiplication, so an overflowing product is caught as well as a NaN or
    // infinite input, and no state receives such a time step.
    if (!std::isfinite(scaled)) {
        return;
    }
    // By index: a state's events are only queued here, so the list cannot change under us.
    for (size_t i = 0; i < states_.size(); ++i) {
        states_[i]->advance(scaled, events);
    }
}

// Not tied to playing_, so a stopped armature still gets the pose its states stand at.
void Animation::applyPose() {
    for (AnimationState* state : states_) {
        state->applyPose();
    }
}

} // namespace skeleton
