/*
 * Builds a scene layer from a text file: one head line for background, music and particles, then
 * one line per NPC. Reading comes first and converts configured positions and scales for the
 * current screen; only a fully read scene goes on to place background, NPCs, particles and music.
 * The NPC list then serves lookups by name, type or index, beside a separate map of special
 * characters. Touches on characters, and the creation of NPCs controlled from outside, are passed
 * on to a native callback, a script handler or both. Leaving the stage empties the children and
 * the NPC list.
 */
#include "scenes/BasicBgLayoutLayer.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/script/ScriptEngine.h"
#include "engine/sprites/Sprite.h"
#include "scenes/CfgParseHelper.h"
#include "scenes/ConfigDiagnostics.h"
#include "scenes/SoundUtil.h"
#include "scenes/Speak.h"
#include "util/TextHelpers.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// The background's report code for the diagnostics hook.
constexpr int kMissingBackgroundKind = 6;
// Automatic stacking orders leave room between NPCs for what content scripts put in between.
constexpr int kAutoZStep = 5;

// Reads the leading number and stops at the first character that does not fit: "1.5x" gives 1.5,
// and text without a number gives 0.
float readDecimal(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

// Configured numbers can be anything; an integer member takes the nearest value it can hold.
int toIntClamped(float value) {
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // INT_MAX becomes 2147483648 as a float, one more than a 32-bit int can hold, so equality has
    // to be caught here as well.
    if (value >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<float>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

std::string orEmpty(const std::string& value) {
    return value == "null" ? std::string() : value;
}

/// "[name]" gives name; anything else gives empty text.
std::string bracketName(const std::string& text) {
    // "[]" also gives empty text, so the position code treats it as a plain number and reads 0.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        return text.substr(1, text.size() - 2);
    }
    return std::string();
}

ArmatureDataDeal* deal() {
    return ArmatureDataDeal::sharedDataDeal();
}

void removeHandler(int handler) {
    if (handler == 0) {
        return;
    }
    if (engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance()) {
        scripts->removeScriptHandler(handler);
    }
}

} // namespace

BasicBgLayoutLayer* BasicBgLayoutLayer::create(const std::string& scenePath, const std::string& folder,
                                               const std::string& speech, USE_INTERFACE_TYPE type) {
    auto* layer = new BasicBgLayoutLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    // Must be set before the scene is read, because the coordinate and scale conversions in
    // `parseSceneText` take the interface type.
    layer->interfaceType = type;
    layer->speechRoot = speech;
    if (!scenePath.empty()) {
        // A scene that cannot be read still yields a layer, just without content; the caller gets
        // null only when `init` fails.
        layer->setBackGround(scenePath, folder);
    }
    return layer;
}

BasicBgLayoutLayer::~BasicBgLayoutLayer() {
    removeHandler(touchScriptHandler);
    removeHandler(outsideScriptHandler);
    removeHandler(refreshScriptHandler);
    specialArmatures.clear();
}

bool BasicBgLayoutLayer::init() {
    return engine::Layer::init();
}

void BasicBgLayoutLayer::onExit() {
    // Drops the retained touch target first, so the three callbacks have no object left to be
    // called on. Special characters and script handlers are left for the destructor.
    touchTarget.reset();
    clearSpeak();
    stopAllActions();
    removeAllChildren();
    npcList.clear();
    engine::Layer::onExit();
}

// --- scene file --------------------------------------------------------------------------------------------------

bool BasicBgLayoutLayer::parseSceneText(const std::string& text, const std::string& source, BgSceneFile& out) const {
    // After a failure `out.npcs` can still hold the NPCs read before the bad line, so callers must
    // go by the return value.
    out.npcs.clear();
    const std::vector<std::string> lines = CfgParseHelper::splitLines(text);
    if (lines.empty()) {
        engine::logWarning("[bgscene] %s: missing or empty scene file; nothing is built", source.c_str());
        return false;
    }
    ArmatureDataDeal* profile = deal();
    // Head line, in order: background, music, particles and an optional extra position, as in
    // "room.png|theme|snow,100,200,1|null".
    const std::vector<std::string> head = splitComponents(lines[0], "|", true);
    if (head.size() < 3) {
        engine::logWarning("[bgscene] %s line 0: needs background, music and particle fields; nothing is built",
                           source.c_str());
        return false;
    }
    out.bgName = orEmpty(head[0]);
    int xOffset = 0;
    if (__toInt(head[1]) == 1) {
        // The shift is a whole number, cut toward zero: a span difference of 43.5 gives 43. It is
        // added to x positions only.
        xOffset = static_cast<int>(ArmatureDataDeal::getMaxNodeSpanX() - profile->getNodeSpanX());
    }
    out.bgMusic = orEmpty(head[1]);
    out.particleName.clear();
    if (head[2] != "null") {
        const std::vector<std::string> particle = splitComponents(head[2], ",", true);
        if (particle.size() < 4) {
            engine::logWarning("[bgscene] %s line 0: the particle field needs name,x,y,scale; nothing is built",
                               source.c_str());
            return false;
        }
        out.particleName = particle[0];
        out.particleX = profile->transConfigPosX(readDecimal(particle[1]), interfaceType) + xOffset;
        out.particleY = profile->transConfigGl_Y(readDecimal(particle[2]), interfaceType);
        out.particleScale = profile->transConfigScale(readDecimal(particle[3]), interfaceType);
    }
    out.extraPosSet = false;
    if (head.size() > 3 && head[3] != "null") {
        const std::vector<std::string> extra = splitComponents(head[3], ",", true);
        // Unlike the particle field, a short extra field is not an error: `extraPosSet` stays
        // false and reading goes on.
        if (extra.size() >= 3) {
            out.extraPosSet = true;
            // The converted x is cut to a whole number before the shift is added, and the sum is
            // clamped afterwards, so a huge configured value cannot overflow an int.
            out.extraPosX = toIntClamped(
                std::trunc(profile->transConfigPosX(static_cast<float>(__toInt(extra[0])), interfaceType)) +
                static_cast<float>(xOffset));
            out.extraPosY =
                toIntClamped(profile->transConfigGl_Y(static_cast<float>(__toInt(extra[1])), interfaceType));
            out.extraScale = profile->transConfigScale(readDecimal(extra[2]), interfaceType);
        }
    }

    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitComponents(lines[i], "|", true);
        // Fields 0 to 4 are name, type, position, scale and info, and can be indexed freely after
        // this test; later fields are optional and need their own size check.
        if (fields.size() <= 4 || fields[0].empty()) {
            engine::logWarning("[bgscene] %s line %zu: an NPC needs at least five fields; nothing is built",
                               source.c_str(), i);
            return false;
        }
        const std::vector<std::string> position = splitComponents(fields[2], ",", true);
        if (position.size() < 2) {
            engine::logWarning("[bgscene] %s line %zu: the position needs x,y; nothing is built", source.c_str(), i);
            return false;
        }
        _bgNpcStuct npc;
        if (fields[4] != "null") {
            const std::vector<std::string> info = splitComponents(fields[4], ",", true);
            if (info.size() < 2) {
                engine::logWarning("[bgscene] %s line %zu: the info field needs two elements; nothing is built",
                                   source.c_str(), i);
                return false;
            }
            npc.infoA = info[0];
            npc.infoB = info[1];
        }
        const std::string& name = fields[0];
        npc.armName = name;
        npc.type = __toInt(fields[1]);
        npc.xOffset = xOffset;
        const std::string xName = bracketName(position[0]);
        const std::string yName = bracketName(position[1]);
        // "[name]" takes that coordinate from a character the layer already holds, each axis on
        // its own. NPCs read in this pass are still in `out.npcs` and are not searched; an unknown
        // name gives 0.
        const TouchArmature* xFrom = xName.empty() ? nullptr : findCharacter(xName);
        const TouchArmature* yFrom = yName.empty() ? nullptr : findCharacter(yName);
        npc.x = !xName.empty() ? (xFrom ? xFrom->getPositionX() : 0.0f)
                               : profile->transConfigPosX(readDecimal(position[0]), interfaceType) + xOffset;
        npc.y = !yName.empty() ? (yFrom ? yFrom->getPositionY() : 0.0f)
                               : profile->transConfigGl_Y(readDecimal(position[1]), interfaceType);
        npc.scale = profile->transConfigScale(readDecimal(fields[3]), interfaceType);
        // Short pairs read as "null": the defaults stay.
        if (fields.size() > 5 && fields[5] != "null") {
            const std::vector<std::string> indices = splitComponents(fields[5], ",", true);
            if (indices.size() >= 2) {
                npc.idleIndex = __toInt(indices[0]);
                npc.touchIndex = __toInt(indices[1]);
            }
        }
        if (fields.size() > 6 && fields[6] != "null") {
            const std::vector<std::string> faces = splitComponents(fields[6], ",", true);
            if (faces.size() >= 2) {
                // `placeNpc` only compares the two values and mirrors the character when they
                // differ.
                npc.faceA = __toInt(faces[0]);
                npc.faceB = __toInt(faces[1]);
            }
        }
        if (fields.size() > 7) {
            npc.npcId = orEmpty(fields[7]);
        }
        if (fields.size() > 8 && fields[8] != "null") {
            npc.zOrder = __toInt(fields[8]);
        }
        if (fields.size() > 9) {
            npc.outsideControlled = __toInt(fields[9]) == 1;
        }
        // A profile entry for the name outranks the file: its armature replaces the name, and its
        // one index replaces both the idle and the touch index read above.
        if (const std::optional<_ArmatureAndIdx> entry = profile->doGetArmatureStruct(name)) {
            npc.armName = entry->armatureName;
            npc.idleIndex = entry->index;
            npc.touchIndex = entry->index;
        }
        // Without an id, the name as written in the file becomes the key, even when the profile
        // has swapped the armature name.
        if (npc.npcId.empty()) {
            npc.npcId = name;
        }
        const std::string key = npc.npcId;
        // Entries keep file order, which decides the automatic stacking. A repeated id is not
        // rejected; `npcByKey` then returns the first one.
        out.npcs.emplace_back(key, std::move(npc));
    }
    return true;
}

