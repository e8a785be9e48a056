/*
 * Holds the part of a character that does not depend on the animation runtime: choosing and
 * building an implementation, reporting finished plays, and owning script handlers and the touch
 * listener. Implementations register a maker, and the create overloads pick one by interface
 * setting and loaded data, then hand the result to showCreated. A completion walks the callback
 * registry and then may start the stored idle follow-up. Reports carry reportedSelf, which can be
 * another object than this one. Entering the scene registers for touches. Leaving it drops the
 * listener, the targets and the registry, while script handlers last until they are removed or the
 * character is destroyed.
 */
#include "characters/TouchArmature.h"

#include "armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/script/ScriptEngine.h"
#include "resources/ArmatureDataDeal.h"
#include "resources/DBCCFactoryAsync.h"

#include <utility>
#include <vector>

namespace {

constexpr const char* ScriptType = "TouchArmature";
constexpr const char* TouchScriptType = "cc.Touch";

// The table is a function-local static, so it is ready on the first call even when an
// implementation installs itself from a static initializer that runs before this file's own.
// Engine values other than Skeletal share slot 1.
TouchArmatureMaker& makerFor(TouchArmatureEngine engine) {
    static TouchArmatureMaker makers[2] = {nullptr, nullptr};
    return makers[engine == TouchArmatureEngine::Skeletal ? 0 : 1];
}

// True only when the legacy manager has the name and the factory does not. A name known to both,
// or to neither, gives false and so does not force the facade.
bool onlyLegacyKnows(const std::string& name) {
    return armature::ArmatureDataManager::getInstance()->getAnimationData(name) != nullptr &&
           DBCCFactoryAsync::getInstance()->getArmatureData(name) == nullptr;
}

} // namespace

TouchArmature::~TouchArmature() {
    // A fixed-priority listener is not bound to this node, so the node's own teardown would not find it.
    removeTouchListener();
    // The members are released directly here, and ids already cleared to 0 are skipped.
    unregisterHandler(scriptCallbackHandler);
    unregisterHandler(scriptCustomHandler);
    unregisterHandler(scriptTouchHandler);
}

// --- factories ----------------------------------------------------------------------------------------------------

void TouchArmature::installImplementation(TouchArmatureEngine engine, TouchArmatureMaker maker) {
    // A later install for the same engine replaces the earlier maker; characters already made are
    // unaffected.
    makerFor(engine) = maker;
}

TouchArmature* TouchArmature::makeChosen(const std::string& name) {
    // Start-up fixes the new interface for the whole process, so a name only the legacy module knows takes the
    // facade here; otherwise the legacy armatures a module's lists load could never be shown.
    const bool isNew = ArmatureDataDeal::getIsNewInterface() && !onlyLegacyKnows(name);
    const char* kind = isNew ? "KWTouchArmature" : "TouchArmatureEx";
    // With the new interface on, a name loaded only in the legacy manager gives isNew false and
    // takes the Facade maker; with it off, the facade is chosen whatever is loaded.
    TouchArmatureMaker maker = makerFor(isNew ? TouchArmatureEngine::Skeletal : TouchArmatureEngine::Facade);
    TouchArmature* character = maker ? maker() : nullptr;
    if (!character) {
        engine::logWarning("[characters] cannot create %s: no %s implementation is installed", name.c_str(), kind);
    }
    return character;
}

// An empty npcId falls back to the armature name: ("boy", 5, "") stores "boy" as npcIDString,
// while ("boy", 5, "n7") stores "n7". armatureName and nameNow start out equal.
void TouchArmature::setCreatedIdentity(const std::string& name, int tag, const std::string& npcId) {
    npcIDString = npcId.empty() ? name : npcId;
    armatureName = name;
    nameNow = name;
    tagValue = tag;
}

TouchArmature* TouchArmature::create(const std::string& name, int tag) {
    return create(name, tag, std::string(), 0);
}

TouchArmature* TouchArmature::create(const std::string& name, int tag, int index) {
    return create(name, tag, std::string(), index);
}

TouchArmature* TouchArmature::create(const std::string& name, const char* movement, int tag) {
    return showCreated(makeChosen(name), name, movement, tag);
}

TouchArmature* TouchArmature::create(const std::string& name, int tag, const std::string& npcId) {
    return create(name, tag, npcId, 0);
}

