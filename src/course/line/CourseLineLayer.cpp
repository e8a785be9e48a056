/*
 * Builds the screen for the session's current channel and runs what follows a lesson. updateMsg is
 * the entry: watchBack records the user data as a baseline and asks for new figures, then
 * updateUserInfo and redFlagOver each raise a flag, in either order, and checkRewards starts the
 * rewards when both are up. Control then passes through dialog and animation callbacks to
 * showCoinDialogEnd, which speaks and, with a red flag pending, reloads the line view. Speech
 * shares one controller and one stored end callback, so one line is spoken at a time.
 */
#include "course/line/CourseLineLayer.h"

#include "characters/TouchArmature.h"
#include "course/LineData.h"
#include "course/line/LessonButton.h"
#include "course/line/LineDialogs.h"
#include "course/line/LinePictures.h"
#include "course/line/SigleLineLayer.h"
#include "course/tasks/TaskPanel.h"
#include "course/voraScene.h"
#include "course/widgets/ScaleButton.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/Sequence.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/label/Label.h"
#include "engine/label/LabelAtlas.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/ui/Button.h"
#include "scenes/Speak.h"
#include "scenes/TipNode.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"

#include <algorithm>

namespace {

constexpr const char* kBackground = "vora/img/bg.png";
constexpr const char* kMascotName = "zov_pel8z";
constexpr const char* kCoinEffectName = "JOB003_ui_jinbidh";
constexpr const char* kLevelSound = "vora/sounds/exp.mp3";
/// Seconds from the task progress to the red flag.
constexpr float kRedFlagDelay = 0.2f;
/// Seconds from the start of the line's 1-second move to the level-change effect.
constexpr float kChangeDelay = 1.3f;

const NewChannelInfo& curChannel() {
    return pelStaticData::shareData()->getCurChannelInfo();
}

} // namespace

CourseLineLayer* CourseLineLayer::create() {
    auto* layer = new CourseLineLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CourseLineLayer::~CourseLineLayer() {
    // Covers a screen destroyed without leaving a scene; otherwise onExit has already released the
    // controller. A line still running could call back into a dead object.
    if (speak) {
        speak->cancelMyAction();
    }
}

// The current channel must be set in the session first: the model, the title and the line view are
// looked up by its id.
bool CourseLineLayer::init() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!Layer::init()) {
        return false;
    }
    LineData* data = LineData::getInstance();
    data->showLoadingAnimation(0);
    data->setIsNewLineCourse(true);
    // Made before buildMascot, whose opening line goes through say and would not start without a
    // controller.
    speak = Speak::create();
    // The model outlives the screen, so flags left from an earlier visit are reset: lessonStarting
    // would mute mascot taps and redFlagPending would make showCoinDialogEnd move the line.
    data->lessonStarting = false;
    data->redFlagPending = false;

    const engine::Size win = engine::Director::getInstance()->getWinSize();
    background = engine::Sprite::create(kBackground);
    background->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    background->setPosition(win.width * 0.5f, win.height * 0.5f);
    addChild(background);

    data->updateHadPlayForAllLineCourseData(curChannel().channelId, true);
    // The view joins at z-order 0 after the background and so draws over it, while the buttons at
    // 1 and the mascot at 100 stay above both.
    checkLayer();
    buildTopBar();
    buildMascot();
    scheduleUpdate();
    return true;
}