bool BasicBgLayoutLayer::readConfigFromPath(const std::string& scenePath, BgNpcList& npcs, std::string& name,
                                            bool /*flag*/) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A path that does not resolve is passed on as empty text, so `parseSceneText` handles it in
    // the same way as an empty file.
    const std::string text =
        files->fullPathForFilename(scenePath).empty() ? std::string() : files->getStringFromFile(scenePath);
    BgSceneFile scene;
    const bool ok = parseSceneText(text, scenePath, scene);
    // Moved out even after a failure, so `npcs` may be half filled; `name` and the layer's own
    // scene values change only on success.
    npcs = std::move(scene.npcs);
    if (!ok) {
        return false;
    }
    name = scene.bgName;
    takeSceneValues(scene);
    return true;
}

void BasicBgLayoutLayer::takeSceneValues(const BgSceneFile& scene) {
    bgMusic = scene.bgMusic;
    particleName = scene.particleName;
    particleX = scene.particleX;
    particleY = scene.particleY;
    particleScale = scene.particleScale;
    extraPosSet = scene.extraPosSet;
    extraPosX = scene.extraPosX;
    extraPosY = scene.extraPosY;
    extraScale = scene.extraScale;
}

void BasicBgLayoutLayer::setBackGround(const std::string& scenePath, const std::string& folder) {
    // Set before anything else, since the background, particle and music paths are built from it
    // by plain joining; the folder therefore has to end in a separator.
    sceneFolder = folder;
    BgNpcList npcs;
    std::string name;
    // A file that fails leaves no half-read NPCs behind.
    if (!readConfigFromPath(scenePath, npcs, name, false)) {
        return;
    }
    bgPath = name;
    if (!name.empty()) {
        addBackground(chooseBackgroundPath(name), name);
    }
    // Stored before placing, so that a controller called from `placeNpc` can already look up the
    // scene's NPCs, though those further down the list have no character yet.
    npcList = std::move(npcs);
    // By index: an outside controller may change the list while it is told of its NPC.
    for (size_t i = 0; i < npcList.size(); ++i) {
        placeNpc(npcList[i].second, static_cast<int>(i) * kAutoZStep, true);
    }
    if (!particleName.empty()) {
        addParticles();
    }
    // From here on `bgMusic` holds the resolved path instead of the name from the file. An empty
    // result stops the background music.
    bgMusic = resolveMusic();
    if (!bgMusic.empty()) {
        SoundUtil::getInstance()->playBackgroundMusic(bgMusic, true, false);
    } else {
        SoundUtil::getInstance()->stopBackgroundMusic(false);
    }
}

