// The course scene: what building it does, its screens, the mailbox, the back key and the error dialogs.

#include "voraSceneFixture.h"

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "scenes/TipNode.h"
#include "support/InputInjector.h"

namespace coursetest {
namespace {

using engine::EventKeyboard;
using voraSceneTest = voraSceneFixture;

// Goes through the fixture's open(), which runs the scene and lets it build itself. The screens
// are empty layers because the fixture's screen builder returns null, so the test sees the scene's
// own work: which tag and name a screen gets, which dialogs exist and what the host is asked.
TEST_F(voraSceneTest, BuildingShowsTheTransferScreenAndAsksForTheChannelList) {
    voraScene* scene = open();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SceneHooks::getCourseScene(), scene);
    EXPECT_EQ(scene->getLastShownTag(), voraScene::kTransferTag);
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kTransferTag);
    ASSERT_NE(scene->getChildByTag(voraScene::kTransferTag), nullptr);
    EXPECT_EQ(scene->getChildByTag(voraScene::kTransferTag)->getName(), voraScene::kTransferName);
    // The platform dialog is built along with the scene but kept hidden, so code that needs it,
    // such as the back key, toggles its visibility and does not create it.
    engine::Node* platformDialog = scene->getChildByName(voraSceneDialogs::kPlatformDialogName);
    ASSERT_NE(platformDialog, nullptr);
    EXPECT_FALSE(platformDialog->isVisible());
    EXPECT_EQ(platformDialog->getLocalZOrder(), voraSceneDialogs::kPlatformDialogZOrder);

    // Path, params and key are joined by bars. The params are empty here, which is why two bars
    // meet. Comparing the whole list also proves that building the scene sends this one request
    // and no second one.
    EXPECT_EQ(pathRequests(), (std::vector<std::string>{"channel/list||channellist"}));
    EXPECT_TRUE(data()->firstEntry);
    EXPECT_EQ(pelStaticData::shareData()->getUserData().name, "Mia") << "the host's user data is copied";
}

// The model outlives a scene, so values left by an earlier visit are planted before open(). A
// lessonStarting flag that survived the build would keep the back key from working, as the BackKey
// rows show.
TEST_F(voraSceneTest, ABuildWithTheModelKeptStartsItOver) {
    data()->lessonStarting = true;
    data()->pendingChannelId = 4;
    data()->firstEntry = false;
    open();
    EXPECT_FALSE(data()->lessonStarting);
    EXPECT_EQ(data()->pendingChannelId, 0);
    EXPECT_TRUE(data()->firstEntry);
}

// Follows one scene through a chain of switches, so each step starts from the state the step
// before it left. The order of the blocks matters.
TEST_F(voraSceneTest, ShowLayerRemovesTheOldScreenOrTheOneShownLast) {
    voraScene* scene = open();
    // Puts the line screen in the transfer screen's place, so the old tag becomes the transfer tag
    // and the new one the line tag.
    scene->updataLineCourseData();
    EXPECT_EQ(scene->getChildByTag(voraScene::kTransferTag), nullptr);
    ASSERT_NE(scene->getChildByTag(voraScene::kCourseLineTag), nullptr);
    EXPECT_EQ(scene->getChildByTag(voraScene::kCourseLineTag)->getName(), voraScene::kCourseLineName);
    EXPECT_EQ(scene->getCurShowLayerTag(), voraScene::kCourseLineTag);
    EXPECT_EQ(scene->getShowOldTag(), voraScene::kTransferTag);
    EXPECT_EQ(scene->getShowNewTag(), voraScene::kCourseLineTag);

    scene->showLayer(0, voraScene::kTransferTag); // no tag 0: the line, shown last, goes
    EXPECT_EQ(scene->getChildByTag(voraScene::kCourseLineTag), nullptr);
    EXPECT_NE(scene->getChildByTag(voraScene::kTransferTag), nullptr);

    // Tag 7 has no screen. The transfer screen goes and nothing takes its place, so the current
    // tag reads 0 while the last shown tag still records the 7 that was asked for.
    scene->showLayer(voraScene::kTransferTag, 7); // builds nothing
    EXPECT_EQ(scene->getCurShowLayerTag(), 0);
    EXPECT_EQ(scene->getLastShownTag(), 7);

    // Starts with no screen present, so the count below can only come from these two calls.
    scene->createTransferLayer();
    scene->createTransferLayer();
    size_t transfers = 0;
    for (engine::Node* child : scene->getChildren()) {
        transfers += child->getTag() == voraScene::kTransferTag;
    }
    EXPECT_EQ(transfers, 1u) << "a second build replaces the first";
    // Hiding does not remove the screen: it can still be found by its tag afterwards.
    scene->setCurShowLayerVisible(false);
    EXPECT_FALSE(scene->getChildByTag(voraScene::kTransferTag)->isVisible());
}

