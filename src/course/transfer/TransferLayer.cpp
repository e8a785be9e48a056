/*
 * Runs the channel selection screen: a mascot, two scrolling rows of channel buttons, the user's
 * info and spoken greetings. init creates the speech object and the mascot before start, because
 * the greeting uses both. The `speaking` flag ties speech together: say sets it, speakEnd clears
 * it, and while it is set further requests are dropped unless they interrupt. Later changes arrive
 * by name through updateMsg, which refreshes covers, rebuilds rows, stops speech or forwards a
 * click to a button. onExit cancels the speech and gives up the speech object, which keeps the
 * screen silent from then on.
 */
#include "course/transfer/TransferLayer.h"

#include "characters/TouchArmature.h"
#include "course/LineData.h"
#include "course/transfer/ChannelButton.h"
#include "course/transfer/UserInfoNode.h"
#include "course/widgets/KwScrollView.h"
#include "course/widgets/TouchNode.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "scenes/Speak.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"

#include <algorithm>
#include <random>

namespace {

/// Festival days with a greeting of their own: from `start` (seconds) for kFestivalLength seconds, inclusive.
struct Festival {
    int64_t start;
    const char* folder;
};
constexpr Festival kFestivals[] = {{1549296002, "zov033"}, {1549382402, "zov034"}, {1549468802, "zov035"}};
// The starts lie 86400 seconds apart, so the windows never overlap: the first ends at 1549382397,
// five seconds before the second begins. In the short gap between them the ordinary greetings
// apply.
constexpr int64_t kFestivalLength = 86395;

// Seeded once, on first use, and shared by all later draws. The generator has no lock, so it must
// stay on one thread.
std::mt19937& randomSource() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

/// Inclusive.
int randomBetween(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(randomSource());
}

/// "zov002" for 2, "zov016" for 16.
std::string numberedFolder(int number) {
    // Pads to three digits for numbers from 0 to 99: 9 gives "zov009" and 10 gives "zov010".
    return (number < 10 ? "zov00" : "zov0") + std::to_string(number);
}

// Both ends are included, so (7, 9) gives three folders. A `low` above `high` gives an empty list,
// which start could not draw from.
std::vector<std::string> numberedFolders(int low, int high) {
    std::vector<std::string> folders;
    for (int n = low; n <= high; ++n) {
        folders.push_back(numberedFolder(n));
    }
    return folders;
}

engine::Size windowSize() {
    return engine::Director::getInstance()->getWinSize();
}

} // namespace

TransferLayer* TransferLayer::create() {
    auto* layer = new TransferLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The speech object calls back into this layer, so whatever still plays has to be cancelled before
// the layer is gone. This covers a layer destroyed without passing through onExit, which would
// have cleared the pointer.
TransferLayer::~TransferLayer() {
    if (speak) {
        speak->cancelMyAction();
    }
}

bool TransferLayer::init() {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!Layer::init()) {
        return false;
    }
    LineData* data = LineData::getInstance();
    data->showLoadingAnimation(0);
    pelStaticData* session = pelStaticData::shareData();
    session->lessonRewardPending = false;
    // ChannelButton::clickCallBack ignores clicks while this switch is off, so each new screen
    // turns it on.
    data->setChannelEntryEnabled(true);

    speak = Speak::create();

    const engine::Size window = windowSize();
    background = engine::Sprite::create(kBackground);
    background->setScale(1.0f);
    background->setPosition(window.width * 0.5f, window.height * 0.5f);
    addChild(background);

    buildMascot();
    createChannelScrollView();

    userInfo = UserInfoNode::create(session->getUserData());
    if (userInfo) {
        addChild(userInfo);
    }

    start();
    data->requestOperateState();
    return true;
}

// Leaves `mascot` null when the armature cannot be made. The screen still works then: say passes
// the null on and speakEnd checks for it.
void TransferLayer::buildMascot() {
    mascot = TouchArmature::create(kMascotArmature, 1);
    if (!mascot) {
        return; // logged by the character factory
    }
    const engine::Size window = windowSize();
    mascot->setScale(kMascotScale);
    mascot->setPosition(window.width / 12.0f, kMascotScale * 250.0f);
    mascot->playByIndex(0, 1);
    addChild(mascot, kMascotZOrder);
    mascot->setRectAndBeginPlay(0);
    // Of the callback slots only the last is filled, and it leads taps to onMascotClick.
    mascot->setTargetCallback(this, nullptr, nullptr, nullptr, nullptr,
                              static_cast<engine::SEL_CallFuncO>(&TransferLayer::onMascotClick));
}

