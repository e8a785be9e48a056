#pragma once

// Shared set-up of the background-scene tests: the loading tests' process (1280×720 under interface type 4, where
// configured positions pass unchanged; the host's sound model ends a sound that cannot be decoded on the next
// frame), a package folder of the test's own, and NPC characters that record what they are asked to do.

#include "LoadingTestSupport.h"
#include "SpeechTestSupport.h"
#include "engine/script/ScriptEngine.h"
#include "scenes/BasicBgLayoutLayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bgscene_test {

/// A scripted character that also records its start and keeps its touch callbacks, so a test can touch it.
class NpcCharacter : public speech_test::ScriptedCharacter {
public:
    static NpcCharacter* create() {
        auto* character = new NpcCharacter();
        character->init();
        character->autorelease();
        made().push_back(character);
        return character;
    }
    /// Every character made since the last `forget` (not retained).
    static std::vector<NpcCharacter*>& made() {
        static std::vector<NpcCharacter*> list;
        return list;
    }

    void setRectAndBeginPlay(int index) override {
        log.push_back("begin " + std::to_string(index));
        nowIndexInt = index;
    }
    void setTargetCallback(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                           engine::SEL_CallFuncO ended, engine::SEL_CallFuncO animEnd,
                           engine::SEL_CallFuncO click) override {
        eventTarget = target;
        touchBeganSel = began;
        touchMovedSel = moved;
        touchEndedSel = ended;
        animEndSel = animEnd;
        clickSel = click;
    }
    void setTouchEnable(bool enable) override { touchEnable = enable; }
    /// Ends what the last play waits for, as a real armature would in time: its loop, or else the movement.
    void finishPlay() {
        if (loopEndSel) {
            endLoop();
        } else {
            endMovement();
        }
    }
    bool hasTouchTarget() const { return eventTarget && touchBeganSel && touchMovedSel && touchEndedSel; }
    /// Calls the stored touch callback of `phase` (0 began, 1 moved, 2 ended) as a touch would.
    void touch(int phase) {
        engine::SEL_CallFuncO selectors[] = {touchBeganSel, touchMovedSel, touchEndedSel};
        callSelector(eventTarget.get(), selectors[phase]);
    }
    ~NpcCharacter() override {
        auto& list = made();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == this) {
                list.erase(it);
                break;
            }
        }
    }
};

inline TouchArmature* makeNpc() {
    return NpcCharacter::create();
}

/// Receives the touch callbacks of the layer's native target.
class TouchReceiver : public engine::Ref {
public:
    static engine::RefPtr<TouchReceiver> make() {
        engine::RefPtr<TouchReceiver> receiver(new TouchReceiver());
        receiver->release();
        return receiver;
    }
    void began(engine::Ref* npc) { calls.push_back("began " + static_cast<TouchArmature*>(npc)->getNpcIDString()); }
    void moved(engine::Ref* npc) { calls.push_back("moved " + static_cast<TouchArmature*>(npc)->getNpcIDString()); }
    void ended(engine::Ref* npc) { calls.push_back("ended " + static_cast<TouchArmature*>(npc)->getNpcIDString()); }
    std::vector<std::string> calls;
};

class BgSceneFixture : public loadingtest::LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        startProcess(package());
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &makeNpc);
        static bool bound = false;
        if (!bound) {
            registerTouchArmatureScriptBindings();
            registerBasicBgLayoutLayerScriptBindings();
            bound = true;
        }
    }
    void TearDown() override {
        if (layer_) {
            layer_->removeFromParent();
            layer_.reset();
        }
        engine::ScriptEngine::destroyInstance();
        LoadingFixture::TearDown();
    }

    /// Writes the package file `rel`.
    void put(const std::string& rel, const std::string& text) { writeFile(package() + rel, text); }

    /// A layer of the scene file `rel` (written from `text` first unless it is empty), shown in the running scene.
    BasicBgLayoutLayer* show(const std::string& rel, const std::string& text = "") {
        if (!text.empty()) {
            put(rel, text);
        }
        layer_ = BasicBgLayoutLayer::create(rel, "scene/", "speech/", INTERFACE_TYPE_1280);
        director_->scene()->addChild(layer_.get());
        return layer_.get();
    }
    /// The NPC character of `name` in the shown layer (a test failure when there is none).
    NpcCharacter* npc(const std::string& name) {
        TouchArmature* character = layer_ ? layer_->getTouchArmature(name, true) : nullptr;
        EXPECT_NE(character, nullptr) << name;
        return static_cast<NpcCharacter*>(character);
    }
    /// Frame time in steps of 1/60 s.
    void wait(float seconds) {
        const int count = static_cast<int>(seconds * 60.0f + 0.5f);
        frames(count);
    }

    static engine::ScriptEngine* scripts() { return engine::ScriptEngine::getInstance(); }
    static bool run(const std::string& code) { return scripts()->executeString(code); }
    /// A Lua global read as text ("nil" when unset).
    static std::string global(const std::string& name) {
        lua_State* state = scripts()->getLuaState();
        lua_getglobal(state, name.c_str());
        const std::string text = luaL_tolstring(state, -1, nullptr);
        lua_pop(state, 2);
        return text;
    }

    engine::RefPtr<BasicBgLayoutLayer> layer_;
};

} // namespace bgscene_test