std::string BasicBgLayoutLayer::chooseBackgroundPath(const std::string& name) const {
    ArmatureDataDeal* profile = deal();
    const std::string plain = sceneFolder + name;
    const std::string wide = sceneFolder + "os5-" + name;
    if (ArmatureDataDeal::getIsNewInterface()) {
        // The wide cut is taken only when it is the only one present; with neither file, the plain
        // path is returned.
        return profile->isFileExistExt(plain) || !profile->isFileExistExt(wide) ? plain : wide;
    }
    // Tall phones have their own cut of most pictures; others fall back to it only when the plain one is absent.
    if (profile->getIphone5Span() == 44) {
        return profile->isFileExistExt(wide) ? wide : plain;
    }
    return profile->isFileExistExt(plain) || !profile->isFileExistExt(wide) ? plain : wide;
}

void BasicBgLayoutLayer::addBackground(const std::string& path, const std::string& name) {
    engine::Sprite* picture = engine::Sprite::create(path);
    JudgeAndNoticeWords(picture->getTexture(), path, -1, name, kMissingBackgroundKind);
    picture->setScale(deal()->getBgNodeScale(picture));
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    picture->setPosition(win.width / 2.0f, win.height / 2.0f);
    picture->setName(path);
    addChild(picture);
    // A scene's background is shown once; the sprite keeps its texture, the cache need not.
    if (engine::Texture2D* texture = picture->getTexture()) {
        engine::Director::getInstance()->getTextureCache()->removeTexture(texture);
    }
    bgPath = path;
}

