#pragma once

#include "characters/TouchArmature.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "support/NeutralCharacter.h"

#include <string>
#include <vector>

namespace touch_armature_test {

/// A target for member-function callbacks: records the object each selector received.
class Receiver : public engine::Ref {
public:
    // Hands out an autoreleased object: a test that needs the receiver beyond the current
    // autorelease pool must hold its own reference.
    static Receiver* create() {
        auto* receiver = new Receiver();
        receiver->autorelease();
        return receiver;
    }
    // The handlers differ in the label they record, so one receiver can be bound to several
    // selectors and still show which fired and in what order.
    void onBegan(engine::Ref* sender) { record("began", sender); }
    void onAnimEnd(engine::Ref* sender) { record("animEnd", sender); }
    void onPlayEnd(engine::Ref* sender) { record("playEnd", sender); }
    // Both lists grow together, so calls[i] and senders[i] describe the same call.
    void record(const char* call, engine::Ref* sender) {
        calls.push_back(call);
        senders.push_back(sender);
    }

    std::vector<std::string> calls;
    // Plain pointers, kept to compare identity: they do not keep a sender alive, so do not
    // dereference one whose owner may have released it.
    std::vector<engine::Ref*> senders;
};

// A member of T becomes the engine's general selector type, which compiles when T derives from the
// class that type belongs to. The target passed along with the result must really be a T, because
// calling the selector on another object is undefined.
template <typename T> engine::SEL_CallFuncO selector(void (T::*member)(engine::Ref*)) {
    return static_cast<engine::SEL_CallFuncO>(member);
}

/// The smallest character: plays are recorded instead of animated; `complete` does what an implementation does
/// when a play completes (clears the suppression, runs its own callbacks, then the base's completion).
class TestCharacter : public testing_support::NeutralCharacter {
public:
    static TestCharacter* create() {
        auto* character = new TestCharacter();
        character->init();
        character->autorelease();
        return character;
    }
    // Has the base class as its return type, so its address fits a function pointer that yields a
    // TouchArmature*; the address of create() would not convert.
    static TouchArmature* make() { return create(); }

    using TouchArmature::animEndSel;
    using TouchArmature::armatureName;
    using TouchArmature::callbackRegistry;
    using TouchArmature::canClickRect;
    using TouchArmature::customEvenFunc;
    using TouchArmature::eventTarget;
    using TouchArmature::idleSuppressed;
    using TouchArmature::isBoundBoxTouch;
    using TouchArmature::loopMode;
    using TouchArmature::movementTypeInt;
    using TouchArmature::nameNow;
    using TouchArmature::nowIndexInt;
    using TouchArmature::npcIDString;
    using TouchArmature::playEndSel;
    using TouchArmature::playTarget;
    using TouchArmature::swallowTouches;
    using TouchArmature::tagValue;
    using TouchArmature::touchBeganSel;
    using TouchArmature::touchEnable;
    using TouchArmature::touchPriority;

    // The fields are written before any callback runs, so a handler already sees the finished
    // movement. If a handler starts another play, that play's values stay, while the later steps
    // here still report the finished movement from the arguments.
    void complete(bool looped, const std::string& movement) {
        idleSuppressed = false;
        movementNameNow = movement;
        // A looped pass is recorded as 2 and a play that ended as 1, so complete(true, "walk")
        // leaves 2.
        movementTypeInt = looped ? 2 : 1;
        // This is the target given to setTargetCallback(), not the one given to a play; playEndSel
        // and loopEndSel are not called directly in this method.
        callSelector(eventTarget.get(), animEndSel);
        startLuaTouchCallBack(LuaEventPlayCompleted, reportedSelf, nullptr);
        startLuaCallBack(LuaEventComplete, reportedSelf, movement);
        callBackFinishAndShowXianZhi(looped, movement);
    }

    // One entry for each recorded action, in call order. The sound follows the loop value without
    // a space: playByIndex(2, 1, "hit") gives "play 2 1hit", and without a sound the entry is
    // "play 2 1".
    std::vector<std::string> log;
    // Raised when the listener accepts a touch; a refused touch leaves it as it was.
    int touchesBegan = 0;

