/*
 * Swaps two child screens under one layer as answers, messages and the back key come in. Building
 * the layer restarts the shared course model, links the model and the app back to this layer, then
 * opens the transfer screen. Entering a channel checks course data, package and task progress in
 * that order; a missing package or progress record leaves the entry waiting in the model, and the
 * answer returns through the linked callbacks. showLayer makes the swap, and it relies on
 * lastShownTag naming the screen on show when the given old tag has no child.
 */
#include "course/voraScene.h"

#include "app/JavaUtil.h"
#include "course/CourseScreen.h"
#include "course/line/CourseLineLayer.h"
#include "course/transfer/TransferLayer.h"
#include "course/LineData.h"
#include "course/voraSceneDialogs.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/scene/Scene.h"
#include "scenes/TipNode.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "util/TextHelpers.h"

#include <utility>

// Set by init and cleared by the destructor, but only by the layer it points at: an old scene
// destroyed after a new one was built leaves the new one in place.
voraScene* voraScene::instance_ = nullptr;

namespace {

// The shared library and every binary that uses the scene can open it from the first signal on.
const bool kRegistered = (voraScene::registerWithApp(), true);

// A static inside the function is built on first use, so it is ready whatever order the static
// initialisers run in. It holds an empty function until setScreenBuilder fills it.
voraScene::ScreenBuilder& screenBuilder() {
    static voraScene::ScreenBuilder builder;
    return builder;
}

engine::Layer* platformScreen(int tag) {
    if (tag == voraScene::kTransferTag) {
        return TransferLayer::create();
    }
    if (tag == voraScene::kCourseLineTag) {
        return CourseLineLayer::create();
    }
    return nullptr;
}

CourseScreen* screenOf(engine::Node* layer) {
    return dynamic_cast<CourseScreen*>(layer);
}

void showHostLoading() {
    JavaUtil::getInstance()->showLoadingAnimation(1);
}

} // namespace

// --- building --------------------------------------------------------------------------------------------------

engine::Scene* voraScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    voraScene* layer = voraScene::create();
    if (!scene || !layer) {
        engine::logWarning("[course] the course scene could not be built");
        return nullptr;
    }
    scene->addChild(layer);
    return scene;
}

// The layer joins the autorelease pool after init has succeeded; one whose init failed was never
// in the pool and has to be deleted here.
voraScene* voraScene::create() {
    auto* layer = new voraScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

voraScene* voraScene::getInstance() {
    return instance_;
}

void voraScene::registerWithApp() {
    SceneHooks::CoursePlatform platform = SceneHooks::getCoursePlatform();
    platform.createScene = &voraScene::scene;
    SceneHooks::setCoursePlatform(std::move(platform));
}

voraScene::voraScene() = default;

// Listeners are removed here too, because a layer that was built but never entered gets no onExit.
// Both links are cleared by owner, and the scene link has to go because its callbacks hold a plain
// pointer to this layer.
voraScene::~voraScene() {
    removeListeners();
    SceneHooks::clearCourseScene(this);
    LineData::clearSceneLink(this);
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

bool voraScene::init() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!Layer::init()) {
        return false;
    }
    Utils* utils = Utils::GetInstance();
    pelStaticData::shareData()->setUserData(utils->getUserInfo());
    utils->removeAllChannelId();

    // A new model resets and loads itself; one kept from an earlier visit starts over the same way.
    const bool modelExisted = !LineData::isInstanceNull();
    // This call builds the model when there is none, which is why modelExisted had to be read
    // before it. Resetting a brand-new model again would repeat the work it has just done.
    LineData* data = LineData::getInstance();
    if (modelExisted) {
        data->resetData();
        data->loadDataInfo();
    }
    data->firstEntry = true;
    data->requestChannelList();
    data->checkAndInitAllCourseData();

    instance_ = this;
    SceneHooks::setCourseScene(this);
    LineData::SceneLink link;
    // The callbacks below capture this layer without keeping it alive. The owner lets the
    // destructor name which link to clear.
    link.owner = this;
    link.gotoChannel = [this]() { gotoChannel(); };
    link.gotoChannelById = [this](int32_t channelId) { gotoChannel(channelId); };
    link.getCurShowLayerTag = [this]() { return getCurShowLayerTag(); };
    LineData::setSceneLink(std::move(link));
    // createTransferLayer does not touch lastShownTag, so the tag of the first screen is set here
    // for the fallback in showLayer.
    lastShownTag = kTransferTag;

    keyListener = engine::EventListenerKeyboard::create();
    keyListener->onKeyPressed = [](engine::EventKeyboard::KeyCode, engine::Event*) {};
    keyListener->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event*) { onKeyReleased(code); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keyListener.get(), this);

    // The screens under the bubble never see a touch: this layer takes each one so the bubble can hide.
    touchListener = engine::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    // The bubble is looked up afresh on each event, not kept from the press, since it may be
    // destroyed or replaced between the start and the end of one touch.
    touchListener->onTouchBegan = [](engine::Touch* touch, engine::Event* event) {
        if (TipNode* tip = TipNode::current()) {
            tip->onTouchBegan(touch, event);
        }
        return true;
    };
    touchListener->onTouchMoved = [](engine::Touch* touch, engine::Event* event) {
        if (TipNode* tip = TipNode::current()) {
            tip->onTouchMoved(touch, event);
        }
    };
    touchListener->onTouchEnded = [](engine::Touch* touch, engine::Event* event) {
        if (TipNode* tip = TipNode::current()) {
            tip->onTouchEnded(touch, event);
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener.get(), this);

    createTransferLayer();
    voraSceneDialogs::createPlatformDialog(this);
    return true;
}