void BasicBgLayoutLayer::placeNpc(_bgNpcStuct& npc, int autoZ, bool create) {
    // A second owner for the length of this call, so the character survives an outside controller
    // that changes the list.
    engine::RefPtr<TouchArmature> character = npc.armature;
    if (create) {
        // Built under `npcId`, the same text as its key in the list, which lets
        // `npcSpeakNormalEnd` get from the character back to its entry.
        character = TouchArmature::create(npc.armName, npc.type, npc.npcId, npc.idleIndex);
        if (!character) {
            return; // logged by the factory; the entry stays without a character
        }
        npc.armature = character;
    } else {
        if (!character) {
            return;
        }
        character->changeArmature(npc.armName.c_str(), npc.idleIndex);
    }
    character->setScale(npc.scale);
    character->setVisible(true);
    character->setPosition(npc.x, npc.y);
    // A negative touch index registers no touch callbacks in this call; the index then takes the
    // value of the idle one.
    if (npc.touchIndex < 0) {
        npc.touchIndex = npc.idleIndex;
    } else {
        character->setTargetCallback(this, static_cast<engine::SEL_CallFuncO>(&BasicBgLayoutLayer::ArmatrueTouchBegan),
                                     static_cast<engine::SEL_CallFuncO>(&BasicBgLayoutLayer::ArmatrueTouchMove),
                                     static_cast<engine::SEL_CallFuncO>(&BasicBgLayoutLayer::ArmatrueTouchEnd), nullptr,
                                     nullptr);
    }
    character->setRectAndBeginPlay(npc.idleIndex);
    // Has to follow `setScale`, which would wipe the sign again. Faces "1,2" with scale 0.5 give
    // -0.5 across, while "1,1" gives 0.5.
    character->setScaleX(npc.scale * (npc.faceA != npc.faceB ? -1.0f : 1.0f));
    // Configured orders count from 1: 7 stays 7, while 0 or a negative value takes the automatic
    // order.
    const int z = npc.zOrder >= 1 ? npc.zOrder : autoZ;
    if (!npc.outsideControlled) {
        if (character->getParent() == this) {
            character->setLocalZOrder(z);
        } else if (!character->getParent()) {
            addChild(character.get(), z);
        }
        return;
    }
    // An outside-controlled character is not added to this layer; giving it a parent is left to
    // the controller.
    character->setLocalZOrder(z);
    // Handed over once: a merge that switches its armature does not hand it over again.
    if (create) {
        // The controller may change the list, which can leave `npc` dangling, so nothing after
        // this call may use it.
        callOutside(BG_LY_NPC_CREATED, BG_LY_NPC_CREATED, character.get(), std::string());
    }
}

void BasicBgLayoutLayer::addParticles() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string file = sceneFolder + particleName + ".plist";
    if (!files->isFileExist(file)) {
        file = deal()->doGetPELimgPath() + particleName + ".plist";
    }
    engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create(file);
    particles->setScale(particleScale);
    particles->setPosition(particleX, particleY);
    // The particles' own node above every NPC's automatic order.
    engine::Node* holder = engine::Node::create();
    holder->addChild(particles);
    // With three NPCs the automatic orders are 0, 5 and 10, and the particles get 20. An NPC with
    // a configured order above that still ends up in front.
    addChild(holder, (getNpcListCount() + 1) * kAutoZStep);
}

