#pragma once

#include "characters/ArmPlayVo.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

/// What a registry callback is told about a completion.
enum ArmCallBackType {
    ARM_CALLBACK_PLAY_END = 1, ///< a play finished
    ARM_CALLBACK_LOOP_END = 2, ///< a loop of a looping play finished
};

/// How `playAniSound` chooses the sound of a movement.
enum _SoundByAniPlayType {
    SOUND_BY_ARMATURE_INDEX = 0, ///< by the current armature and movement index
    SOUND_BY_MOVEMENT_NAME = 1,  ///< by the current movement name
    SOUND_REPLAY = 2,            ///< replay the sound already chosen
};

class TouchArmature;

/// The two implementations `TouchArmature::create` chooses between.
enum class TouchArmatureEngine {
    Skeletal, ///< `KWTouchArmature`, chosen on the new interface
    Facade,   ///< `TouchArmatureEx`, chosen otherwise and for armatures only the legacy module knows
};

/// Builds an empty character of one implementation: autoreleased, initialised, showing nothing yet.
using TouchArmatureMaker = TouchArmature* (*)();

/// The touchable, animated character every screen drives: an abstract scene-graph node over an animation engine.
///
/// The base owns the shared state, the callback registry, the script-handler callbacks, the idle follow-up and
/// state copying; the implementations own the armature, playing, touches and sounds.
///
/// Loop convention of every play call: a negative loop plays the movement as authored, 0 once, 1 loops it with
/// loop callbacks; any other positive value repeats it without the looping bookkeeping of 1.
///
/// Callbacks come in three forms: (target, member function) pairs with the target retained while stored
/// (released when replaced and when the character leaves the scene); function objects in a registry keyed by an
/// opaque pointer; script-handler ids executed through the Lua engine (owned by the character once passed). Every
/// callback receives `reportedSelf` (the character itself, or the facade that holds it).
///
/// Lifecycle: entering the scene calls `registerWithTouchDispatcher`; leaving it removes the touch listener,
/// releases `eventTarget` and `playTarget` and empties the registry. Destruction unregisters the three script
/// handlers. Engine thread only; callbacks run synchronously from touch dispatch, animation events or the
/// scheduler, and may start other plays or remove the character.
class TouchArmature : public engine::Node {
public:
    /// Receives custom frame events: (reportedSelf, event text).
    using CustomEvenFunc = std::function<void(TouchArmature*, const std::string&)>;
    /// Receives completions: (reportedSelf, play end or loop end, movement name).
    using ArmatureEventFunc = std::function<void(TouchArmature*, ArmCallBackType, const std::string&)>;

    /// Event numbers sent to script handlers.
    static constexpr int LuaEventPlayEnd = 0;  ///< callback handler: the frame after a non-looping play ended
    static constexpr int LuaEventLoopEnd = 1;  ///< callback handler: a loop finished
    static constexpr int LuaEventComplete = 2; ///< callback handler: any completion
    static constexpr int LuaEventCustom = 0;   ///< custom-event handler, with the event text
    static constexpr int LuaEventTouchBegan = 4;
    static constexpr int LuaEventTouchMoved = 5;
    static constexpr int LuaEventTouchEnded = 6;
    static constexpr int LuaEventPlayCompleted = 7; ///< touch handler, no touch argument
    /// `touchPriority` meaning "order by the scene graph".
    static constexpr int SceneGraphPriority = -1000;

    ~TouchArmature() override;

    // --- factories --------------------------------------------------------------------------------------------
    /// Autoreleased characters of the implementation the interface type chooses (new interface: skeletal, else
    /// the facade; a name that only the legacy module's data knows takes the facade on either), showing armature `name`
    /// (`changeArmature`) with `armatureName` = `nameNow` = name, `tagValue` = tag and `npcIDString` = npcId, or name
    /// when npcId is empty. Null, with one log line, while no implementation of the chosen kind is installed.
    static TouchArmature* create(const std::string& name, int tag);
    static TouchArmature* create(const std::string& name, int tag, int index);
    static TouchArmature* create(const std::string& name, const char* movement, int tag);
    static TouchArmature* create(const std::string& name, int tag, const std::string& npcId);
    static TouchArmature* create(const std::string& name, int tag, const std::string& npcId, int index);

