/*
 * Shows the welcome, the cloud or the mascot transition, chosen once in init from
 * KWLoadingModuleData. In the welcome, the end of the speech and the end of the greeting animation
 * both arrive at endOneWelcomePart, which clears firstPlaying. In the mascot transition,
 * playPELinAni and playPELoutAni store an action, and the matching end handler runs it. Where
 * nothing can play, the action runs or the flag drops at once, so that the loading does not wait.
 * Leaving the scene cancels the speech and drops both actions.
 */
#include "scenes/KWLoadingLayer.h"

#include "characters/KWTouchArmature.h"
#include "characters/TouchArmature.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/files/FileUtils.h"
#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/Speak.h"
#include "session/Utils.h"

namespace {

constexpr int kCloudZOrder = 999;
constexpr float kCloudScale = 0.56f;
constexpr float kVersionFontSize = 42.0f;

ArmatureDataDeal* deal() {
    return ArmatureDataDeal::sharedDataDeal();
}

engine::Vec2 windowCentre() {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    return engine::Vec2(win.width / 2.0f, win.height / 2.0f);
}

} // namespace

KWLoadingLayer* KWLoadingLayer::create() {
    auto* layer = new KWLoadingLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

KWLoadingLayer::~KWLoadingLayer() {
    // Null when the base init failed before the controller was created, or when onExit has already
    // released it.
    if (speak) {
        speak->cancelMyAction();
    }
}

bool KWLoadingLayer::init() {
    if (!BasicLayoutLayer::init()) {
        return false;
    }
    // Must come before the welcome starts, because playFirstEnterAnim uses it without a null test.
    speak = Speak::create();
    inIndex = 0;
    idleIndex = 1;
    outIndex = 2;
    firstCounter = 3;
    firstPlaying = false;
    const KWLoadingModuleData& data = KWLoadingModuleData::shared();
    // Copied once, so later changes to the shared data do not affect this layer. It is also set on
    // a first loading, where no cloud is created but playMascot still runs its actions at once.
    cloudMode = data.isCloudMode();
    if (data.isFirstLoading) {
        playFirstEnterAnim();
    } else {
        playNormalTran();
    }
    return true;
}

void KWLoadingLayer::onEnter() {
    BasicLayoutLayer::onEnter();
    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [](engine::EventKeyboard::KeyCode, engine::Event*) {};
    keys->onKeyReleased = [](engine::EventKeyboard::KeyCode code, engine::Event*) {
        deal()->DealWithGlobalKeyboardEvent(static_cast<int>(code));
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
}

void KWLoadingLayer::onExit() {
    getEventDispatcher()->removeEventListenersForTarget(this);
    // The greeting may still be speaking; its end must not reach a layer that is gone.
    if (speak) {
        speak->cancelMyAction();
    }
    speak.reset();
    // An end handler that runs after this finds a null action and only skips it.
    inCallback.reset();
    outCallback.reset();
    BasicLayoutLayer::onExit();
}

void KWLoadingLayer::playNormalTran() {
    if (cloudMode) {
        cloud = TouchArmature::create(kCloudArmature, 0, 1);
        if (!cloud) {
            return; // logged by the factory
        }
        cloud->setPosition(deal()->getNodeSpanX() + 160.0f, 284.0f);
        cloud->setScale(kCloudScale);
        addChild(cloud, kCloudZOrder);
        cloud->playByIndex(1, 1);
        // Leaves before the mascot layout and the transition sound; playMascot therefore tests
        // cloudMode before it looks for a mascot.
        return;
    }
    const std::string folder = deal()->doGetPELarmaturePath() + "aniloading/";
    // The animation data is loaded before the layout that places the mascot.
    deal()->loadArmatureDataByPathList(folder + "animation/", "aniloading");
    const std::string layout = folder + KWLoadingModuleData::shared().transitionLayoutName();
    setBackGround(layout, folder + "img/", true, false);
    if (armConfigs.empty()) {
        engine::logWarning("[loading] %s gave no mascot; the transition shows nothing", layout.c_str());
    }
    engine::SimpleAudioEngine::getInstance()->playEffect(kTransitionSound, false, 1.0f, 0.0f, 1.0f);
}

void KWLoadingLayer::playPELinAni(engine::CallFunc* action) {
    // Stored before playing, because onPELinAniEnd takes the action from this member. When
    // playMascot runs the action itself, it registers no end handler, so the action does not run
    // twice.
    inCallback = action;
    playMascot(inIndex, static_cast<engine::SEL_CallFuncO>(&KWLoadingLayer::onPELinAniEnd), action, "fly-in");
}

void KWLoadingLayer::playPELoutAni(engine::CallFunc* action) {
    outCallback = action;
    playMascot(outIndex, static_cast<engine::SEL_CallFuncO>(&KWLoadingLayer::onPELoutAniEnd), action, "fly-out");
}

void KWLoadingLayer::playMascot(int index, engine::SEL_CallFuncO end, engine::CallFunc* action, const char* what) {
    // The action may make the layer leave the scene, and onExit then releases the stored
    // reference. This one keeps the action alive until execute() returns.
    engine::RefPtr<engine::CallFunc> keep(action);
    if (cloudMode) {
        if (action) {
            action->execute();
        }
        return;
    }
    _ConFigstuct* mascot = dogetPelArmConfig();
    TouchArmature* character = mascot ? mascot->armature.get() : nullptr;
    // A mascot that cannot play would never report its end, and the loading would wait for it forever.
    if (!character || !character->getArmature() || character->getMovementCount() <= index) {
        engine::logWarning("[loading] no mascot can play the %s (movement %d); going on without it", what, index);
        if (action) {
            action->execute();
        }
        return;
    }
    const std::string sounds = deal()->doGetPELarmaturePath() + "aniloading/animation/sounds/";
    character->playByIndex(index, 0, sounds.c_str(), this, end, nullptr);
}

void KWLoadingLayer::onPELinAniEnd(engine::Ref* sender) {
    if (auto* character = dynamic_cast<TouchArmature*>(sender)) {
        // Idling starts before the action runs, since the action may take the layer out of the
        // scene. If the sender is not a TouchArmature, the idle is skipped but the action still
        // runs.
        character->playByIndex(idleIndex, 1);
    }
    // A local reference, for the same reason as in playMascot: onExit may reset inCallback while
    // the action is running.
    if (engine::RefPtr<engine::CallFunc> action = inCallback) {
        action->execute();
    }
}

void KWLoadingLayer::onPELoutAniEnd(engine::Ref*) {
    if (engine::RefPtr<engine::CallFunc> action = outCallback) {
        action->execute();
    }
}

void KWLoadingLayer::playFirstEnterAnim() {
    firstPlaying = true;
    // Comes before the greeting is created, since changeArmature below needs this data.
    deal()->loadArmatureDataByPathList(deal()->doGetPELarmaturePath() + "anienter/animation/", "anienter");
    showWelcomeBackground();
    firstCounter = 1;

    KWTouchArmature* greeting = KWTouchArmature::create();
    greeting->changeArmature(kGreetingArmature, 0);
    greeting->setPosition(windowCentre());
    addChild(greeting, 0, kGreetingTag);
    const bool speaking =
        speak->sayCfg(nullptr, kGreetingSaying, this, static_cast<engine::SEL_CallFunc>(&KWLoadingLayer::pelSayEnd), -1,
                      std::string(), true, false, 0);
    // The greeting is movement 1, so at least two movements are needed; movement 0 is the one
    // played after a part ends.
    const bool animating = greeting->getArmature() && greeting->getMovementCount() > 1;
    greeting->playByIndex(1, 0, this, static_cast<engine::SEL_CallFuncO>(&KWLoadingLayer::onFirstEnterAnimEnd),
                          nullptr);
    // Either end finishes the welcome; with neither, nothing would ever finish it.
    if (!speaking && !animating) {
        engine::logWarning("[loading] neither the greeting %s nor its saying %s can play; the welcome is skipped",
                           kGreetingArmature, kGreetingSaying);
        // isFirstLoadingEnd() is then true as soon as init returns, though the background and
        // version label are still shown.
        firstPlaying = false;
    }

    engine::Label* version =
        engine::Label::createWithSystemFont("v" + Utils::GetInstance()->getPELVersion(), "", kVersionFontSize);
    // 42 points at two thirds come out at 28 points on screen.
    version->setScale(2.0f / 3.0f);
    version->setTextColor(engine::Color4B(255, 255, 255, 255));
    version->setPosition(windowCentre());
    // No wrapping width: a width of a few points would stand the version up one character per line.
    addChild(version);
}

void KWLoadingLayer::showWelcomeBackground() {
    ArmatureDataDeal* resources = deal();
    std::string infoPath;
    std::string picturePath;
    std::optional<LoadingCampaign> campaign;
    if (resources->getRealPathByRelPath(infoPath, kCampaignInfo, PATH_SANDBOX_ONLY, true) != PATH_NOT_FOUND) {
        campaign =
            parseLoadingInfo(engine::FileUtils::getInstance()->getStringFromFile(infoPath), engine::WallClock::now());
    }
    Utils* utils = Utils::GetInstance();
    // With showTimes 3 the picture appears at stored counts 0, 1 and 2, then the default takes
    // over. The picture file is looked up only after the campaign and its count have passed.
    if (campaign && utils->getHadShowLoadingBgTimes(campaign->id) < campaign->showTimes &&
        resources->getRealPathByRelPath(picturePath, kCampaignPicture, PATH_SANDBOX_ONLY, true) != PATH_NOT_FOUND) {
        engine::Sprite* picture = engine::Sprite::create(picturePath);
        // A picture that gives no texture does not use up a showing; control falls through to the
        // default background.
        if (picture->getTexture()) {
            // A negative stored count is taken as no showings, so -1 becomes 1 after this one.
            const int32_t shown = utils->getHadShowLoadingBgTimes(campaign->id);
            utils->setHadShowLoadingBgTimes(campaign->id, (shown < 0 ? 0 : shown) + 1);
            picture->setScale(resources->getBgNodeScale(picture));
            picture->setPosition(windowCentre());
            addChild(picture);
            welcomeBackground = picturePath;
            return;
        }
    }
    engine::Sprite* picture = engine::Sprite::create(kDefaultBackground);
    picture->setPosition(windowCentre());
    addChild(picture);
    // The sprite is added even without a texture; only the empty path tells callers that no
    // picture is visible.
    if (picture->getTexture()) {
        welcomeBackground = kDefaultBackground;
    }
}

TouchArmature* KWLoadingLayer::getGreetingCharacter() const {
    return dynamic_cast<TouchArmature*>(getChildByTag(kGreetingTag));
}

void KWLoadingLayer::onFirstEnterAnimEnd(engine::Ref* sender) {
    endOneWelcomePart(dynamic_cast<TouchArmature*>(sender));
}

// The speech end brings no sender, so the character is found by its tag.
void KWLoadingLayer::pelSayEnd() {
    endOneWelcomePart(getGreetingCharacter());
}

// The welcome starts with the counter at 1: the first part to end makes it 0 and clears
// firstPlaying, the second makes it -1 and changes nothing more. Each end puts the character on
// movement 0, so speech that ends first also replaces a greeting still in motion.
void KWLoadingLayer::endOneWelcomePart(TouchArmature* character) {
    firstCounter -= 1;
    if (firstCounter < 1) {
        firstPlaying = false;
    }
    if (character && character->getArmature()) {
        character->playByIndex(0, 1);
    }
}