std::string BasicBgLayoutLayer::resolveMusic() const {
    if (bgMusic.empty()) {
        return std::string();
    }
    return deal()->getStoryBgMusicPath(bgMusic, sceneFolder + "sounds/");
}

// --- NPCs and special characters ---------------------------------------------------------------------------------

const TouchArmature* BasicBgLayoutLayer::findCharacter(const std::string& name) const {
    // List keys are compared with the translated id, whereas the special characters below are
    // searched by the name as given.
    const std::string wanted = deal()->doGetV50AnimationRealID(name);
    for (const auto& [key, npc] : npcList) {
        if (key == wanted && npc.armature) {
            return npc.armature.get();
        }
    }
    auto special = specialArmatures.find(name);
    return special == specialArmatures.end() ? nullptr : special->second.get();
}

_bgNpcStuct* BasicBgLayoutLayer::dogetNPCbyName(const std::string& name) {
    // The result points into `npcList`, so it must not be kept across a change of the list. An
    // entry is returned even when its character could not be created.
    const std::string wanted = deal()->doGetV50AnimationRealID(name);
    for (auto& entry : npcList) {
        if (entry.first == wanted) {
            return &entry.second;
        }
    }
    return nullptr;
}

_bgNpcStuct* BasicBgLayoutLayer::dogetNPCbyType(int type) {
    for (auto& entry : npcList) {
        if (entry.second.type == type) {
            return &entry.second;
        }
    }
    return nullptr;
}

_bgNpcStuct* BasicBgLayoutLayer::getNpcInfoByIndex(int index) {
    if (index < 0 || index >= getNpcListCount()) {
        return nullptr;
    }
    return &npcList[static_cast<size_t>(index)].second;
}