    /// Installs the maker of one implementation (null uninstalls). Implementations install theirs when loaded.
    static void installImplementation(TouchArmatureEngine engine, TouchArmatureMaker maker);

    // --- virtual interface, in slot order ---------------------------------------------------------------------
    /// Measures the clickable rectangle (index ≠ 0: from a temporary copy of `armatureName` at movement 0; 0: from
    /// the current armature) into `canClickRect` and the content size, shows `nameNow` at movement `index` and
    /// plays it looping.
    virtual void setRectAndBeginPlay(int index) = 0;
    /// The same measuring without playing.
    virtual void setRectAndContent(int index) = 0;
    /// Shows armature `name` started at movement `index`; false (and nothing changes) when it is already shown.
    virtual bool changeArmature(const char* name, int index) = 0;
    /// The same, started at the movement named `movement` (the first one when there is none).
    virtual bool changeArmature(const char* name, const char* movement) = 0;
    /// Plays movements 0, 1 and 2 of `name` once each, `sound` with the first, `selector` on `target` (retained
    /// while queued) after the third.
    virtual void play3Range(const char* name, std::string sound, engine::Ref* target,
                            engine::SEL_CallFuncO selector) = 0;
    /// Plays a queued request; takes ownership of it and its chain.
    virtual void playByVo(std::unique_ptr<ArmPlayVo> vo) = 0;
    virtual void playByIndex(int index, int loop) = 0;
    virtual void playByIndex(int index, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                             engine::SEL_CallFuncO loopSel) = 0;
    virtual void playByIndex(int index, int loop, const char* sound) = 0;
    /// The full form: `target` is retained as `playTarget`; the others pass an empty sound and no callbacks.
    virtual void playByIndex(int index, int loop, const char* sound, engine::Ref* target, engine::SEL_CallFuncO endSel,
                             engine::SEL_CallFuncO loopSel) = 0;
    virtual void playByMovName(const char* movement, int loop) = 0;
    virtual void playByMovName(const char* movement, int loop, engine::Ref* target, engine::SEL_CallFuncO endSel,
                               engine::SEL_CallFuncO loopSel) = 0;
    virtual void playByMovName(const char* movement, int loop, const char* sound) = 0;
    virtual void playByMovName(const char* movement, int loop, const char* sound, engine::Ref* target,
                               engine::SEL_CallFuncO endSel, engine::SEL_CallFuncO loopSel) = 0;
    /// Pauses this armature and those nested in it, and its sound.
    virtual void pauseAnimation() = 0;
    /// Pauses only this armature, and its sound.
    virtual void pauseAnimationNotChild() = 0;
    /// Resumes and replays the current sound.
    virtual void resumeAnimation() = 0;
    /// While dragging, the character follows the finger.
    virtual void startDrag() = 0;
    virtual void stopDrag() = 0;
    virtual void stopAnimation(bool keepState) = 0;
    virtual bool isAnimatePlaying() = 0;
    /// The touch test: the live bounding box when `isBoundBoxTouch`, else `canClickRect`.
    virtual bool containsTouchLocation(engine::Touch* touch) = 0;
    /// Creates the one-by-one touch listener and registers it with `addTouchListener`. Called on entering.
    virtual void registerWithTouchDispatcher() = 0;
    /// Moves the live listener to a fixed priority (`touchPriority` stays).
    virtual void setHandlePriority(int priority) = 0;
    virtual void playAniSound(const char* sound, _SoundByAniPlayType type) = 0;
    /// Drops `playTarget` and the per-play selectors.
    virtual void removeCallBack() = 0;
    /// 0 without an armature.
    virtual int getMovementCount() = 0;
    /// "" without an armature.
    virtual std::string getCurrentMovementID() = 0;
    virtual void ChangeOneSkin(const std::string& slot, const std::string& image) = 0;
    virtual void ChangeOneSkinByNode(const std::string& slot, engine::Node* node) = 0;
    virtual void changeOneSkinToArmature(const std::string& slot, const std::string& file,
                                         const std::string& armature) = 0;
    virtual void changeOneSkinToArmature(const std::string& slot, const std::string& file, const std::string& armature,
                                         const std::string& movement) = 0;
    virtual void addOneAnimationAsNewBone(const std::string& bone, const std::string& file, const std::string& armature,
                                          const std::string& movement, int loop) = 0;
    /// Time scale; 1.0 without an armature.
    virtual void changeAnimationSpeed(float speed) = 0;
    virtual float getAnimationSpeed() = 0;
    /// Start a movement without touching callbacks or sound.
    virtual void playByIndexOnlyArmature(int index, int loop) = 0;
    virtual void playByNameOnlyArmature(const std::string& movement, int loop) = 0;
    /// Jumps the current movement to `frame` (60 frames per second).
    virtual void gotoPlayCurMovementFrame(int frame) = 0;
    /// Length of `movement` in frames at 60 per second, rounded up.
    virtual int getOneAnimationDuration(const std::string& movement) = 0;
    /// `mode`: the particle position type on the skeletal engine, the bone's z-order on the legacy one.
    virtual void addParticleSystemAsNewBone(const std::string& bone, const std::string& file, int mode,
                                            const std::string& parentBone) = 0;
    virtual void removeNewBoneByName(const std::string& bone) = 0;
    /// True for the skeletal runtime.
    virtual bool isNewArmatureEngine() = 0;
    /// Colour multiplier and offset of the bone's display.
    virtual void updateBoneDisplayColor(const std::string& bone, const engine::Color4B& multiplier,
                                        const engine::Color4B& offset) = 0;
    /// Offsets (alpha, red, green, blue) and multipliers (alpha, red, green, blue; 0-255).
    virtual void updateBoneDisplayRGBA(const std::string& bone, int alphaOffset, int redOffset, int greenOffset,
                                       int blueOffset, float alpha, float red, float green, float blue) = 0;
    virtual void setAnimationFadeIn(bool fadeIn) = 0;
    virtual bool getAnimationFadeIn() = 0;
    virtual void ChangeArmatureData(const std::string& data, bool flag) = 0;
    virtual void reloadAnimationShow() = 0;
    virtual void setAnimPlayback(bool reverse) = 0;
    virtual bool getAnimIsPlayback() = 0;
    /// Replaces the registry entry of `key` by `func`; a null key is ignored.
    virtual void addArmatureEventFunc(ArmatureEventFunc func, void* key);
    /// Removes the registry entry of `key`; a null key is ignored.
    virtual void removeArmatureEventFuncByTarget(void* key);
    /// The idle follow-up of the next non-looping completion: movement `index` (-1: none) of `armature` ("": the
    /// current one), looping.
    virtual void setXianZhiActionNextPlay(int index, const std::string& armature);
    /// Cancels the follow-up, also for the completion running now. Every play start calls it.
    virtual void cancelShowXianZhiActionNextPlay();
    virtual CustomEvenFunc getCustomEvenFunc() const;
    virtual void setCustomEvenFunc(CustomEvenFunc func);
    virtual bool getIsBoundBoxTouch() const;
    virtual void setIsBoundBoxTouch(bool boundBox);
    /// In the character's own coordinates (points).
    virtual engine::Rect& getCanClickRect();
    virtual void setCanClickRect(const engine::Rect& rect);
    virtual void setCanClickRect(float x, float y, float width, float height);
    /// Retains `target` (releasing the previous one) and stores the five selectors, called with reportedSelf.
    virtual void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                                   engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                                   engine::SEL_CallFuncO click) = 0;
    virtual void setTouchEnable(bool enable) = 0;
    /// The armature's box in the parent's coordinates (points).
    engine::Rect getBoundingBox() const override = 0;
    virtual void getBoundingBoxValue(float& x, float& y, float& width, float& height);
    /// Also applied to the live listener.
    virtual void setSwallowTouches(bool swallow) = 0;
    /// The engine object shown; null without one.
    virtual engine::Node* getArmature() = 0;
    virtual std::string getNameNow();
    virtual std::string getNpcIDString();
    virtual int getNowIndexInt();
    /// 1: the last play finished, 2: it looped.
    virtual int getMovementTypeInt();
    /// The touch of the latest touch event (retained), or null.
    virtual engine::Touch* getTouchKeep();
    virtual bool getTouchEnable();
    virtual bool getSwallowTouches();
    /// The caller's data: stored and returned unchanged, never owned.
    virtual void setDataPtrKeep(void* data);
    virtual void* getDataPtrKeep();

    // --- script handlers --------------------------------------------------------------------------------------
    /// Drops the per-play callbacks (`removeCallBack`) and makes `handler` the callback handler (events 0, 1, 2).
    void setLuaCallBack(int handler);
    void removeLuaCallBack();
    /// The custom-event handler (event 0 with the event text).
    void setCustomEventLuaCallBack(int handler);
    void removeCustomEventLuaCallBack();
    /// The touch handler (events 4, 5, 6 with the touch; 7 without).
    void setLuaTouchCallBack(int handler);
    void removeLuaTouchCallBack();
    /// The handlers in force: the character's own, else those of `reportedSelf`, so that a facade's handlers
    /// serve the character inside it (whose engine runs the plays) and survive an engine switch.
    int getLuaCallBack() const { return handlerOwner(&TouchArmature::scriptCallbackHandler).scriptCallbackHandler; }
    int getCustomEventLuaCallBack() const {
        return handlerOwner(&TouchArmature::scriptCustomHandler).scriptCustomHandler;
    }
    int getLuaTouchCallBack() const { return handlerOwner(&TouchArmature::scriptTouchHandler).scriptTouchHandler; }

    /// Calls the callback handler, when set, with (event, character as "TouchArmature", text).
    void startLuaCallBack(int event, TouchArmature* character, const std::string& text);
    /// Calls the custom-event handler, when set, with (event, character as "TouchArmature", text).
    void startCustomLuaCallBack(int event, TouchArmature* character, const std::string& text);
    /// Calls the touch handler, when set, with (event, character as "TouchArmature"[, touch as "cc.Touch"]).
    void startLuaTouchCallBack(int event, TouchArmature* character, engine::Touch* touch);

    // --- completion and idle follow-up ------------------------------------------------------------------------
    /// With `index` ≥ 0: `changeArmature` (armature, index) when `armature` is not empty, then
    /// `playByIndex` (index, 1).
    void showNextPlayXianZhiAction(int index, const std::string& armature);
    /// The end of every completion, after the implementation's own callbacks (which clear `idleSuppressed`
    /// first): calls every registry entry in key order with (reportedSelf, 2 when looped else 1, movement), then,
    /// for a play that did not loop and was not followed by a new play meanwhile, the idle follow-up set before the
    /// callbacks ran. Safe when a callback changes the registry or removes the character.
    void callBackFinishAndShowXianZhi(bool looped, const std::string& movement);

    /// Copies the shown state, touch settings, targets (retained) and selectors of `other` into this character;
    /// with `withCallbacks` also `tagValue`, `touchPriority`, the registry and `customEvenFunc`.
    void copyFromOtherTouchArm(TouchArmature* other, bool withCallbacks);

    // --- identity and touch listener --------------------------------------------------------------------------
    /// What every `create` sets after showing the armature: `armatureName` = `nameNow` = name, `tagValue` = tag,
    /// `npcIDString` = npcId, or name when npcId is empty.
    virtual void setCreatedIdentity(const std::string& name, int tag, const std::string& npcId);
    /// The character passed to every callback (not retained; a facade sets itself on its inner character).
    void setReportedSelf(TouchArmature* character) { reportedSelf = character ? character : this; }
    TouchArmature* getReportedSelf() const { return reportedSelf; }
    int getTagValue() const { return tagValue; }
    const std::string& getArmatureName() const { return armatureName; }
    int getTouchPriority() const { return touchPriority; }
    void setTouchPriority(int priority) { touchPriority = priority; }
    /// The registered touch listener, or null outside the scene.
    engine::EventListenerTouchOneByOne* getTouchListener() const { return touchListener.get(); }
    /// Entries of the callback registry.
    size_t getArmatureEventFuncCount() const { return callbackRegistry.size(); }

    void onEnter() override;
    void onExit() override;