// --- channel rows ------------------------------------------------------------------------------------------------

KwScrollView* TransferLayer::getScrollView() const {
    return dynamic_cast<KwScrollView*>(getChildByTag(kScrollViewTag));
}

// Null when there is no scroll view, for example after createScrollView failed, or when its
// container is of another type.
TouchNode* TransferLayer::getChannelContainer() const {
    KwScrollView* view = getScrollView();
    return view ? dynamic_cast<TouchNode*>(view->getContainer()) : nullptr;
}

// Rebuilds both rows from the session's current channel lists, so it serves the first build and
// "updateChannel" alike. The old view and the button references go first; otherwise cover updates
// would still reach buttons that are no longer shown. Sizes inside the container are unscaled, and
// kRowScale comes in only where they are compared with the window or become the view's size.
void TransferLayer::createScrollView() {
    removeChildByTag(kScrollViewTag);
    firstRowButtons.clear();
    secondRowButtons.clear();

    const engine::Size window = windowSize();
    TouchNode* container = TouchNode::create(false, TouchNode::kChannelButtons);
    container->setScale(kRowScale);
    pelStaticData* session = pelStaticData::shareData();
    const std::vector<NewChannelInfo> firstRow = session->getNewChannelInfo1();
    const std::vector<NewChannelInfo> secondRow = session->getNewChannelInfo2();

    // The second row lies at the bottom and is laid out first: the first row stands on it.
    const float rowStart = window.width / 4.0f;
    // Both rows start a quarter of the window's width in. `x` then advances by each button's own
    // width plus the gap, so covers of different widths do not overlap.
    float x = rowStart;
    float lastHeight = 0.0f;
    for (size_t j = 0; j < secondRow.size(); ++j) {
        ChannelButton* button = ChannelButton::create(secondRow[j], false, 2);
        // Tags run through both rows without a clash: with three channels in the first row, its
        // buttons get 1 to 3 and the second row begins at 4.
        button->setTag(int(firstRow.size() + j + 1));
        button->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        button->setPosition(x, 0.0f);
        container->addChild(button);
        secondRowButtons.emplace_back(button);
        x += button->getContentSize().width + kButtonGap;
        // The last button's height stands for the whole row. With an empty second row it stays 0,
        // and the first row then lies kRowGap above the bottom.
        lastHeight = button->getContentSize().height;
    }
    const float secondRowEnd = x;
    const float secondRowTop = lastHeight + kRowGap;

    x = rowStart;
    lastHeight = 0.0f;
    for (size_t i = 0; i < firstRow.size(); ++i) {
        ChannelButton* button = ChannelButton::create(firstRow[i], i == 0, 1);
        button->setTag(int(i + 1));
        button->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        button->setPosition(x, secondRowTop);
        container->addChild(button);
        firstRowButtons.emplace_back(button);
        x += button->getContentSize().width + kButtonGap;
        lastHeight = button->getContentSize().height;
    }
    const float firstRowTop = lastHeight + secondRowTop;

    // The content has to fill the window after scaling. For a window 1200 wide and a scale of 0.8,
    // rows of 1000 would show as 800, so the width is raised to 1500.
    float contentWidth = std::max(x, secondRowEnd);
    if (contentWidth * kRowScale < window.width) {
        contentWidth = window.width / kRowScale;
    }
    container->setContentSize(engine::Size(contentWidth, firstRowTop));

    const engine::Size viewSize(window.width, firstRowTop * kRowScale);
    KwScrollView* view = KwScrollView::create(viewSize, container);
    if (!view) {
        engine::logWarning("[course] transfer screen: the channel rows' scroll view cannot be built");
        // The buttons never reached the screen, so the lists must not keep them; loops over the
        // rows then simply find nothing.
        firstRowButtons.clear();
        secondRowButtons.clear();
        return;
    }
    view->setTag(kScrollViewTag);
    view->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    view->setBounceable(false);
    // The view passes its touches on to the container, which serves the channel buttons. The
    // callbacks capture plain pointers: a counted reference to the view, stored inside the view
    // itself, would keep it alive for good.
    view->setTouchCall(
        [container](engine::Touch* touch, engine::Event* event) { container->onTouchBegan(touch, event); },
        [container](engine::Touch* touch, engine::Event* event) { container->onTouchMoved(touch, event); },
        [view, container](engine::Touch* touch, engine::Event* event) {
            // A tap may enter a channel and take this screen off the scene; the view's own
            // handling still runs on return, so it stays alive until the frame ends.
            view->retain();
            view->autorelease();
            container->onTouchEnded(touch, event);
        },
        [container](engine::Touch* touch, engine::Event* event) { container->onTouchCancelled(touch, event); });
    addChild(view, kScrollViewZOrder);
    // Centred vertically, then lowered by 60. A view 400 high in a window 800 high sits at y =
    // 140.
    view->setPosition(0.0f, (window.height - viewSize.height) * 0.5f - 60.0f);
    view->setContentOffset(engine::Vec2(0.0f, 0.0f));
}