// The plain dialog is destroyed while it is still a child of this layer, because
// destroyPlainDialog ignores a dialog with another parent.
void voraScene::onExit() {
    voraSceneDialogs::destroyPlainDialog(this);
    TipNode::destoryTipNode();
    removeListeners();
    Layer::onExit();
}

// May run twice, from onExit and then from the destructor; setting each pointer to null makes the
// second run do nothing.
void voraScene::removeListeners() {
    if (keyListener) {
        getEventDispatcher()->removeEventListener(keyListener.get());
        keyListener = nullptr;
    }
    if (touchListener) {
        getEventDispatcher()->removeEventListener(touchListener.get());
        touchListener = nullptr;
    }
}

// --- layers ----------------------------------------------------------------------------------------------------

void voraScene::showLayer(int oldTag, int newTag) {
    // The old screen goes before the new one is built, so even a switch to the same tag gives a
    // fresh screen. Example: with the transfer screen on show (100), showLayer(0, 101) finds no
    // child tagged 0, removes 100 through lastShownTag, adds the line screen and leaves
    // lastShownTag at 101.
    ENGINE_ASSERT_ENGINE_THREAD();
    showOldTag = oldTag;
    showNewTag = newTag;
    if (getChildByTag(oldTag)) {
        removeChildByTag(oldTag);
    } else {
        removeChildByTag(lastShownTag);
    }
    if (newTag == kCourseLineTag) {
        createCouirseLineLayer();
    } else if (newTag == kTransferTag) {
        createTransferLayer();
    }
    lastShownTag = newTag;
}

void voraScene::addScreen(int tag, const char* name) {
    // Keeps at most one screen per tag, which the lookups by tag elsewhere depend on.
    removeChildByTag(tag);
    const ScreenBuilder& builder = screenBuilder();
    engine::Layer* layer = builder ? builder(tag) : platformScreen(tag);
    if (!layer) {
        layer = engine::Layer::create();
        layer->setAnchorPoint(engine::Vec2(0, 0));
        engine::logInfo("[course] %s could not be built: an empty layer stands in (tag %d)", name, tag);
    }
    layer->setName(name);
    addChild(layer, 0, tag);
}