// --- messages --------------------------------------------------------------------------------------------------

struct MessageCase {
    // Both the message sent to the scene and the label printed when a row fails.
    const char* name;
    std::vector<std::string> heard; // by the two probes, in order
};

// Both probes write into the one list heard_, so comparing it whole checks the order between the
// screens as well as the text. A name the scene does not know is still passed on, while the two
// names with an empty list reach neither screen.
TEST_F(voraSceneTest, MessagesReachTheScreensLineFirst) {
    const MessageCase cases[] = {
        {"updateChannel", {"line:updateChannel", "transfer:updateChannel"}},
        {"gotoChannel_clickchannel", {"line:gotoChannel_clickchannel", "transfer:gotoChannel_clickchannel"}},
        {"update_channel_cover", {"line:update_channel_cover", "transfer:update_channel_cover"}},
        {"operatercover", {"line:operatercover", "transfer:operatercover"}},
        {"operate_result", {"line:operate_result", "transfer:operate_result"}},
        {"closeUserRegistered", {"line:closeUserRegistered", "transfer:closeUserRegistered"}},
        {"updateUserInfo", {"line:updateUserInfo", "transfer:updateUserInfo"}},
        {"clearSpeak", {"line:clearSpeak", "transfer:clearSpeak"}},
        {"watchBack", {"line:watchBack", "transfer:watchBack"}},
        {"taskprogress", {"line:taskprogress", "transfer:taskprogress"}},
        {"redFlagOver", {"line:redFlagOver", "transfer:redFlagOver"}},
        {"showExpCoinEffect", {"line:showExpCoinEffect", "transfer:showExpCoinEffect"}},
        {"beforeCourse", {"line:beforeCourse", "transfer:beforeCourse"}},
        {"coverDownloadok", {"line:coverDownloadok", "transfer:coverDownloadok"}},
        {"updateTrainIcon", {"line:updateTrainIcon", "transfer:updateTrainIcon"}},
        {"no such message", {"line:no such message", "transfer:no such message"}},
        {"get_course_info_error", {"line:get_course_info_error", "transfer:get_course_info_error"}},
        {"gotoChannel_noclick", {}},
        {"gotoLineTrainingChannel", {}},
    };
    voraScene* scene = open();
    // Puts both screens in the scene at once. No line screen exists yet, so for that tag the probe
    // is simply added.
    probeScreens(scene, {voraScene::kTransferTag, voraScene::kCourseLineTag});
    for (const MessageCase& row : cases) {
        // The list grows with each message, so without this a row would also see what the rows
        // before it left.
        heard_.clear();
        scene->updateMsg(row.name);
        EXPECT_EQ(heard_, row.heard) << row.name;
    }
}