// The overloads that take a tag and an optional index or npcId all end here, with index 0 and an
// empty npcId as defaults. The one that takes a movement name goes to showCreated directly.
TouchArmature* TouchArmature::create(const std::string& name, int tag, const std::string& npcId, int index) {
    return showCreated(makeChosen(name), name, tag, npcId, index);
}

// --- registry, idle follow-up and plain state ---------------------------------------------------------------------

void TouchArmature::addArmatureEventFunc(ArmatureEventFunc func, void* key) {
    // The key is the only handle for removing an entry, so a null key is ignored. Adding under a
    // key already present replaces its callable.
    if (key) {
        callbackRegistry[key] = std::move(func);
    }
}

void TouchArmature::removeArmatureEventFuncByTarget(void* key) {
    if (key) {
        callbackRegistry.erase(key);
    }
}

// Stores the request only; idleSuppressed keeps its value, and callBackFinishAndShowXianZhi tests
// that flag before it uses the request.
void TouchArmature::setXianZhiActionNextPlay(int index, const std::string& armature) {
    idleNextIndex = index;
    idleNextArmature = armature;
}

void TouchArmature::cancelShowXianZhiActionNextPlay() {
    idleSuppressed = true;
    idleNextIndex = -1;
    idleNextArmature.clear();
}

TouchArmature::CustomEvenFunc TouchArmature::getCustomEvenFunc() const {
    return customEvenFunc;
}

void TouchArmature::setCustomEvenFunc(CustomEvenFunc func) {
    customEvenFunc = std::move(func);
}

bool TouchArmature::getIsBoundBoxTouch() const {
    return isBoundBoxTouch;
}

void TouchArmature::setIsBoundBoxTouch(bool boundBox) {
    isBoundBoxTouch = boundBox;
}

// Returns the member itself, so a caller can change the rectangle in place without going through
// setCanClickRect.
engine::Rect& TouchArmature::getCanClickRect() {
    return canClickRect;
}

void TouchArmature::setCanClickRect(const engine::Rect& rect) {
    canClickRect = rect;
}

void TouchArmature::setCanClickRect(float x, float y, float width, float height) {
    setCanClickRect(engine::Rect(x, y, width, height));
}

void TouchArmature::getBoundingBoxValue(float& x, float& y, float& width, float& height) {
    engine::Rect box = getBoundingBox();
    x = box.origin.x;
    y = box.origin.y;
    width = box.size.width;
    height = box.size.height;
}

std::string TouchArmature::getNameNow() {
    return nameNow;
}

std::string TouchArmature::getNpcIDString() {
    return npcIDString;
}

int TouchArmature::getNowIndexInt() {
    return nowIndexInt;
}

int TouchArmature::getMovementTypeInt() {
    return movementTypeInt;
}

engine::Touch* TouchArmature::getTouchKeep() {
    return touchKeep.get();
}

bool TouchArmature::getTouchEnable() {
    return touchEnable;
}

bool TouchArmature::getSwallowTouches() {
    return swallowTouches;
}

void TouchArmature::setDataPtrKeep(void* data) {
    dataPtrKeep = data;
}

void* TouchArmature::getDataPtrKeep() {
    return dataPtrKeep;
}

// A negative index means no follow-up. The armature is switched first because the index counts
// movements of the new one: (2, "npc") calls changeArmature("npc", 2), then playByIndex(2, 1). An
// empty name keeps the current armature.
void TouchArmature::showNextPlayXianZhiAction(int index, const std::string& armature) {
    if (index < 0) {
        return;
    }
    if (!armature.empty()) {
        changeArmature(armature.c_str(), index);
    }
    playByIndex(index, 1);
}