void voraScene::setScreenBuilder(ScreenBuilder builder) {
    // addScreen reads the builder anew for each screen, so a scene that is already open uses the
    // new one from its next switch on.
    screenBuilder() = std::move(builder);
}

void voraScene::createTransferLayer() {
    addScreen(kTransferTag, kTransferName);
}

void voraScene::createCouirseLineLayer() {
    addScreen(kCourseLineTag, kCourseLineName);
}

void voraScene::updataLineCourseData() {
    showLayer(kTransferTag, kCourseLineTag);
}

int voraScene::getCurShowLayerTag() const {
    if (getChildByTag(kCourseLineTag)) {
        return kCourseLineTag;
    }
    if (getChildByTag(kTransferTag)) {
        return kTransferTag;
    }
    return 0;
}

void voraScene::setCurShowLayerVisible(bool visible) {
    if (engine::Node* layer = getChildByTag(getCurShowLayerTag())) {
        layer->setVisible(visible);
    }
}

void voraScene::pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>& onEnd,
                         bool withMascot) {
    // onEnd goes to the line screen alone, so it cannot be run by two screens for one speech. A
    // caller whose next step hangs on onEnd needs the line screen open.
    if (CourseScreen* line = screenOf(getChildByTag(kCourseLineTag))) {
        line->pelSpeak(audioFolder, interrupt, onEnd, withMascot);
    }
    if (CourseScreen* transfer = screenOf(getChildByTag(kTransferTag))) {
        transfer->pelSpeak(audioFolder, interrupt, nullptr, withMascot);
    }
}

// --- channel entry ---------------------------------------------------------------------------------------------

bool voraScene::checkCurChannelCourseData() {
    // The check takes no channel: the wanted one must already be current in the session, as
    // gotoChannel arranges. Code 1 is the one usable result; any other opens a dialog.
    const int32_t code = LineData::getInstance()->checkCourseData();
    if (code == 1) {
        return true;
    }
    engine::logInfo("[course] course data of channel %d is not usable (code %d)",
                    pelStaticData::shareData()->getCurChannelInfo().channelId, code);
    voraSceneDialogs::showPlainDialog(this, voraSceneDialogs::courseDataErrorText(code));
    return false;
}

// Each check that fails ends the call. Unusable course data stops the entry for good, while a
// missing package or progress record sets the model's wait flag, and the parameterless gotoChannel
// finishes the entry later.
void voraScene::gotoChannel(const NewChannelInfo& channel, bool fromTransfer) {
    ENGINE_ASSERT_ENGINE_THREAD();
    engine::logInfo("watch back --- begin tasktemplateid=%d", channel.tasktemplateid);
    pelStaticData* session = pelStaticData::shareData();
    session->setCurChannelData(channel);
    JavaUtil::getInstance()->startChannel(channel.channelId);

    LineData* data = LineData::getInstance();
    if (!checkCurChannelCourseData()) {
        // A refused entry has no answer to wait for, so channel entry is enabled again at once.
        data->setChannelEntryEnabled(true);
        return;
    }
    if (!session->checkAndDownChannelSource(channel, kPackagePriority)) {
        // The package answer enters the channel when the download ends.
        showHostLoading();
        data->setWaitGotoChannel(true);
        return;
    }
    // The request key is the name followed by the channel id: channel 12 gives "taskprogress12".
    // Progress is thus fetched per channel, and a channel whose request has run is shown without
    // waiting.
    if (data->isRequestHadRun("taskprogress" + __toString(channel.channelId))) {
        session->setUserData(Utils::GetInstance()->getUserInfo());
        // When the entry did not come from the transfer screen, 0 is passed as the old tag and
        // showLayer removes the screen shown last.
        showLayer(fromTransfer ? kTransferTag : 0, kCourseLineTag);
        return;
    }
    // The progress answer enters the channel.
    data->requestTaskProgress(channel.channelId, channel.tasktemplateid);
    showHostLoading();
    data->setWaitGotoChannel(true);
}