// --- greeting and speech -----------------------------------------------------------------------------------------

std::vector<std::string> TransferLayer::greetingFolders(int64_t serverTime, int hour, bool justRegistered) {
    // Festivals come first and beat the greeting for a new user, which in turn beats the hour of
    // the day. The hour ranges include both ends, and the last return takes what is left: 23 and 0
    // to 4. Each path gives at least one folder, which the random choice in start relies on.
    for (const Festival& festival : kFestivals) {
        if (serverTime >= festival.start && serverTime <= festival.start + kFestivalLength) {
            return {festival.folder};
        }
    }
    if (justRegistered) {
        return numberedFolders(2, 3);
    }
    if (hour >= 5 && hour <= 9) {
        return numberedFolders(4, 6);
    }
    if (hour >= 10 && hour <= 18) {
        return numberedFolders(7, 9);
    }
    if (hour >= 19 && hour <= 22) {
        return numberedFolders(10, 12);
    }
    return numberedFolders(13, 15);
}

void TransferLayer::start() {
    Utils* utils = Utils::GetInstance();
    const int64_t now = utils->getCurServerTime();
    // The stored time is replaced only when it is absent or older than this moment, so the first
    // visit since then is the one kept. With now = 100000 and 20000 subtracted, the limit is
    // 80000: a stored 70000 becomes 100000, while 90000 stays.
    const int64_t midnight = now - utils->getCurTimeNum();
    // The uid is part of the key, so users sharing a device keep separate times.
    const std::string key = kPreLoginKey + std::to_string(pelStaticData::shareData()->getUserData().uid);
    engine::UserDefault* store = engine::UserDefault::getInstance();
    const int stored = store->getIntegerForKey(key.c_str(), 0);
    if (stored == 0 || stored < midnight) {
        // The store takes an int, so the 64-bit time is limited to the 32-bit range first instead
        // of wrapping to an unrelated value.
        store->setIntegerForKey(key.c_str(), int(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX)));
        store->flush();
    }

    LineData* data = LineData::getInstance();
    // sayHello clears this flag below, so running start again, as "closeUserRegistered" does,
    // greets again only if something has set it in the meantime. The flag is cleared even when
    // pelSpeak declined to speak.
    if (data->firstEntry) {
        const std::vector<std::string> folders =
            greetingFolders(now, utils->getLocalTime().tm_hour, utils->isJustRegistered());
        const std::string& folder = folders[size_t(randomBetween(0, int(folders.size()) - 1))];
        pelSpeak(kAudioFolder + folder + "/", false, true);
    }
    sayHello();
}

void TransferLayer::sayHello() {
    LineData* data = LineData::getInstance();
    data->resetTodayFirstLogin();
    data->firstEntry = false;
}

// Requests are dropped, not queued: without `interrupt`, a call during running speech has no
// effect. With it, the flag is cleared and the old speech cancelled first, so the test below lets
// the new one through, provided isNativeZoomMax agrees.
void TransferLayer::pelSpeak(const std::string& audioFolder, bool interrupt, bool withMascot) {
    if (!speak) {
        return; // off the scene
    }
    if (interrupt) {
        speaking = false;
        speak->cancelMyAction();
    }
    if (speaking || !Utils::GetInstance()->isNativeZoomMax()) {
        return;
    }
    say(audioFolder, withMascot);
}

