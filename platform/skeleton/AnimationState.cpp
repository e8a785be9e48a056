/*
 * Runs one movement from a playhead kept in seconds: an update turns it into frames over all
 * plays, the frames passed become queued events, and the frame within the current play becomes the
 * pose. start has to come first, since it supplies the movement data that advance reads. advance
 * then handles the fade, the Start event, the playhead and the frame events in turn, and applyPose
 * samples the position and fade weight it left behind.
 */
#include "skeleton/AnimationState.h"

#include "skeleton/AnimationData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace skeleton {

namespace {

/// Frames are compared on a grid of 1/4096 frame: float steps that should land on a key or a loop end (24 steps
/// of 1/24 s) do, whatever the split of the time.
constexpr double kFrameGrid = 4096.0;
/// One update crossing more plays than this fires the events of the last ones only.
constexpr long long kMaxLoopsPerUpdate = 100;
// getName returns a reference, so the name it gives before start must outlive the call.
const std::string kNoName;

/// Index of the play that frame position `frames` falls in, kept inside what a long long holds whatever the
/// time scale did to the playhead.
long long playIndex(double frames, double duration) {
    // A position exactly on a loop end belongs to the next play: frame 10 of a 10-frame movement
    // gives 1, not 0.
    return static_cast<long long>(std::clamp(std::floor(frames / duration), 0.0, 1e15));
}

} // namespace

const std::string& AnimationState::getName() const {
    return data_ ? data_->name : kNoName;
}

void AnimationState::start(Armature* armature, const AnimationData* data, float frameRate, float fadeInTime,
                           float duration, int playTimes, int layer, const std::string& group) {
    armature_ = armature;
    data_ = data;
    group_.assign(group);
    layer_ = layer;
    playTimes_ = playTimes < 0 ? data->playTimes : playTimes;
    currentPlayTimes_ = 0;
    time_ = 0.0;
    totalTime_ = frameRate > 0.0f ? static_cast<float>(data->duration) / frameRate * data->scale : 0.0f;
    // The authored scale lengthens a play, a requested duration only changes the speed: 24 frames
    // at 24 per second with scale 2 last 2 s, and a duration of 1 then gives a time scale of 2.
    timeScale_ = duration > 0.0f && totalTime_ > 0.0f ? totalTime_ / duration : 1.0f;
    weight_ = 1.0f;
    fadeInTime_ = fadeInTime < 0.0f ? data->fadeInTime : fadeInTime;
    fade_ = fadeInTime_ > 0.0f ? Fade::In : Fade::None;
    fadeWeight_ = fade_ == Fade::In ? 0.0f : 1.0f;
    fadeOutTime_ = 0.0f;
    playing_ = true;
    complete_ = false;
    started_ = false;
    inUse_ = true;
}

void AnimationState::fadeOut(float seconds) {
    if (fade_ == Fade::Done) {
        return;
    }
    fadeOutTime_ = seconds;
    // The fade continues from the present weight at a rate of 1 per `seconds`, so a state only 0.4
    // faded in is gone after 0.4 of that time. Zero seconds must end as Done here, because advance
    // divides by fadeOutTime_.
    fade_ = seconds > 0.0f && fadeWeight_ > 0.0f ? Fade::Out : Fade::Done;
    if (fade_ == Fade::Done) {
        fadeWeight_ = 0.0f;
    }
}

double AnimationState::framePosition() const {
    if (totalTime_ <= 0.0f) {
        return 0.0;
    }
    const double frames = time_ / totalTime_ * data_->duration;
    // For example, 23.99999 frames rounds to exactly 24.
    return std::round(frames * kFrameGrid) / kFrameGrid;
}

void AnimationState::setCurrentTime(double seconds) {
    // An endless movement has no upper bound, so only the clamp at 0 limits it. Seeking back from
    // the end also clears complete_, which lets advance move the playhead again.
    const double end = playTimes_ > 0 ? static_cast<double>(totalTime_) * playTimes_ : seconds;
    time_ = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, std::max(0.0, end));
    complete_ = playTimes_ > 0 && time_ >= end;
    const double plays = totalTime_ > 0.0f ? std::floor(time_ / totalTime_) : 0.0;
    currentPlayTimes_ = static_cast<int>(std::min(plays, static_cast<double>(INT_MAX)));
}