_bgNpcStuct* BasicBgLayoutLayer::npcByKey(const std::string& key) {
    for (auto& entry : npcList) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

TouchArmature* BasicBgLayoutLayer::getTouchArmature(const std::string& name, bool alsoSpecial) {
    if (_bgNpcStuct* npc = dogetNPCbyName(name); npc && npc->armature) {
        return npc->armature.get();
    }
    return alsoSpecial ? getSpeicalToucharmture(name) : nullptr;
}

void BasicBgLayoutLayer::setNpcTouchEnable(const std::string& name, bool enable) {
    if (_bgNpcStuct* npc = dogetNPCbyName(name); npc && npc->armature) {
        npc->armature->setTouchEnable(enable);
    }
}

void BasicBgLayoutLayer::setNpcVisible(const std::string& name, bool visible) {
    if (_bgNpcStuct* npc = dogetNPCbyName(name); npc && npc->armature) {
        npc->armature->setVisible(visible);
        // Touch follows visibility: showing an NPC also turns touch back on, even if
        // `setNpcTouchEnable` had switched it off.
        npc->armature->setTouchEnable(visible);
    }
}

void BasicBgLayoutLayer::setAllTouchEnable(bool enable) {
    for (auto& entry : npcList) {
        if (entry.second.armature) {
            entry.second.armature->setTouchEnable(enable);
        }
    }
}

void BasicBgLayoutLayer::setSpeicalToucharmture(const std::string& name, TouchArmature* character) {
    // A null character is ignored and does not clear the name; `removeSpecialToucharmture` does
    // that. A name already in use gets the new character.
    if (name.empty() || !character) {
        return;
    }
    specialArmatures[name] = character;
}

TouchArmature* BasicBgLayoutLayer::getSpeicalToucharmture(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    auto found = specialArmatures.find(name);
    return found == specialArmatures.end() ? nullptr : found->second.get();
}

void BasicBgLayoutLayer::removeSpecialToucharmture(const std::string& name) {
    specialArmatures.erase(name);
}

void BasicBgLayoutLayer::removeAllSpecialToucharmture() {
    specialArmatures.clear();
}

void BasicBgLayoutLayer::setSpecialAudio(const std::string& key, const std::string& cfgPath) {
    if (!key.empty()) {
        specialAudio[key] = cfgPath;
    }
}

// --- callbacks ---------------------------------------------------------------------------------------------------

void BasicBgLayoutLayer::SetTagetAndCall(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                                         engine::SEL_CallFuncO ended) {
    // One target serves all three phases and is retained until it is replaced or the layer exits;
    // a null function leaves its phase unreported to the target.
    touchTarget = target;
    touchBeganFn = began;
    touchMovedFn = moved;
    touchEndedFn = ended;
}

void BasicBgLayoutLayer::SetTargetAndCallLua(int handler) {
    // Setting the handler already in use must not remove it, or the layer would keep a dead id.
    if (handler != touchScriptHandler) {
        removeHandler(touchScriptHandler);
    }
    touchScriptHandler = handler;
}

void BasicBgLayoutLayer::setOutsideControlCallBack(OutsideControlFunc control) {
    outsideControl = std::move(control);
}

void BasicBgLayoutLayer::setOutsideControlCallBackLua(int handler) {
    if (handler != outsideScriptHandler) {
        removeHandler(outsideScriptHandler);
    }
    outsideScriptHandler = handler;
}

void BasicBgLayoutLayer::callOutside(bgLyCbType nativeKind, int scriptKind, TouchArmature* character,
                                     const std::string& text) {
    engine::RefPtr<BasicBgLayoutLayer> self(this); // a controller may drop the layer's last owner
    engine::RefPtr<TouchArmature> held(character);
    if (outsideControl) {
        OutsideControlFunc control = outsideControl; // may be replaced while it runs
        control(nativeKind, character, text);
    }
    // Read after the native callback has run, so a handler it sets or clears already counts here.
    if (outsideScriptHandler != 0) {
        if (engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance()) {
            scripts->callHandler(outsideScriptHandler, scriptKind, engine::ScriptObject{character, "TouchArmature"},
                                 text);
        }
    }
}

void BasicBgLayoutLayer::routeTouch(engine::Ref* object, engine::SEL_CallFuncO BasicBgLayoutLayer::*member,
                                    const char* event) {
    engine::RefPtr<BasicBgLayoutLayer> self(this);
    engine::RefPtr<engine::Ref> npc(object);
    engine::RefPtr<engine::Ref> target = touchTarget;
    // `member` selects one of the three stored functions, so with `touchBeganFn` this reads the
    // began callback. Function and target are copied before the call, which may replace both.
    const engine::SEL_CallFuncO function = this->*member;
    if (target && function) {
        (target.get()->*function)(object);
    }
    if (touchScriptHandler != 0) {
        if (engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance()) {
            scripts->callHandler(touchScriptHandler, event, engine::ScriptObject{object, "TouchArmature"});
        }
    }
}

void BasicBgLayoutLayer::ArmatrueTouchBegan(engine::Ref* object) {
    routeTouch(object, &BasicBgLayoutLayer::touchBeganFn, "touchBegan");
}

void BasicBgLayoutLayer::ArmatrueTouchMove(engine::Ref* object) {
    routeTouch(object, &BasicBgLayoutLayer::touchMovedFn, "touchMove");
}

void BasicBgLayoutLayer::ArmatrueTouchEnd(engine::Ref* object) {
    routeTouch(object, &BasicBgLayoutLayer::touchEndedFn, "touchEnd");
}

// --- speech ------------------------------------------------------------------------------------------------------

void BasicBgLayoutLayer::clearSpeak() {
    if (speak) {
        // The member is emptied before cancelling, so code run by `cancelMyAction` that calls back
        // into the layer finds no speech, while `old` keeps the object alive.
        engine::RefPtr<Speak> old = std::move(speak);
        old->cancelMyAction();
    }
}

void BasicBgLayoutLayer::npcSpeakNormalEnd(engine::Ref* object) {
    auto* character = dynamic_cast<TouchArmature*>(object);
    if (!character) {
        return;
    }
    // The character's id is matched against the list key exactly, without the translation
    // `dogetNPCbyName` does. An NPC no longer in the list is left as it is; otherwise it goes back
    // to its idle index.
    _bgNpcStuct* npc = npcByKey(character->getNpcIDString());
    if (npc && npc->armature) {
        npc->armature->playByIndex(npc->idleIndex, 1);
    }
}

void BasicBgLayoutLayer::ensureSpeak() {
    // Created on first need and reused until `clearSpeak` drops it.
    if (!speak) {
        speak = Speak::create();
    }
}