void TouchArmature::callBackFinishAndShowXianZhi(bool looped, const std::string& movement) {
    // A callback may remove this character (or the facade reporting it) from the scene; both stay alive until the
    // frame ends instead of being freed under our feet.
    TouchArmature* self = reportedSelf;
    // reportedSelf is read once into self, so the retains here and the autoreleases at the end
    // reach the same objects even if a callback changes the member.
    retain();
    if (self != this) {
        self->retain();
    }
    // The request is copied before the callbacks run, so one set by a callback waits for a later
    // completion. idleSuppressed is read after them, so a callback that cancels still stops this
    // follow-up.
    const int nextIndex = idleNextIndex;
    const std::string nextArmature = idleNextArmature;
    const std::string movementName = movement; // may alias a member a callback changes
    const ArmCallBackType type = looped ? ARM_CALLBACK_LOOP_END : ARM_CALLBACK_PLAY_END;

    // Callbacks may add, replace or remove entries: walk the keys present now, skip the ones removed meanwhile and
    // call the callable an entry holds when its turn comes.
    std::vector<const void*> keys;
    keys.reserve(callbackRegistry.size());
    for (const auto& entry : callbackRegistry) {
        keys.push_back(entry.first);
    }
    // An entry added under a new key during the walk is not in the list and first hears the next
    // completion.
    for (const void* key : keys) {
        auto found = callbackRegistry.find(key);
        if (found == callbackRegistry.end() || !found->second) {
            continue;
        }
        ArmatureEventFunc func = found->second; // the entry may be replaced while it runs
        func(self, type, movementName);
    }

    // Only a finished play leads to the idle follow-up; a loop end reports and leaves the movement
    // running.
    if (!looped && !idleSuppressed) {
        showNextPlayXianZhiAction(nextIndex, nextArmature);
    }
    if (self != this) {
        self->autorelease();
    }
    autorelease();
}

// Script handler ids are not copied: each character unregisters its own on destruction, so a
// shared id would be released twice. The idle request, dataPtrKeep and the touch listener also
// stay as they are. A listener already registered here is not updated; addTouchListener reads the
// copied swallowTouches and touchPriority when it next runs.
void TouchArmature::copyFromOtherTouchArm(TouchArmature* other, bool withCallbacks) {
    if (!other || other == this) {
        return;
    }
    npcIDString = other->npcIDString;
    armatureName = other->armatureName;
    nameNow = other->nameNow;
    nowIndexInt = other->nowIndexInt;
    touchBeganSel = other->touchBeganSel;
    touchMovedSel = other->touchMovedSel;
    touchEndedSel = other->touchEndedSel;
    animEndSel = other->animEndSel;
    clickSel = other->clickSel;
    eventTarget = other->eventTarget;
    movementTypeInt = other->movementTypeInt;
    canClickRect = other->canClickRect;
    isBoundBoxTouch = other->isBoundBoxTouch;
    touchEnable = other->touchEnable;
    swallowTouches = other->swallowTouches;
    loopMode = other->loopMode;
    playTarget = other->playTarget;
    playEndSel = other->playEndSel;
    loopEndSel = other->loopEndSel;
    // Without this flag the tag, priority, registry and custom function of this character survive.
    // With it the registry is replaced, not merged, so entries held only here are lost.
    if (withCallbacks) {
        tagValue = other->tagValue;
        touchPriority = other->touchPriority;
        callbackRegistry = other->callbackRegistry;
        customEvenFunc = other->customEvenFunc;
    }
}

// --- script handlers ----------------------------------------------------------------------------------------------

void TouchArmature::unregisterHandler(int handler, int keep) {
    // Zero means no handler. keep is the id about to be installed: setting 12 over 12 must not
    // unregister the function that is still wanted, while setting 15 over 12 releases 12.
    if (handler == 0 || handler == keep) {
        return;
    }
    if (engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance()) {
        scripts->removeScriptHandler(handler);
    }
}

void TouchArmature::setLuaCallBack(int handler) {
    removeCallBack();
    // Replacing a handler without unregistering it would keep its function alive in the script engine for good.
    unregisterHandler(scriptCallbackHandler, handler);
    scriptCallbackHandler = handler;
}

// The id is zeroed in the object handlerOwner returns before it is unregistered, so a second
// removal or that object's destructor finds 0 and does nothing.
void TouchArmature::removeLuaCallBack() {
    unregisterHandler(std::exchange(handlerOwner(&TouchArmature::scriptCallbackHandler).scriptCallbackHandler, 0));
}

void TouchArmature::setCustomEventLuaCallBack(int handler) {
    unregisterHandler(scriptCustomHandler, handler);
    scriptCustomHandler = handler;
}

void TouchArmature::removeCustomEventLuaCallBack() {
    unregisterHandler(std::exchange(handlerOwner(&TouchArmature::scriptCustomHandler).scriptCustomHandler, 0));
}

void TouchArmature::setLuaTouchCallBack(int handler) {
    unregisterHandler(scriptTouchHandler, handler);
    scriptTouchHandler = handler;
}