    // --- what the base asks of an implementation -------------------------------------------------------------
    bool changeArmature(const char* name, int index) override {
        // Asking again for the current name does nothing, logs nothing and returns false. The
        // shown flag makes the very first change count even if nameNow already equals the name.
        if (shown && nameNow == name) {
            return false;
        }
        shown = true;
        nameNow = name;
        log.push_back("change " + nameNow + " " + std::to_string(index));
        // Reached when the armature really changes; a refused repeat has returned before this.
        cancelShowXianZhiActionNextPlay();
        return true;
    }
    bool changeArmature(const char* name, const char* movement) override {
        // This overload has no check for a repeat: the same name twice is logged twice and returns
        // true both times.
        shown = true;
        nameNow = name;
        log.push_back("change " + nameNow + " " + movement);
        return true;
    }
    void playByIndex(int index, int loop, const char* sound, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override {
        // Runs while the fields still describe the previous play. The other index overloads all
        // end up in this one with null for what they lack, so a play without callbacks also drops
        // the target and selectors of the play before it.
        cancelShowXianZhiActionNextPlay();
        playTarget = target;
        playEndSel = endSel;
        loopEndSel = loopSel;
        loopMode = loop;
        // The movement name is left alone here, so after a play by index getCurrentMovementID()
        // still returns the name stored earlier.
        nowIndexInt = index;
        log.push_back("play " + std::to_string(index) + " " + std::to_string(loop) + (sound ? sound : ""));
    }
    void playByIndex(int index, int loop) override { playByIndex(index, loop, nullptr, nullptr, nullptr, nullptr); }
    void playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                     engine::SEL_CallFuncO loopSel) override {
        playByIndex(index, loop, nullptr, target, endSel, loopSel);
    }
    void playByIndex(int index, int loop, const char* sound) override {
        playByIndex(index, loop, sound, nullptr, nullptr, nullptr);
    }
    void playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                       engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) override {
        cancelShowXianZhiActionNextPlay();
        playTarget = target;
        playEndSel = endSel;
        loopEndSel = loopSel;
        loopMode = loop;
        // A play by name has no index, and -1 replaces the one a former playByIndex() left behind.
        nowIndexInt = -1;
        movementNameNow = movement;
        log.push_back(std::string("play ") + movement + " " + std::to_string(loop) + (sound ? sound : ""));
    }
    void playByMovName(const char* movement, int loop) override {
        playByMovName(movement, loop, nullptr, nullptr, nullptr, nullptr);
    }
    void playByMovName(const char* movement, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                       engine::SEL_CallFuncO loopSel) override {
        playByMovName(movement, loop, nullptr, target, endSel, loopSel);
    }
    void playByMovName(const char* movement, int loop, const char* sound) override {
        playByMovName(movement, loop, sound, nullptr, nullptr, nullptr);
    }
    void removeCallBack() override {
        // Clears the play's callbacks only; the touch selectors and eventTarget from
        // setTargetCallback() stay in force.
        playTarget.reset();
        playEndSel = nullptr;
        loopEndSel = nullptr;
        log.push_back("removeCallBack");
    }
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                           engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                           engine::SEL_CallFuncO click) override {
        // Replaces the target and all five selectors at once, so a null argument removes the
        // handler set before.
        eventTarget = target;
        touchBeganSel = began;
        touchMovedSel = moved;
        touchEndedSel = ended;
        animEndSel = animEnd;
        clickSel = click;
    }
    void registerWithTouchDispatcher() override {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        // The lambda holds a bare this, so the listener must not deliver touches after the
        // character is destroyed.
        listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
            // Stored before the checks, so touchKeep also points to a touch that is then refused.
            touchKeep = touch;
            if (!touchEnable || !containsTouchLocation(touch)) {
                // In a one-by-one listener, returning false gives the touch up: no later move or
                // end of it arrives here. The script event is sent for accepted touches alone.
                return false;
            }
            ++touchesBegan;
            startLuaTouchCallBack(LuaEventTouchBegan, reportedSelf, touch);
            return true;
        };
        addTouchListener(listener);
    }
    bool containsTouchLocation(engine::Touch* touch) override {
        // canClickRect is in the node's own coordinates, hence the conversion; moving the node
        // needs no change to the rectangle.
        return canClickRect.containsPoint(convertTouchToNodeSpace(touch));
    }
    engine::Rect getBoundingBox() const override { return engine::Rect(getPosition(), getContentSize()); }
    // The listener reads this field at each touch, so a change works from the next touch on
    // without registering again.
    void setTouchEnable(bool enable) override { touchEnable = enable; }
    // May be called before a listener exists; the flag is then just stored.
    void setSwallowTouches(bool swallow) override {
        swallowTouches = swallow;
        if (touchListener) {
            touchListener->setSwallowTouches(swallow);
        }
    }
    // Plays are recorded and do not run, so this is false even right after a play call.
    bool isAnimatePlaying() override { return false; }
    std::string getCurrentMovementID() override { return movementNameNow; }

private:
    bool shown = false;
};

} // namespace touch_armature_test