// The scene passes the message on first and then shows its own dialog. The text carries a support
// account: a built-in one while the user defaults hold none, otherwise the stored one.
TEST_F(voraSceneTest, ACourseDetailsFailureShowsTheFailureTextAfterTheScreensHeardIt) {
    voraScene* scene = open();
    probeScreens(scene, {voraScene::kTransferTag});
    scene->updateMsg("get_course_info_error");
    EXPECT_EQ(heard_, (std::vector<std::string>{"transfer:get_course_info_error"}));
    EXPECT_EQ(voraSceneDialogs::plainDialogText(scene), "拉取课程失败，请退出重试，或微信联系客服【pelorinkefu】");

    // Stored while the first dialog is still up, so the second message must read the account again
    // and change the text of the dialog already there.
    engine::UserDefault::getInstance()->setStringForKey(voraSceneDialogs::kServiceAccountKey, "mia_helps");
    scene->updateMsg("get_course_info_error");
    EXPECT_EQ(voraSceneDialogs::plainDialogText(scene), "拉取课程失败，请退出重试，或微信联系客服【mia_helps】");
    size_t dialogs = 0;
    for (engine::Node* child : scene->getChildren()) {
        dialogs += child->getName() == voraSceneDialogs::kPlainDialogName;
    }
    EXPECT_EQ(dialogs, 1u) << "one dialog, its text replaced";
}

// A screen that switches screens while it hears a message: the screen that left hears nothing more.
TEST_F(voraSceneTest, AScreenLeavingDuringAMessageHearsNoMore) {
    voraScene* scene = open();
    probeScreens(scene, {voraScene::kTransferTag, voraScene::kCourseLineTag});
    // Frees the line tag for the Switcher below. The line place is the one that hears a message
    // first, so the switch happens before the transfer screen's turn.
    scene->removeChildByTag(voraScene::kCourseLineTag);
    class Switcher : public engine::Layer, public CourseScreen {
    public:
        // Old and new tag are the same, so the transfer screen is removed and built again under
        // the same tag while updateMsg of the scene is still going through the screens.
        void updateMsg(const std::string&) override { voraScene::getInstance()->showLayer(100, 100); }
        void pelSpeak(const std::string&, bool, const std::function<void()>&, bool) override {}
    };
    // Follows the usual create sequence by hand: autorelease gives up the reference from new, and
    // addChild then keeps the layer alive.
    auto* switcher = new Switcher();
    switcher->init();
    switcher->autorelease();
    scene->addChild(switcher, 0, voraScene::kCourseLineTag);
    // The line screen replaces the transfer probe with a new transfer screen while it hears the message.
    scene->updateMsg("watchBack");
    // The removed probe would have added "transfer:watchBack" had the scene gone on to use it. The
    // screen that replaced it is an empty layer and records nothing.
    EXPECT_TRUE(heard_.empty());
    EXPECT_NE(scene->getChildByTag(voraScene::kTransferTag), nullptr);
}

// The end callback goes to the line screen alone. Handed to both, it could run twice for one piece
// of speech.
TEST_F(voraSceneTest, SpeechGoesToBothScreensTheTransferScreenWithoutAnEnd) {
    voraScene* scene = open();
    probeScreens(scene, {voraScene::kTransferTag, voraScene::kCourseLineTag});
    // The probe adds a word for each argument that is set, so the missing "onEnd" in the transfer
    // entry shows that this screen got an empty function, while folder, interrupt and mascot
    // arrive unchanged at both.
    scene->pelSpeak(
        "vora/audio/zov001/", true, [] {}, true);
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:speak vora/audio/zov001/ interrupt onEnd mascot",
                                                "transfer:speak vora/audio/zov001/ interrupt mascot"}));
}

// The call leaves a line in the log and sends no message to the screen.
TEST_F(voraSceneTest, ReloadChangesNothing) {
    voraScene* scene = open();
    probeScreens(scene, {voraScene::kTransferTag});
    scene->reload(7);
    EXPECT_TRUE(heard_.empty());
    EXPECT_TRUE(log().contains("[course] reload 7"));
}

// --- back key --------------------------------------------------------------------------------------------------

struct BackCase {
    const char* what;
    // Whether the line screen is opened before the key, otherwise the transfer screen stays up.
    bool onLine;
    bool lessonStarting;
    // Tag of the screen expected once the key has been released.
    int shownAfter;
    // How often the host's own back handler must have been called.
    size_t hostBacks;
    bool plainDialogLeft;
};