void TouchArmature::removeLuaTouchCallBack() {
    unregisterHandler(std::exchange(handlerOwner(&TouchArmature::scriptTouchHandler).scriptTouchHandler, 0));
}

// Passes event, character and text in that order. The count given to executeFunctionByHandler must
// match the number of pushes, and the stack is cleaned before and after so values from one call do
// not leak into the next.
void TouchArmature::callHandler(int handler, int event, TouchArmature* character, const std::string& text) {
    engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance();
    if (!scripts) {
        engine::logWarning("[characters] script handler %d has no script engine; event %d dropped", handler, event);
        return;
    }
    scripts->clean();
    scripts->pushInt(event);
    scripts->pushObject(character, ScriptType);
    scripts->pushString(text);
    scripts->executeFunctionByHandler(handler, 3);
    scripts->clean();
}

void TouchArmature::startLuaCallBack(int event, TouchArmature* character, const std::string& text) {
    if (const int handler = getLuaCallBack(); handler != 0) {
        callHandler(handler, event, character, text);
    }
}

void TouchArmature::startCustomLuaCallBack(int event, TouchArmature* character, const std::string& text) {
    if (const int handler = getCustomEventLuaCallBack(); handler != 0) {
        callHandler(handler, event, character, text);
    }
}

void TouchArmature::startLuaTouchCallBack(int event, TouchArmature* character, engine::Touch* touch) {
    // This local hides the member of the same name, so the rest of the function uses the id the
    // getter returned.
    const int scriptTouchHandler = getLuaTouchCallBack();
    if (scriptTouchHandler == 0) {
        return;
    }
    engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance();
    if (!scripts) {
        engine::logWarning("[characters] script handler %d has no script engine; touch event %d dropped",
                           scriptTouchHandler, event);
        return;
    }
    scripts->clean();
    scripts->pushInt(event);
    scripts->pushObject(character, ScriptType);
    // The touch is optional: the script function gets two arguments without one and three with it.
    int count = 2;
    if (touch) {
        scripts->pushObject(touch, TouchScriptType);
        ++count;
    }
    scripts->executeFunctionByHandler(scriptTouchHandler, count);
    scripts->clean();
}

// Does nothing unless both target and selector are set, so clearing the target in onExit is enough
// to silence a selector that is still stored.
void TouchArmature::callSelector(engine::Ref* target, engine::SEL_CallFuncO selector) {
    if (target && selector) {
        (target->*selector)(reportedSelf);
    }
}

// --- scene lifecycle ----------------------------------------------------------------------------------------------

void TouchArmature::addTouchListener(engine::EventListenerTouchOneByOne* listener) {
    // The old listener goes first, so a character holds at most one; passing null therefore just
    // removes it.
    removeTouchListener();
    if (!listener) {
        return;
    }
    listener->setSwallowTouches(swallowTouches);
    // SceneGraphPriority is a marker value rather than a real priority: it ties the listener to
    // this node's place in the scene, while other values register it with a fixed priority.
    if (touchPriority == SceneGraphPriority) {
        eventDispatcher_->addEventListenerWithSceneGraphPriority(listener, this);
    } else {
        eventDispatcher_->addEventListenerWithFixedPriority(listener, touchPriority);
    }
    // Kept only if the dispatcher accepted it, so removeTouchListener later removes just what was
    // registered.
    if (listener->isRegistered()) {
        touchListener = listener;
    }
}

void TouchArmature::removeTouchListener() {
    if (touchListener) {
        eventDispatcher_->removeEventListener(touchListener.get());
        touchListener.reset();
    }
}

void TouchArmature::onEnter() {
    // Read before Node::onEnter, which sets the running state; afterwards it would be true every
    // time. A repeated onEnter on a running node thus does not register again.
    const bool entering = !isRunning();
    Node::onEnter();
    if (entering) {
        registerWithTouchDispatcher();
    }
}

void TouchArmature::onExit() {
    // Tested before Node::onExit, which clears the running state, so the cleanup runs once per
    // stay in the scene.
    if (isRunning()) {
        removeTouchListener();
        // Targets are often the layer holding this character: letting go here breaks that cycle.
        eventTarget.reset();
        playTarget.reset();
        // Callbacks do not survive leaving the scene: after a re-entry they must be added again,
        // whereas script handlers are still in place.
        callbackRegistry.clear();
    }
    Node::onExit();
}