void CourseLineLayer::buildTopBar() {
    const engine::Size win = engine::Director::getInstance()->getWinSize();

    // Frames of the line's sheet where it has them, drawn with the stations' texture.
    backButton = engine::Button::create(linepictures::framePicture(linepictures::newlinePicture("back.png")), "", "",
                                        engine::Widget::TextureResType::PLIST);
    backButton->setSwallowTouches(false);
    backButton->setPressedActionEnabled(true);
    backButton->setZoomScale(-0.1f);
    backButton->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    backButton->setScale(kUiScale);
    const engine::Size backSize = backButton->getContentSize();
    // Content sizes ignore the scale, so it is applied by hand. A 90 by 90 picture at 2/3 is 60
    // points wide: its centre lies at 30 + 13 = 43, leaving 13 points to the left and top edges.
    const engine::Vec2 backPosition(backSize.width * kUiScale * 0.5f + 13.0f,
                                    win.height - 13.0f - backSize.height * kUiScale * 0.5f);
    backButton->setPosition(backPosition);
    backButton->addClickEventListener([this](engine::Ref*) { onBackClick(); });
    addChild(backButton, 1);

    titleLabel = engine::Label::createWithSystemFont(
        LineData::getInstance()->getChannelCourse(curChannel().channelId).title, "", 52.0f);
    titleLabel->setScale(kUiScale);
    titleLabel->setTextColor(engine::Color4B(196, 230, 246, 255));
    titleLabel->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    titleLabel->setPosition(backPosition.x + (backSize.width * 0.5f + 20.0f) * kUiScale, backPosition.y);
    addChild(titleLabel, 1);

    const std::string panelPicture = linepictures::mainPicture("icon_panle.png");
    coinPanel = ScaleButton::create(panelPicture, panelPicture);
    if (coinPanel) {
        coinPanel->setScaleRat(0.9f, -1.0f);
        coinPanel->setScale(kUiScale);
        const engine::Size panelSize = coinPanel->getContentSize();
        coinPanel->setPosition(win.width - (panelSize.width * 0.5f + 20.0f) * kUiScale, backPosition.y);
        addChild(coinPanel, 1);

        engine::Sprite* icon = engine::Sprite::create(linepictures::mainPicture("icon_money.png"));
        const engine::Size iconSize = icon->getContentSize();
        icon->setPosition(panelSize.width - 120.0f - iconSize.width * 0.5f, panelSize.height * 0.5f);
        coinPanel->addChild(icon, 1, 33);

        coinLabel = engine::LabelAtlas::create(std::to_string(pelStaticData::shareData()->getUserData().wiseCoin),
                                               linepictures::mainPicture("number.png"), 18, 28, '0');
        coinLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        // The midpoint between the icon's right edge and the panel's, less 20. With a 300-point
        // panel the icon ends at 180, the midpoint is 240 and the label sits at 220.
        coinLabel->setPosition((panelSize.width + icon->getPositionX() + iconSize.width * 0.5f) * 0.5f - 20.0f,
                               panelSize.height * 0.5f);
        coinPanel->addChild(coinLabel, 1);
        coinPanel->addClickEventListener([this](engine::Ref*) { onCoinPanelClick(); });

        // Both anchors are kept in this layer's coordinates, as the effect is a child of the layer
        // and not of the panel. The conversion needs the panel's final scale, position and parent,
        // so it comes after addChild.
        coinEffectAnchor = convertToNodeSpace(coinPanel->convertToWorldSpace(coinLabel->getPosition()));
        tipAnchor = convertToNodeSpace(coinPanel->convertToWorldSpace(
            engine::Vec2(icon->getPositionX(), icon->getPositionY() - iconSize.height * 0.5f)));
    }

    backToCurButton =
        engine::Button::create(linepictures::framePicture(linepictures::newlinePicture("backdefault.png")), "", "",
                               engine::Widget::TextureResType::PLIST);
    backToCurButton->setSwallowTouches(false);
    backToCurButton->setScale(kUiScale);
    const engine::Size curSize = backToCurButton->getContentSize();
    backToCurButton->setPosition(win.width - (curSize.width * 0.5f + 80.0f) * kUiScale,
                                 (curSize.height * 0.5f + 60.0f) * kUiScale);
    backToCurButton->setVisible(false);
    backToCurButton->addClickEventListener([this](engine::Ref*) { onBackToCurrentClick(); });
    addChild(backToCurButton, 1);
}

void CourseLineLayer::buildMascot() {
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    mascot = TouchArmature::create(kMascotName, 1);
    // Without the armature the screen goes on: say passes null for the mascot and still asks for
    // the line.
    if (mascot) {
        mascot->setScale(kMascotScale);
        mascot->setPosition(win.width / 9.0f, kMascotScale * 250.0f);
        addChild(mascot.get(), 100);
        mascot->setRectAndBeginPlay(0);
        mascot->setTargetCallback(this, nullptr, nullptr, nullptr, nullptr,
                                  static_cast<engine::SEL_CallFuncO>(&CourseLineLayer::onMascotClick));
    }
    say(linepictures::mascotFolder(18, 21), true, nullptr);
}

// Does nothing once a child with kLineTag exists. When the view cannot be built the screen stays
// up without it, so users of getLineView test for null, and a later call tries again.
void CourseLineLayer::checkLayer() {
    if (getChildByTag(kLineTag)) {
        return;
    }
    SigleLineLayer* view = SigleLineLayer::create(LineData::getInstance()->getChannelCourse(curChannel().channelId));
    if (!view) {
        engine::logWarning("[course] the course line of channel %d could not be built", curChannel().channelId);
        return;
    }
    view->setBackBtnShowFunc([this](bool visible) { backBtnShowFunc(visible); });
    addChild(view, 0, kLineTag);
}