// The rows cross the two screens with the lessonStarting flag. While a lesson starts, the key
// neither switches screens nor reaches the host, and the plain dialog stays. Otherwise the line
// screen gives way to the transfer screen, and from the transfer screen the host takes over. The
// platform dialog is hidden in all four rows.
TEST_F(voraSceneTest, BackKey) {
    const BackCase cases[] = {
        {"line: back to the transfer screen", true, false, voraScene::kTransferTag, 0, false},
        {"transfer: the host leaves", false, false, voraScene::kTransferTag, 1, false},
        {"line while a lesson starts", true, true, voraScene::kCourseLineTag, 0, true},
        {"transfer while a lesson starts", false, true, voraScene::kTransferTag, 0, true},
    };
    for (const BackCase& row : cases) {
        SCOPED_TRACE(row.what);
        voraScene* scene = open();
        if (row.onLine) {
            scene->updataLineCourseData();
        }
        // Both dialogs are put up before the key, so the checks below can tell which of them it
        // takes away.
        voraSceneDialogs::showPlainDialog(scene, "notice");
        scene->getChildByName(voraSceneDialogs::kPlatformDialogName)->setVisible(true);
        data()->lessonStarting = row.lessonStarting;
        // Forgets the calls of earlier rows. The second row makes one host call, which the last
        // two rows, expecting 0, would otherwise count as theirs.
        host_.clearCalls();

        testing_support::InputInjector input(*headless_);
        // The scene acts on the release of the key, so the press alone must leave the screen as it
        // was.
        input.pressKey(EventKeyboard::KeyCode::KEY_BACK);
        EXPECT_EQ(scene->getCurShowLayerTag(), row.onLine ? voraScene::kCourseLineTag : voraScene::kTransferTag)
            << "a press does nothing";
        input.releaseKey(EventKeyboard::KeyCode::KEY_BACKSPACE);
        EXPECT_TRUE(scene->getChildByName(voraSceneDialogs::kPlatformDialogName)->isVisible()) << "another key";
        input.releaseKey(EventKeyboard::KeyCode::KEY_BACK);

        EXPECT_EQ(scene->getCurShowLayerTag(), row.shownAfter);
        EXPECT_EQ(callsTo(kPelorin, "onKeyBackPressed", "()V"), row.hostBacks);
        EXPECT_FALSE(scene->getChildByName(voraSceneDialogs::kPlatformDialogName)->isVisible());
        // The text is empty once the dialog is gone, so one comparison covers both outcomes.
        EXPECT_EQ(voraSceneDialogs::plainDialogText(scene), row.plainDialogLeft ? "notice" : "");
        data()->lessonStarting = false;
    }
}

// --- touches ---------------------------------------------------------------------------------------------------

TEST_F(voraSceneTest, TouchesAreTakenAndHideTheTipBubble) {
    voraScene* scene = open();
    TipNode* tip = TipNode::getIntance(scene);
    ASSERT_NE(tip, nullptr);
    tip->showTips("金币", engine::Vec2(500, 400), false, true, true);
    // Without this the later check that the bubble is hidden would pass even if it had never been
    // shown.
    ASSERT_TRUE(tip->isShown());
    // A touch the screens would get, were the scene not taking it.
    int under = 0;
    // Claims every touch that gets as far as this listener, so a single tap let through by the
    // scene would raise the count.
    auto* below = engine::EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++under;
        return true;
    };
    headless_->director()->getEventDispatcher()->addEventListenerWithFixedPriority(below, 1);

    testing_support::InputInjector input(*headless_);
    input.tap(engine::Vec2(20, 20));
    EXPECT_FALSE(tip->isShown()) << "a touch away from the bubble hides it";
    EXPECT_EQ(under, 0) << "swallowed";
    // The listener's lambda refers to the local counter, and the dispatcher lives until TearDown,
    // so the listener has to go before this function returns.
    headless_->director()->getEventDispatcher()->removeEventListener(below);
}

} // namespace
} // namespace coursetest