void AnimationState::advance(float dt, EventQueue& events) {
    if (fade_ == Fade::Done) {
        return;
    }
    // Fades progress by the size of the step, even when time runs backwards, and before the
    // playing_ test, so a stopped state still fades.
    const float step = std::fabs(dt);
    if (fade_ == Fade::Out) {
        // Fading out holds the last pose and fires nothing more.
        fadeWeight_ -= step / fadeOutTime_;
        if (fadeWeight_ <= 0.0f) {
            fadeWeight_ = 0.0f;
            fade_ = Fade::Done;
        }
        return;
    }
    if (fade_ == Fade::In) {
        fadeWeight_ += step / fadeInTime_;
        if (fadeWeight_ >= 1.0f) {
            fadeWeight_ = 1.0f;
            fade_ = Fade::None;
        }
    }
    const bool first = !started_;
    if (first) {
        started_ = true;
        events.emplace_back(EventType::Start, armature_, this);
    }
    if (!playing_) {
        return;
    }
    const double delta = static_cast<double>(dt) * timeScale_;
    if (!std::isfinite(delta)) {
        return;
    }
    if (delta < 0.0) {
        setCurrentTime(time_ + delta);
        return;
    }
    if (complete_) {
        return;
    }
    const int duration = data_->duration;
    if (duration <= 0 || totalTime_ <= 0.0f) {
        // A single pose: its frame-0 events, then done.
        fireEvents(0.0, 0.0, true, time_, events);
        complete_ = true;
        // Has to follow fireEvents, which leaves the count at 0 for a pose. An endless pose also
        // completes, counted as one play.
        currentPlayTimes_ = std::max(playTimes_, 1);
        events.emplace_back(EventType::Complete, armature_, this);
        return;
    }
    const double fromFrame = framePosition();
    const double startTime = time_;
    time_ += delta;
    double toFrame = framePosition();
    if (playTimes_ > 0) {
        const double endFrame = static_cast<double>(duration) * playTimes_;
        if (toFrame >= endFrame) {
            toFrame = endFrame;
            // Time beyond the last play is dropped, so the playhead rests exactly on the end.
            time_ = static_cast<double>(totalTime_) * playTimes_;
        }
    }
    fireEvents(fromFrame, toFrame, first, startTime, events);
}

double AnimationState::delayTo(double frame, double startTime) const {
    if (timeScale_ <= 0.0f || data_->duration <= 0) {
        return 0.0;
    }
    const double time = frame / data_->duration * totalTime_;
    // Dividing by the speed turns playhead seconds into update seconds: at time scale 2, a key
    // 0.25 s ahead is reached after 0.125 s. The floor at 0 absorbs the rounding of frame
    // positions.
    return std::max(0.0, (time - startTime) / timeScale_);
}

void AnimationState::fireEvents(double fromFrame, double toFrame, bool includeFirst, double startTime,
                                EventQueue& events) {
    const double duration = data_->duration;
    const long long lastPlay = duration > 0.0 ? playIndex(toFrame, duration) : 0;
    long long play = includeFirst || duration <= 0.0 ? 0 : playIndex(fromFrame, duration);
    // Landing exactly on the final end would otherwise open one play too many and fire its frame-0
    // events.
    long long last = playTimes_ > 0 ? std::min<long long>(lastPlay, playTimes_ - 1) : lastPlay;
    play = std::max(play, last - kMaxLoopsPerUpdate);
    for (; play <= last; ++play) {
        const double base = static_cast<double>(play) * duration;
        // Ranges are relative to each play. Going from frame 8 to 23 of a 10-frame loop gives
        // 8..10, -2..10 and -12..3; a negative start takes in the key at frame 0, as the -1 does
        // for the very first update.
        const double from = includeFirst && play == 0 ? -1.0 : fromFrame - base;
        const double to = std::min(toFrame - base, duration);
        const size_t first = events.size();
        for (const auto& timeline : data_->eventTimelines) {
            timeline->apply(*this, static_cast<float>(from), static_cast<float>(to), &events, 1.0f);
        }
        for (size_t i = first; i < events.size(); ++i) {
            // Events carry a frame within their play, so base makes it absolute. Starting at
            // `first` leaves events queued earlier untouched.
            events[i].setTime(delayTo(base + events[i].getFrame(), startTime));
        }
        const double end = base + duration;
        if (duration > 0.0 && end <= toFrame && end > fromFrame) {
            const bool lastPlayOfAll = playTimes_ > 0 && play + 1 >= playTimes_;
            if (lastPlayOfAll) {
                complete_ = true;
            }
            events.emplace_back(lastPlayOfAll ? EventType::Complete : EventType::LoopComplete, armature_, this);
            events.back().setTime(delayTo(end, startTime));
        }
    }
    // Counted from the position rather than in the loop, so plays skipped by the limit still
    // count.
    const double plays = duration > 0.0 ? std::floor(toFrame / duration) : 0.0;
    const double cap = playTimes_ > 0 ? playTimes_ : static_cast<double>(INT_MAX);
    currentPlayTimes_ = static_cast<int>(std::min(plays, cap));
}

void AnimationState::applyPose() {
    if (fade_ == Fade::Done || !data_) {
        return;
    }
    const float weight = weight_ * fadeWeight_;
    if (weight <= 0.0f) {
        return;
    }
    const double duration = data_->duration;
    double position = 0.0;
    if (duration > 0.0 && totalTime_ > 0.0f) {
        const double frames = framePosition();
        // A completed movement holds its last frame; the remainder would wrap 24 of 24 frames to 0
        // and show the first pose again.
        position = complete_ ? duration : frames - std::floor(frames / duration) * duration;
    }
    const float frame = static_cast<float>(position);
    for (const BoneTimeline& timeline : data_->boneTimelines) {
        timeline.apply(*this, frame, frame, nullptr, weight);
    }
    for (const SlotTimeline& timeline : data_->slotTimelines) {
        timeline.apply(*this, frame, frame, nullptr, weight);
    }
}

} // namespace skeleton