protected:
    TouchArmature() = default;

    /// The maker an implementation installs: its empty character.
    template <typename Character> static TouchArmature* makeAs() { return Character::create(); }
    /// The shared part of every named `create`: shows `name` on `character` started at movement `index` (or, in
    /// the second form, at the movement named `movement`), then gives it the identity of `setCreatedIdentity`.
    /// Passes a null character through.
    template <typename Character>
    static Character* showCreated(Character* character, const std::string& name, int tag, const std::string& npcId,
                                  int index) {
        if (character) {
            character->changeArmature(name.c_str(), index);
            character->setCreatedIdentity(name, tag, npcId);
        }
        return character;
    }
    template <typename Character>
    static Character* showCreated(Character* character, const std::string& name, const char* movement, int tag) {
        if (character) {
            character->changeArmature(name.c_str(), movement ? movement : "");
            character->setCreatedIdentity(name, tag, std::string());
        }
        return character;
    }

    /// Registers `listener` with this node's event dispatcher (swallowing as `swallowTouches`; scene-graph order
    /// when `touchPriority` is SceneGraphPriority, else that fixed priority) in place of any previous one.
    void addTouchListener(engine::EventListenerTouchOneByOne* listener);
    void removeTouchListener();
    /// Calls `selector` on `target` with `reportedSelf`; skipped when either is missing.
    void callSelector(engine::Ref* target, engine::SEL_CallFuncO selector);

    CustomEvenFunc customEvenFunc;
    bool isBoundBoxTouch = false;
    engine::SEL_CallFuncO touchBeganSel = nullptr;
    engine::SEL_CallFuncO touchMovedSel = nullptr;
    engine::SEL_CallFuncO touchEndedSel = nullptr;
    engine::SEL_CallFuncO animEndSel = nullptr;
    engine::SEL_CallFuncO clickSel = nullptr;
    engine::RefPtr<engine::Ref> eventTarget;
    int tagValue = 0;
    std::string armatureName;
    int touchPriority = SceneGraphPriority;
    int loopMode = 0;
    engine::SEL_CallFuncO playEndSel = nullptr;
    engine::SEL_CallFuncO loopEndSel = nullptr;
    engine::RefPtr<engine::Ref> playTarget;
    bool touchEnable = true;
    bool swallowTouches = true;
    engine::Rect canClickRect;
    TouchArmature* reportedSelf = this;
    std::string npcIDString;
    std::string nameNow;
    void* dataPtrKeep = nullptr;
    int nowIndexInt = 0;
    int movementTypeInt = 0;
    engine::RefPtr<engine::Touch> touchKeep;
    std::string movementNameNow;
    std::map<const void*, ArmatureEventFunc> callbackRegistry;
    bool idleSuppressed = false;
    int idleNextIndex = -1;
    std::string idleNextArmature;
    int scriptCustomHandler = 0;
    int scriptCallbackHandler = 0;
    int scriptTouchHandler = 0;
    bool clickPossible = true;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener;