SigleLineLayer* CourseLineLayer::getLineView() const {
    return static_cast<SigleLineLayer*>(getChildByTag(kLineTag));
}

// --- speech ----------------------------------------------------------------------------------------------------

bool CourseLineLayer::say(const std::string& folder, bool withMascot, const std::function<void()>& onEnd) {
    if (!speak) {
        return false;
    }
    const bool started =
        speak->sayCfg(withMascot ? mascot.get() : nullptr, folder, this,
                      static_cast<engine::SEL_CallFunc>(&CourseLineLayer::onSpeakEnd), -1, "", true, false, 0);
    // State changes only for a line that started; a refused one leaves the flag and the stored
    // callback as they were, and its onEnd is not run.
    if (started) {
        speaking = true;
        speakEndCallback = onEnd;
    }
    return started;
}

// Requests are not queued: without interrupt, a line asked for during another is dropped along
// with its onEnd. With interrupt the running line is cut first and its callback discarded.
void CourseLineLayer::pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>& onEnd,
                               bool withMascot) {
    if (interrupt) {
        clearSpeak();
    }
    if (speaking) {
        return;
    }
    say(audioFolder, withMascot, onEnd);
}

void CourseLineLayer::onSpeakEnd() {
    speaking = false;
    if (mascot) {
        mascot->playByIndex(0, 1);
    }
    // Taken out of the member before the call, because the callback may start another line and
    // store a new end callback, which clearing afterwards would wipe. The explicit null is needed
    // since a moved-from std::function has unspecified content.
    std::function<void()> callback = std::move(speakEndCallback);
    speakEndCallback = nullptr;
    if (callback) {
        callback();
    }
}

void CourseLineLayer::clearSpeak() {
    // The flag and the callback go first, so an end reported during the cancel would find nothing
    // to run.
    speaking = false;
    speakEndCallback = nullptr;
    if (speak) {
        speak->cancelMyAction();
    }
    if (mascot) {
        mascot->playByIndex(0, 1);
    }
}

void CourseLineLayer::onMascotClick(engine::Ref*) {
    if (speaking || LineData::getInstance()->lessonStarting) {
        return;
    }
    say(linepictures::mascotFolder(24, 27), true, nullptr);
}

// --- taps ------------------------------------------------------------------------------------------------------

void CourseLineLayer::onBackClick() {
    engine::RefPtr<CourseLineLayer> hold(this); // the scene removes this screen
    linepictures::playSound(linepictures::kClickSound);
    clearSpeak();
    pelStaticData::shareData()->setCurChannelData(NewChannelInfo());
    if (voraScene* scene = voraScene::getInstance()) {
        scene->showLayer(voraScene::kCourseLineTag, voraScene::kTransferTag);
    }
}

void CourseLineLayer::onCoinPanelClick() {
    linepictures::playSound(linepictures::kClickSound);
    TipNode* shown = TipNode::current();
    if (shown && shown->isShown()) {
        shown->setVisible(false);
        return;
    }
    if (TipNode* tip = TipNode::getIntance(this)) {
        tip->showTips(kCoinTip, tipAnchor, false, true, false);
    }
}

void CourseLineLayer::onBackToCurrentClick() {
    SigleLineLayer* view = getLineView();
    if (!view) {
        return;
    }
    view->showScrollToIdx(view->getCurCourseIndex(), 0.5f, true);
    if (TaskPanel* panel = TaskPanel::current()) {
        panel->hide();
    }
    view->showTaskDefault(0.5f);
    Utils::GetInstance()->statisticsEvent("dj_lj_" + std::to_string(curChannel().channelId) + "_back");
}

void CourseLineLayer::backBtnShowFunc(bool visible) {
    // checkLayer hands this function to the view before buildTopBar makes the button, so a call
    // may find the pointer still null.
    if (backToCurButton && backToCurButton->isVisible() != visible) {
        backToCurButton->setVisible(visible);
    }
}

void CourseLineLayer::resetTrain() {
    if (SigleLineLayer* view = getLineView()) {
        view->clearClickInfo();
    }
}

bool CourseLineLayer::isTodayCanLearn() {
    SigleLineLayer* view = getLineView();
    return view && view->isTodayCanLearn();
}

// --- messages --------------------------------------------------------------------------------------------------

