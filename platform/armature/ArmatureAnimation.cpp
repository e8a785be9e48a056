/*
 * Keeps the clock of an armature's current movement and turns its passing into events. A play
 * resets the clock and flags and has the armature assign its tracks; from then on `advance` moves
 * the frame and merely records a start or an end as pending. `dispatchEvents` hands the recorded
 * events to the receiver later, so the pose can be brought up to date between the two. Pausing,
 * stopping and completing are separate flags, and time moves only while `playing_` is set and
 * `paused_` is not.
 */
#include "armature/ArmatureAnimation.h"

#include "armature/Armature.h"

#include <algorithm>
#include <cmath>

namespace armature {

// The index outlives the movement's end, so a completed movement still counts as current; null
// means nothing was played yet or there is no such entry.
const MovementData* ArmatureAnimation::current() const {
    if (!animation_ || movement_ < 0 || static_cast<size_t>(movement_) >= animation_->movements.size()) {
        return nullptr;
    }
    return &animation_->movements[static_cast<size_t>(movement_)];
}

bool ArmatureAnimation::play(const std::string& name, int durationTo, int loop) {
    return animation_ && playWithIndex(animation_->findMovement(name), durationTo, loop);
}

bool ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    if (!animation_ || index < 0 || static_cast<size_t>(index) >= animation_->movements.size()) {
        return false;
    }
    const MovementData& movement = animation_->movements[static_cast<size_t>(index)];
    movement_ = index;
    frame_ = 0.0;
    playing_ = true;
    paused_ = false;
    complete_ = false;
    looping_ = loop < 0 ? movement.loop : loop > 0;
    const int blend = durationTo < 0 ? movement.durationTo : durationTo;
    transitionFrames_ = blend;
    transitionLeft_ = blend;
    // The end of a movement this play replaces was never seen by anyone: it is not reported.
    endPending_ = false;
    startPending_ = true;
    startMovement_ = index;
    // Comes after the clock and the transition are reset, because the armature poses the first
    // frame from them.
    armature_->startMovement(movement, blend > 0);
    return true;
}

void ArmatureAnimation::gotoAndPlay(int frame) {
    const MovementData* movement = current();
    if (!movement) {
        return;
    }
    // Landing on `duration` itself is allowed: the movement then ends, or wraps, on the next step
    // that moves the time.
    frame_ = std::clamp(frame, 0, movement->duration);
    playing_ = true;
    paused_ = false;
    complete_ = false;
    transitionFrames_ = 0.0;
    transitionLeft_ = 0.0;
    // Posed here rather than on the next step, since a paused movement gets no further step to
    // show the new frame.
    armature_->poseNow();
}

void ArmatureAnimation::gotoAndPause(int frame) {
    gotoAndPlay(frame);
    // Set after the jump, which clears the pause.
    paused_ = current() != nullptr;
}

void ArmatureAnimation::pause() {
    paused_ = true;
}

void ArmatureAnimation::resume() {
    paused_ = false;
    // A completed movement is not restarted by this; it takes a new play or a jump.
    if (current() && !complete_) {
        playing_ = true;
    }
}

void ArmatureAnimation::stop() {
    playing_ = false;
}

void ArmatureAnimation::setSpeedScale(float scale) {
    // Negative scales become 0, which freezes the time; NaN and infinity fall back to normal speed
    // so they can't reach `frame_`.
    speedScale_ = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}

int ArmatureAnimation::getMovementCount() const {
    return animation_ ? static_cast<int>(animation_->movements.size()) : 0;
}

std::vector<std::string> ArmatureAnimation::getMovementNames() const {
    std::vector<std::string> names;
    if (animation_) {
        for (const MovementData& movement : animation_->movements) {
            names.push_back(movement.name);
        }
    }
    return names;
}

const MovementData* ArmatureAnimation::getMovementData(const std::string& name) const {
    const int index = animation_ ? animation_->findMovement(name) : -1;
    return index < 0 ? nullptr : &animation_->movements[static_cast<size_t>(index)];
}

std::string ArmatureAnimation::getCurrentMovementID() const {
    const MovementData* movement = current();
    return movement ? movement->name : std::string();
}

double ArmatureAnimation::transitionWeight() const {
    if (transitionFrames_ <= 0.0) {
        return 1.0;
    }
    // With a blend of 10 frames and 4 left this gives 1 − 4 / 10 = 0.6.
    return std::clamp(1.0 - transitionLeft_ / transitionFrames_, 0.0, 1.0);
}

bool ArmatureAnimation::advance(float dt, float frameRate) {
    const MovementData* movement = current();
    if (!movement || !playing_ || paused_) {
        return false;
    }
    const double step = static_cast<double>(dt) * frameRate * speedScale_ * movement->speed;
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0.0)) {
        return false;
    }
    frame_ += step;
    // The blend uses the same scaled step, so a speed scale of 2 also halves the time it takes.
    transitionLeft_ = std::max(0.0, transitionLeft_ - step);
    const double duration = movement->duration;
    if (frame_ >= duration) {
        endPending_ = true;
        endMovement_ = movement_;
        if (looping_) {
            // Keeps the overshoot so loops don't drift. One long step may cover several passes yet
            // reports one event: with duration 30, frame 93 becomes 3.
            frame_ = std::fmod(frame_, duration);
            endType_ = MovementEventType::LoopComplete;
        } else {
            frame_ = duration;
            playing_ = false;
            complete_ = true;
            endType_ = MovementEventType::Complete;
        }
    }
    return true;
}

void ArmatureAnimation::setMovementEventCallFunc(MovementEventCallback callback) {
    // The receiver running now must outlive its own call: it is parked until the dispatch ends.
    if (dispatching_ && !retiredSet_) {
        retired_ = std::move(callback_);
        retiredSet_ = true;
    }
    callback_ = std::move(callback);
}

void ArmatureAnimation::dispatchEvents() {
    if (!startPending_ && !endPending_) {
        return;
    }
    // Copied and cleared before any receiver runs, so a play made inside a callback leaves its own
    // start pending for the next dispatch. Clearing also happens without a receiver, so one set
    // later doesn't hear of old events.
    const bool start = startPending_;
    const int startMovement = startMovement_;
    const bool end = endPending_;
    const MovementEventType endType = endType_;
    const int endMovement = endMovement_;
    startPending_ = false;
    endPending_ = false;
    if (!callback_ || !animation_) {
        return;
    }
    // A receiver may remove the armature from the scene; it stays alive until the frame ends, since the caller
    // goes on with it after the dispatch.
    armature_->retain();
    armature_->autorelease();
    dispatching_ = true;
    const auto& movements = animation_->movements;
    if (start && callback_ && static_cast<size_t>(startMovement) < movements.size()) {
        callback_(armature_, MovementEventType::Start, movements[static_cast<size_t>(startMovement)].name);
    }
    // The receiver is tested again because the start callback may have removed it.
    if (end && callback_ && static_cast<size_t>(endMovement) < movements.size()) {
        callback_(armature_, endType, movements[static_cast<size_t>(endMovement)].name);
    }
    dispatching_ = false;
    if (retiredSet_) {
        retired_ = nullptr;
        retiredSet_ = false;
    }
}

} // namespace armature