private:
    /// An empty character of the implementation the interface type chooses; null, with one log line naming
    /// `name`, while none is installed.
    static TouchArmature* makeChosen(const std::string& name);
    /// The character whose handler of that kind is in force: this one when it has one (or reports itself), else
    /// `reportedSelf`.
    const TouchArmature& handlerOwner(int TouchArmature::*handler) const {
        return this->*handler != 0 || reportedSelf == this ? *this : *reportedSelf;
    }
    TouchArmature& handlerOwner(int TouchArmature::*handler) {
        return this->*handler != 0 || reportedSelf == this ? *this : *reportedSelf;
    }
    /// Unregisters `handler` from the script engine unless it is 0 or `keep`.
    static void unregisterHandler(int handler, int keep = 0);
    static void callHandler(int handler, int event, TouchArmature* character, const std::string& text);
};

/// Offers `TouchArmature` to content scripts as the class "TouchArmature" (derived from "cc.Node"): the script
/// handlers `setLuaCallBack`, `removeLuaCallBack`, `setCustomEventLuaCallBack`, `removeCustomEventLuaCallBack`,
/// `setLuaTouchCallBack` and `removeLuaTouchCallBack` (handler ids from `cc.registerHandler`, owned by the
/// character once passed), and `playByIndex (index, loop)`, `playByMovName (movement, loop)`,
/// `setXianZhiActionNextPlay (index[, armature])`, `cancelShowXianZhiActionNextPlay`, `stopAnimation (keep)`,
/// `isAnimatePlaying`, `setTouchEnable`, `getTouchEnable`, `getNpcIDString`, `getNameNow`, `getNowIndexInt`,
/// `getMovementTypeInt`, `getCurrentMovementID`. Adds a module to every script engine from now on; call once at
/// start-up (engine thread).
void registerTouchArmatureScriptBindings();