void CourseLineLayer::updateMsg(const std::string& name) {
    ENGINE_ASSERT_ENGINE_THREAD();
    LineData* data = LineData::getInstance();
    pelStaticData* session = pelStaticData::shareData();
    if (name == "watchBack") {
        engine::logInfo("[course] watch back --- key=%s", name.c_str());
        if (voraScene* scene = voraScene::getInstance()) {
            scene->setCurShowLayerVisible(true);
        }
        const NewChannelInfo channel = curChannel();
        engine::logInfo("[course] watch back --- tasktemplateid=%d", channel.tasktemplateid);
        data->requestTaskProgress(channel.channelId, channel.tasktemplateid);
        data->requestCoinExp("getcoinexp");
        data->requestBanzhurenInfo();
        // The baseline that the reward steps compare later user data with. It must be taken before
        // the new figures are stored, or the earned amount would come out as 0.
        session->userDataBeforeLesson = session->getUserData();
        session->lessonRewardPending = true;
        data->lessonStarting = false;
        SigleLineLayer* view = getLineView();
        if (view && view->isVisible()) {
            view->clearClickInfo();
        }
    } else if (name == "taskprogress") {
        SigleLineLayer* view = getLineView();
        if (!view) {
            return;
        }
        view->reloadData(data->getChannelCourse(curChannel().channelId), false, true, -1.0f);
        if (view->isVisible()) {
            // The view is looked up again after the delay, as the one found above may be gone by
            // then.
            runAction(
                engine::Sequence::create(engine::DelayTime::create(kRedFlagDelay), engine::CallFunc::create([this]() {
                                             if (SigleLineLayer* line = getLineView()) {
                                                 line->redFlagComeOn();
                                             }
                                         })));
        }
    } else if (name == "beforeCourse") {
        // redFlagOver is accepted even with no reward pending, so its flag can be left up from
        // earlier. Both are cleared before a lesson to keep old news from starting the rewards
        // early.
        userInfoArrived = false;
        redFlagDone = false;
    } else if (name == "updateUserInfo") {
        if (session->lessonRewardPending) {
            userInfoArrived = true;
            checkRewards();
        }
    } else if (name == "redFlagOver") {
        redFlagDone = true;
        checkRewards();
    } else if (name == "showExpCoinEffect") {
        checkRewards();
    } else if (name == "clearSpeak") {
        clearSpeak();
    } else if (name == "coverDownloadok") {
        if (TaskPanel* panel = TaskPanel::current()) {
            panel->updateCover();
        }
    }
}

void CourseLineLayer::checkRewards() {
    if (!userInfoArrived || !redFlagDone) {
        return;
    }
    // Cleared before the rewards start, so a repeated message cannot run them twice. With the
    // pending mark off, updateUserInfo raises no flag until the next watchBack.
    userInfoArrived = false;
    redFlagDone = false;
    pelStaticData::shareData()->lessonRewardPending = false;
    showRewards();
}

// --- rewards ---------------------------------------------------------------------------------------------------

void CourseLineLayer::showRewards() {
    const pelStaticData* session = pelStaticData::shareData();
    // Widened to 64 bits before subtracting, so narrower counts cannot overflow. From 120 to 150
    // coins gives 30 and the coin dialog; from 150 to 140 gives -10 and the level check.
    const int64_t earned = int64_t{session->userData.wiseCoin} - int64_t{session->userDataBeforeLesson.wiseCoin};
    if (earned >= 1) {
        showCoinRewardDialog();
    } else {
        showLevelDialog();
    }
}

void CourseLineLayer::showCoinRewardDialog() {
    const pelStaticData* session = pelStaticData::shareData();
    const int64_t earned = int64_t{session->userData.wiseCoin} - int64_t{session->userDataBeforeLesson.wiseCoin};
    // The dialog takes an int, so the amount is bounded first: 3000000000 would show as
    // 2147483647.
    const int coins = static_cast<int>(std::clamp<int64_t>(earned, 0, INT32_MAX));
    if (coinDialog) {
        coinDialog->removeFromParent();
    }
    coinDialog = linedialogs::showCoinReward(this, kRewardDialogZOrder, coins, [this]() {
        coinDialog = nullptr;
        showCoinEffect();
    });
    if (!coinDialog) {
        // Without the dialog the coins still fly and count.
        showCoinEffect();
    }
}