void TransferLayer::pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>&,
                             bool withMascot) {
    pelSpeak(audioFolder, interrupt, withMascot);
}

void TransferLayer::say(const std::string& audioFolder, bool withMascot) {
    // Set before the call, so that an end reported from within sayCfg is not overwritten
    // afterwards.
    speaking = true;
    const bool started =
        speak->sayCfg(withMascot ? mascot : nullptr, audioFolder, this,
                      static_cast<engine::SEL_CallFunc>(&TransferLayer::speakEnd), -1, std::string(), true, false, 0);
    if (!started) {
        // Nothing plays, so no end would ever clear the flag and the mascot would stay deaf to taps.
        speaking = false;
    }
}

// Runs speakEnd itself rather than waiting for a callback, so the flag is clear and the mascot
// back in its first pose on return. This also holds when the speech object is already gone.
void TransferLayer::stopSpeak() {
    if (speak) {
        speak->cancelMyAction();
    }
    speakEnd();
}

void TransferLayer::speakEnd() {
    speaking = false;
    if (mascot) {
        // Speech may have switched the mascot to another armature; this restores the one
        // buildMascot started with and repeats its play call.
        mascot->changeArmature(kMascotArmature, 0);
        mascot->playByIndex(0, 1);
    }
}

void TransferLayer::onMascotClick(engine::Ref*) {
    if (speaking || !speak) {
        return;
    }
    // Picks one of two folders, zov016 or zov017. It calls say directly, so the isNativeZoomMax
    // condition of pelSpeak does not apply to taps on the mascot.
    say(kAudioFolder + numberedFolder(randomBetween(16, 17)) + "/", true);
}

// --- messages ----------------------------------------------------------------------------------------------------

void TransferLayer::updateMsg(const std::string& name) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (name == "updateUserInfo") {
        pelStaticData* session = pelStaticData::shareData();
        // The session copy is renewed even without a user info node, so other readers of the
        // session see the new data too.
        session->setUserData(Utils::GetInstance()->getUserInfo());
        if (userInfo) {
            const BabyInfo user = session->getUserData();
            userInfo->setUserName(user.name);
            userInfo->setUserIcon(user.headpath);
            userInfo->setCoin(float(user.wiseCoin));
            userInfo->setLevel(float(user.level));
        }
    } else if (name == "clearSpeak") {
        stopSpeak();
    } else if (name == "updateChannel") {
        createScrollView();
    } else if (name == "closeUserRegistered") {
        start();
    } else if (name == "operatercover" || name == "update_channel_cover") {
        // Buttons are not matched to the picture that arrived: each one runs getCover again, and
        // those whose file is now valid switch over.
        for (const auto* row : {&firstRowButtons, &secondRowButtons}) {
            for (const engine::RefPtr<ChannelButton>& button : *row) {
                button->updateCover();
            }
        }
    } else if (name == "gotoChannel_clickchannel") {
        // Read once before the search, because a click may change the shared value while the loops
        // still compare against it.
        const int32_t wanted = LineData::getInstance()->pendingChannelId;
        // Copies: entering the channel may rebuild or drop the rows.
        const std::vector<engine::RefPtr<ChannelButton>> rows[] = {firstRowButtons, secondRowButtons};
        for (const auto& row : rows) {
            for (const engine::RefPtr<ChannelButton>& button : row) {
                if (button->getChannelInfo().channelId == wanted) {
                    // Follows the same path as a finger tap, including the check for allowed
                    // entry, but without the click sound, which touchEnded plays.
                    button->clickCallBack(button.get());
                    break;
                }
            }
        }
    } else if (name == "operate_result") {
        if (userInfo) {
            userInfo->setOperateBtnVisible();
        }
    }
}

// --- lifecycle ---------------------------------------------------------------------------------------------------

void TransferLayer::onEnter() {
    Layer::onEnter();
    Utils::GetInstance()->statisticsEvent(kEnterEvent);
}

// The speech is cancelled while the layer is still whole, since speakEnd is called on it. With
// `speak` null, pelSpeak and onMascotClick return early, and clearing `speaking` by hand makes up
// for the end callback that cancelled speech may not deliver.
void TransferLayer::onExit() {
    if (speak) {
        speak->cancelMyAction();
        speak = nullptr;
    }
    speaking = false;
    Layer::onExit();
}