// Looks in the session, then in the model's single-channel answers, and asks the server last. A
// session record with channelId 0 means the id is unknown there.
void voraScene::gotoChannel(int32_t channelId) {
    const NewChannelInfo channel = pelStaticData::shareData()->getChannelInfoById(channelId);
    if (channel.channelId != 0) {
        gotoChannel(channel, false);
        return;
    }
    // Without the channel list (its request failed) the session never learns the channel, but the one-channel
    // answer the entry asked for is in the model: asking again would be dropped as a duplicate and the entry would
    // hang under the host's loading animation.
    const auto answered = LineData::getInstance()->channelInfos.find(std::to_string(channelId));
    // The record must carry the id it is filed under: id 12 is looked up as "12" and used only if
    // its channelId is 12 too.
    if (answered != LineData::getInstance()->channelInfos.end() && answered->second.channelId == channelId) {
        gotoChannel(answered->second, false);
        return;
    }
    if (channelId <= 0) {
        engine::logInfo("[course] no channel %d to enter", channelId);
        return;
    }
    // The record answer sends "gotoChannel_noclick" back here.
    LineData* data = LineData::getInstance();
    // pendingChannelId has to be set before the request goes out, because the message sent by the
    // answer reads it to call this method again.
    data->clickChannel = false;
    data->pendingChannelId = channelId;
    data->requestOneChannelInfo(channelId, kPackagePriority);
}

// Course data is checked again because it may have changed while the entry waited; on failure the
// dialog opens and the present screen stays. With a line already on show this becomes
// showLayer(101, 101), which rebuilds it for the current channel.
void voraScene::gotoChannel() {
    if (checkCurChannelCourseData()) {
        showLayer(lastShownTag, kCourseLineTag);
    }
}

// --- messages --------------------------------------------------------------------------------------------------

void voraScene::updateMsg(const std::string& name) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (name == "gotoChannel_noclick") {
        gotoChannel(LineData::getInstance()->pendingChannelId);
        return;
    }
    if (name == "gotoLineTrainingChannel") {
        LineData::getInstance()->setChannelEntryEnabled(true);
        gotoChannel(Utils::GetInstance()->curChannelId.load());
        return;
    }
    // A screen may switch screens while it handles the message: both are held, and one that has left hears
    // nothing more.
    engine::RefPtr<engine::Node> line(getChildByTag(kCourseLineTag));
    engine::RefPtr<engine::Node> transfer(getChildByTag(kTransferTag));
    bool heard = false;
    for (const engine::RefPtr<engine::Node>& layer : {line, transfer}) {
        CourseScreen* screen = screenOf(layer.get());
        // The parent test skips a screen that the other one removed while handling this same
        // message.
        if (screen && layer->getParent() == this) {
            screen->updateMsg(name);
            heard = true;
        }
    }
    if (name == "get_course_info_error") {
        voraSceneDialogs::showPlainDialog(this, voraSceneDialogs::courseFailureMessage());
    } else if (!heard) {
        engine::logDebug("[course] no screen takes the message %s", name.c_str());
    }
}

void voraScene::reload(int32_t what) {
    engine::logInfo("[course] reload %d: the course scene has nothing to reload", what);
}

// Hiding a dialog does not use up the key press: on the line screen one press hides the dialogs
// and also returns to the transfer screen. While a lesson is starting, the press goes no further
// than the platform dialog.
void voraScene::onKeyReleased(engine::EventKeyboard::KeyCode code) {
    if (code != engine::EventKeyboard::KeyCode::KEY_BACK) {
        return;
    }
    voraSceneDialogs::hidePlatformDialog(this);
    if (LineData::getInstance()->lessonStarting) {
        return;
    }
    voraSceneDialogs::hidePlainDialog(this);
    if (getChildByTag(kCourseLineTag)) {
        showLayer(kCourseLineTag, kTransferTag);
    } else if (getChildByTag(kTransferTag)) {
        JavaUtil::getInstance()->onKeyBackPressed();
    }
}