void CourseLineLayer::showCoinEffect() {
    const pelStaticData* session = pelStaticData::shareData();
    const int64_t now = session->userData.wiseCoin;
    const int64_t before = session->userDataBeforeLesson.wiseCoin;
    // The totals are read again here, not taken from the dialog. With nothing gained there is
    // nothing to count, and the sequence goes straight to its end.
    if (now <= before) {
        showCoinDialogEnd();
        return;
    }
    coinsBefore = before;
    coinsNow = now;
    coinCountTime = 0.0f;
    // From here update moves the label on its own, whatever the length of the effect. The label is
    // first put back to the old total to climb from there.
    coinCounting = true;
    if (coinLabel) {
        coinLabel->setString(std::to_string(before));
    }
    auto* effect = static_cast<TouchArmature*>(getChildByTag(kCoinEffectTag));
    // The armature is hidden, not removed, after a run, so later rewards find it by tag and replay
    // it.
    if (!effect) {
        effect = TouchArmature::create(kCoinEffectName, 0);
        if (effect) {
            effect->setScale(0.5f);
            effect->setPosition(coinEffectAnchor.x, coinEffectAnchor.y - 35.0f);
            addChild(effect, kCoinEffectZOrder, kCoinEffectTag);
        }
    }
    // Without the armature the end step is called by hand, or the closing speech and the move to
    // the next lesson would not happen.
    if (!effect) {
        coinEffectEnd(nullptr);
        return;
    }
    effect->setVisible(true);
    effect->playByIndex(0, 0, this, static_cast<engine::SEL_CallFuncO>(&CourseLineLayer::coinEffectEnd), nullptr);
}

void CourseLineLayer::coinEffectEnd(engine::Ref*) {
    if (engine::Node* effect = getChildByTag(kCoinEffectTag)) {
        effect->setVisible(false);
    }
    showCoinDialogEnd();
}

void CourseLineLayer::update(float dt) {
    if (!coinCounting) {
        return;
    }
    coinCountTime += dt;
    // Linear in the elapsed seconds, with no division because the count takes one second; another
    // kCoinCountDuration would need one. From 120 to 150, 0.5 s gives 135; at 1.02 s the sum is
    // 150.6 and the minimum below holds it at 150.
    const double counted = static_cast<double>(coinsBefore) +
                           static_cast<double>(coinsNow - coinsBefore) * static_cast<double>(coinCountTime);
    const int64_t shown = std::min<int64_t>(coinsNow, static_cast<int64_t>(counted));
    if (coinLabel) {
        coinLabel->setString(std::to_string(shown));
    }
    // Tested after the label is set, so the last frame counted lies past one second and leaves the
    // exact total on show.
    if (coinCountTime > kCoinCountDuration) {
        coinCounting = false;
    }
}

void CourseLineLayer::showLevelDialog() {
    const pelStaticData* session = pelStaticData::shareData();
    // Integer division compares the tens: 19 to 20 is 1 < 2 and shows the dialog, 20 to 29 is 2 <
    // 2 and does not.
    if (session->userDataBeforeLesson.level / 10 < session->userData.level / 10) {
        linepictures::playSound(kLevelSound);
        // On success the dialog's callback carries the sequence on; on failure control falls
        // through to the same end step.
        if (linedialogs::showLevelUp([this]() { showCoinDialogEnd(); })) {
            return;
        }
    }
    showCoinDialogEnd();
}

void CourseLineLayer::showCoinDialogEnd() {
    LineData* data = LineData::getInstance();
    if (!data->redFlagPending) {
        pelSpeak(linepictures::mascotFolder(38, 39), false, nullptr, true);
        return;
    }
    // Does not interrupt: if a line is already being spoken this one is dropped, but the steps
    // below still run.
    pelSpeak(linepictures::mascotFolder(22, 23), false, nullptr, true);
    data->redFlagPending = false;
    const int32_t channelId = curChannel().channelId;
    data->updateHadPlayForAllLineCourseData(channelId, true);
    SigleLineLayer* view = getLineView();
    if (!view) {
        return;
    }
    // The result picks the timing: on false the effect is asked for at once, on true it waits 1.3
    // s, which covers the 1-second move and leaves 0.3 s after it.
    if (!view->reloadData(data->getChannelCourse(channelId), true, false, 1.0f)) {
        view->showSjEffectDelay();
        return;
    }
    runAction(engine::Sequence::create(engine::DelayTime::create(kChangeDelay), engine::CallFunc::create([this]() {
                                           if (SigleLineLayer* line = getLineView()) {
                                               line->showSjEffectDelay();
                                           }
                                       })));
}

// --- lifecycle -------------------------------------------------------------------------------------------------

void CourseLineLayer::onEnter() {
    Layer::onEnter();
    Utils::GetInstance()->statisticsEvent("jr_lj_" + std::to_string(curChannel().channelId));
}

void CourseLineLayer::onExit() {
    TipNode::destoryTipNode();
    linedialogs::hidePlatformDialog();
    // With speak null, say refuses further lines and the destructor has nothing left to cancel.
    if (speak) {
        speak->cancelMyAction();
        speak = nullptr;
    }
    Layer::onExit();
}
