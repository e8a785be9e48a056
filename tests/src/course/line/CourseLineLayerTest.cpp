// The course line screen: what it builds, the mascot, the back-to-current button, the return from a lesson and the
// rewards.

#include "CourseLineTestSupport.h"

#include "course/dialogs/CoinRewardDialog.h"
#include "course/dialogs/voraDialog.h"
#include "engine/label/Label.h"
#include "engine/label/LabelAtlas.h"
#include "engine/ui/Button.h"
#include "scenes/TipNode.h"
#include "support/InputInjector.h"

namespace coursetest {
namespace {

// Drives a course line screen inside the headless course scene and checks it through its own
// getters, the shared course model, the recorded host calls and the scripted characters. A test
// puts the model and user data in place, opens the screen, then plays the outside world by hand:
// messages by name, clicks, the end of a saying, the end of a character's movement. Rewards depend
// on order: the user data from before the lesson is kept first, then the red flag's end and the
// new user data must both arrive, in either order, before a dialog, the coin count or a closing
// saying follows.
class CourseLineLayerTest : public CourseLineFixture {
protected:
    /// The line screen over a line of `lessons` lessons, `done` of them complete, with the user's coins and level.
    CourseLineLayer* openScreen(int lessons, int done, int coins = 120, int level = 19) {
        // Opening the scene starts the model over, so the line and the user are set inside the
        // callback, after that reset and before the screen is created. Data set earlier would not
        // survive to be shown.
        return openLineScreen([&]() {
            putLine(makeLine(lessons, done));
            setUser(coins, level);
        });
    }
    // Writes straight into the shared user data and sends no message, so an open screen keeps
    // showing its old numbers until it is told to update.
    void setUser(int coins, int level) {
        BabyInfo& user = pelStaticData::shareData()->getUserData();
        user.wiseCoin = coins;
        user.level = level;
    }
    /// The child came back from the current lesson, which the server now counts as complete, and the host reports
    /// the new coins and level; the line's answer and the user data arrive in that order.
    void returnFromLesson(CourseLineLayer* screen, int coins, int level) {
        headless_->advance(0.5f); // the current lesson's panel is open
        SigleLineLayer* view = screen->getLineView();
        // Marks the current lesson as the one the child went into, before the return is reported.
        data()->curCourse = view->getCurCourseButton()->getData();
        // This message keeps a copy of the user data as the values from before the lesson. It has
        // to come before setUser below, or old and new would be equal and there would be no reward
        // to show.
        screen->updateMsg("watchBack");
        // The line's head occupies place 0 of the model's list, so the view's index of the current
        // lesson can be used as it is: with two lessons done it is 3, the third lesson.
        completeInModel(static_cast<size_t>(view->getCurCourseIndex()));
        data()->updateHadPlayForAllLineCourseData(kChannel, false);
        screen->updateMsg("taskprogress");
        headless_->advance(0.25f); // the red flag starts
        LineCharacter* flag = LineCharacter::find("flag_a");
        ASSERT_NE(flag, nullptr);
        // The end of the flag's movement supplies the red flag half of the reward check; the user
        // data message below supplies the other half.
        flag->endMovement();
        setUser(coins, level);
        screen->updateMsg("updateUserInfo");
    }
    /// The mascot's greeting ends.
    void endGreeting() {
        // The saying must be ended before the calls are cleared, because endSaying looks up the
        // sound to end in those recorded calls. Afterwards lastSaying and played see just what
        // follows the greeting.
        endSaying();
        host_.clearCalls();
    }
    // Null when there is no dialog or it is of another type, so callers check the result before
    // using it.
    CoinRewardDialog* coinDialog(CourseLineLayer* screen) {
        return dynamic_cast<CoinRewardDialog*>(screen->getCoinRewardDialog());
    }
};

TEST_F(CourseLineLayerTest, BuildingLaysOutTheScreenAndGreets) {
    // The pictures are written before the screen opens because the expected positions come from
    // their sizes.
    newline("back.png", 90, 60);
    picture("vora/img/main/0/icon_panle.png", 240, 60);
    picture("vora/img/main/0/icon_money.png", 40, 40);
    CourseLineLayer* screen = openScreen(6, 2, 120);
    EXPECT_TRUE(data()->getIsNewLineCourse());
    EXPECT_FALSE(data()->lessonStarting);
    EXPECT_FALSE(data()->redFlagPending);

    ASSERT_NE(screen->getLineView(), nullptr);
    EXPECT_EQ(screen->getLineView()->getTag(), CourseLineLayer::kLineTag);
    EXPECT_EQ(screen->getLineView()->getCurCourseIndex(), 3);
    EXPECT_EQ(screen->getTitleLabel()->getString(), "Spring line");

    engine::Button* back = screen->getBackButton();
    // Pictures are laid out at two thirds of their size with a margin of 13: the 90 by 60 button
    // becomes 60 by 40, so its centre is at x = 30 + 13 = 43 and y = 768 - 13 - 20 = 735.
    EXPECT_FLOAT_EQ(back->getPositionX(), 90.0f * 2 / 3 * 0.5f + 13.0f);
    EXPECT_FLOAT_EQ(back->getPositionY(), 768.0f - 13.0f - 60.0f * 2 / 3 * 0.5f);
    EXPECT_FLOAT_EQ(screen->getTitleLabel()->getPositionX(), back->getPositionX() + (45.0f + 20.0f) * 2 / 3);
    EXPECT_FLOAT_EQ(screen->getCoinPanel()->getPositionX(), kWidth - (120.0f + 20.0f) * 2 / 3);
    EXPECT_EQ(screen->getCoinLabel()->getString(), "120");
    // The counter sits between the icon's right edge and the panel's, 20 points left.
    EXPECT_FLOAT_EQ(screen->getCoinLabel()->getPositionX(), (240.0f + 100.0f + 20.0f) * 0.5f - 20.0f);
    EXPECT_FALSE(screen->getBackToCurrentButton()->isVisible());

    LineCharacter* mascot = LineCharacter::find("zov_pel8z");
    ASSERT_NE(mascot, nullptr);
    EXPECT_EQ(mascot->getTagValue(), 1);
    EXPECT_FLOAT_EQ(mascot->getScale(), CourseLineLayer::kMascotScale);
    EXPECT_FLOAT_EQ(mascot->getPositionX(), kWidth / 9);
    EXPECT_EQ(mascot->getLocalZOrder(), 100);
    const int greeting = sayingNumber(lastSaying());
    // The greeting may be any of four sayings, so a range is checked. A sound that is not a saying
    // gives -1 and fails the lower bound.
    EXPECT_GE(greeting, 18);
    EXPECT_LE(greeting, 21);
    EXPECT_TRUE(screen->isSpeaking());
    ASSERT_EQ(host_.callsTo("statisticsEvent").size(), 1u);
    EXPECT_EQ(host_.callsTo("statisticsEvent")[0].args[0].asString(), "jr_lj_5");
}

TEST_F(CourseLineLayerTest, AMascotTapDuringTheGreetingIsIgnored) {
    CourseLineLayer* screen = openScreen(4, 1);
    LineCharacter* mascot = LineCharacter::find("zov_pel8z");
    const size_t before = playedSounds().size();
    mascot->click();
    EXPECT_EQ(playedSounds().size(), before);
    endGreeting();
    EXPECT_FALSE(screen->isSpeaking());
    // The record reads as movement index, then loop count.
    EXPECT_EQ(mascot->plays.back(), "0/1") << "back to its idle loop";

    mascot->click();
    const int folder = sayingNumber(lastSaying());
    EXPECT_GE(folder, 24);
    EXPECT_LE(folder, 27);
    EXPECT_TRUE(screen->isSpeaking());

    endSaying();
    // The saying has ended by now, so the starting lesson is the one thing left that can block the
    // tap.
    data()->lessonStarting = true;
    host_.clearCalls();
    mascot->click();
    EXPECT_TRUE(playedSounds().empty()) << "ignored while a lesson starts";
}

TEST_F(CourseLineLayerTest, PelSpeakWaitsForTheLineInProgressUnlessItInterrupts) {
    CourseLineLayer* screen = openScreen(4, 1);
    int ends = 0;
    // With the second argument false the request does not replace the greeting. Its callback
    // shares the counter with the next request, so the count of 1 further down also shows that
    // this one was dropped and not run later.
    screen->pelSpeak(
        "vora/audio/zov030/", false, [&ends]() { ++ends; }, true);
    EXPECT_GE(sayingNumber(lastSaying()), 18) << "the greeting goes on";
    screen->pelSpeak(
        "vora/audio/zov022/", true, [&ends]() { ++ends; }, true);
    EXPECT_EQ(lastSaying(), "vora/audio/zov022/zov022.mp3");
    endSaying();
    EXPECT_EQ(ends, 1);
    // Reports the end of the same sound a second time; the callback was used up by the first
    // report.
    endSaying();
    EXPECT_EQ(ends, 1) << "once";

    screen->updateMsg("clearSpeak");
    EXPECT_FALSE(screen->isSpeaking());
    // The fixture ships sayings 18 to 42, so folder 99 has nothing to play.
    screen->pelSpeak(
        "vora/audio/zov099/", false, [&ends]() { ++ends; }, true);
    EXPECT_FALSE(screen->isSpeaking()) << "a line that cannot start leaves the mascot free";
}

// --- the back-to-current button --------------------------------------------------------------------------------

TEST_F(CourseLineLayerTest, TheBackToCurrentButtonShowsWhileTheCurrentLessonIsOutOfSight) {
    CourseLineLayer* screen = openScreen(12, 1);
    SigleLineLayer* view = screen->getLineView();
    headless_->step();
    EXPECT_FALSE(screen->getBackToCurrentButton()->isVisible());

    // Lesson 2 is the current one; moving the content 1500 points left on a 1024 point wide screen
    // puts it out of sight. The button's state is worked out per frame, hence the step before the
    // check.
    view->getTableView()->setContentOffset(engine::Vec2(-1500.0f, 0.0f));
    headless_->step();
    EXPECT_TRUE(screen->getBackToCurrentButton()->isVisible()) << "the next frame";

    // Drops the event sent on opening, so the single one counted at the end belongs to the click.
    host_.clearCalls();
    screen->onBackToCurrentClick();
    EXPECT_EQ(TaskPanel::current() ? TaskPanel::current()->getButton() : nullptr, nullptr) << "the panel hides";
    // The scroll back finishes within this time; the panel reopens on the current lesson after the
    // further wait below.
    headless_->advance(0.6f);
    EXPECT_FLOAT_EQ(view->getTableView()->getContentOffset().x, 0.0f) << "lesson 2 fits the first screen";
    EXPECT_FALSE(screen->getBackToCurrentButton()->isVisible());
    headless_->advance(0.3f);
    ASSERT_NE(TaskPanel::current(), nullptr);
    EXPECT_EQ(TaskPanel::current()->getButton(), view->getCurCourseButton());
    ASSERT_EQ(host_.callsTo("statisticsEvent").size(), 1u);
    EXPECT_EQ(host_.callsTo("statisticsEvent")[0].args[0].asString(), "dj_lj_5_back");
}

// --- the return from a lesson ----------------------------------------------------------------------------------

TEST_F(CourseLineLayerTest, WatchBackAsksForProgressCoinsAndTeacherAndKeepsTheUserData) {
    CourseLineLayer* screen = openScreen(4, 1, 120, 19);
    // Set beforehand so that the message can be seen to clear it.
    data()->lessonStarting = true;
    host_.clearCalls();
    screen->updateMsg("watchBack");
    EXPECT_TRUE(pelStaticData::shareData()->lessonRewardPending);
    EXPECT_EQ(pelStaticData::shareData()->userDataBeforeLesson.wiseCoin, 120);
    EXPECT_FALSE(data()->lessonStarting);
    std::vector<std::string> queued;
    for (const DataInfo& record : DownLoadUtil::getInstance()->getDownLoadQueue()) {
        queued.push_back(record.key);
    }
    // Looks for the keys anywhere in the queue, so other records and their order do not matter.
    for (const char* key : {"taskprogress", "getcoinexp", "banzhureninfo"}) {
        EXPECT_NE(std::find(queued.begin(), queued.end(), key), queued.end()) << key;
    }
}

TEST_F(CourseLineLayerTest, UpdateUserInfoWithoutAPendingRewardChangesNothing) {
    CourseLineLayer* screen = openScreen(4, 1, 120);
    // No return from a lesson was announced, so the message must leave the counter at 120 although
    // the data now says 500.
    setUser(500, 40);
    screen->updateMsg("updateUserInfo");
    EXPECT_FALSE(screen->isUserInfoArrived());
    EXPECT_EQ(screen->getCoinLabel()->getString(), "120");
    EXPECT_EQ(screen->getCoinRewardDialog(), nullptr);
    screen->updateMsg("redFlagOver");
    EXPECT_EQ(screen->getCoinRewardDialog(), nullptr) << "half of the check only";
}

TEST_F(CourseLineLayerTest, RewardsWaitForBothHalvesAndBeforeCourseClearsThem) {
    CourseLineLayer* screen = openScreen(4, 1, 120);
    // Does by hand what the return message does: keeps the old data and marks the reward as
    // pending. The order matters, since the next change to 135 must not reach the copy.
    pelStaticData::shareData()->userDataBeforeLesson = pelStaticData::shareData()->getUserData();
    pelStaticData::shareData()->lessonRewardPending = true;
    setUser(135, 19);

    screen->updateMsg("redFlagOver");
    EXPECT_TRUE(screen->isRedFlagDone());
    EXPECT_EQ(screen->getCoinRewardDialog(), nullptr);
    screen->updateMsg("beforeCourse");
    EXPECT_FALSE(screen->isRedFlagDone());
    screen->updateMsg("updateUserInfo");
    EXPECT_EQ(screen->getCoinRewardDialog(), nullptr) << "the red flag half was cleared";
    EXPECT_TRUE(screen->isUserInfoArrived());

    screen->updateMsg("redFlagOver");
    EXPECT_NE(screen->getCoinRewardDialog(), nullptr);
    // Showing the reward uses up both halves and the pending mark, so a repeated message cannot
    // pay out the same lesson twice.
    EXPECT_FALSE(screen->isUserInfoArrived());
    EXPECT_FALSE(screen->isRedFlagDone());
    EXPECT_FALSE(pelStaticData::shareData()->lessonRewardPending);
}

TEST_F(CourseLineLayerTest, CoinsEarnedShowTheDialogThenFlyAndCountUpOverOneSecond) {
    CourseLineLayer* screen = openScreen(5, 2, 120, 19);
    endGreeting();
    returnFromLesson(screen, 135, 19);
    CoinRewardDialog* dialog = coinDialog(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->getLocalZOrder(), CourseLineLayer::kRewardDialogZOrder);
    EXPECT_FLOAT_EQ(dialog->getScale(), 2.0f / 3.0f);
    ASSERT_NE(dialog->getCoinLabel(), nullptr);
    EXPECT_EQ(dialog->getCoinLabel()->getString(), "智慧币 x15");
    EXPECT_EQ(screen->getCoinLabel()->getString(), "120");

    // Closing the dialog starts the flying coins and the counter together.
    dialog->closeDialog(1);
    EXPECT_EQ(screen->getCoinRewardDialog(), nullptr);
    LineCharacter* coins = LineCharacter::find("JOB003_ui_jinbidh");
    ASSERT_NE(coins, nullptr);
    EXPECT_TRUE(coins->isVisible());
    EXPECT_EQ(coins->getTag(), CourseLineLayer::kCoinEffectTag);
    EXPECT_FLOAT_EQ(coins->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(coins->getPositionY(), screen->getCoinEffectAnchor().y - 35.0f);
    EXPECT_TRUE(screen->isCoinCounting());

    std::vector<int> shown;
    // Seventy frames last about 1.17 seconds, longer than the count. Entry i is taken after i + 1
    // frames: entry 29 is at 0.5 s, about 120 + 7.5, and entry 55 at 0.93 s, about 134, still
    // short of 135.
    for (int frame = 0; frame < 70; ++frame) {
        headless_->step(1.0f / 60.0f);
        shown.push_back(std::stoi(screen->getCoinLabel()->getString()));
    }
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GT(shown[5], 120);
    EXPECT_GE(shown[29], 126);
    EXPECT_LE(shown[29], 128) << "half way after half a second";
    EXPECT_LT(shown[55], 135);
    EXPECT_EQ(shown.back(), 135);
    EXPECT_FALSE(screen->isCoinCounting());

    // The sequence waits for the coins' movement to end before the mascot speaks and the line
    // moves to the next lesson.
    coins->endMovement();
    EXPECT_FALSE(coins->isVisible());
    const int folder = sayingNumber(lastSaying());
    EXPECT_TRUE(folder == 22 || folder == 23) << lastSaying();
    EXPECT_FALSE(data()->redFlagPending);
    EXPECT_EQ(screen->getLineView()->getCurCourseIndex(), 4) << "the line moves on";
    EXPECT_EQ(LineCharacter::find("change"), nullptr);
    headless_->advance(1.35f);
    EXPECT_NE(LineCharacter::find("change"), nullptr) << "the level-change effect after the move";
}

TEST_F(CourseLineLayerTest, WithoutCoinsALevelPastATenShowsTheLevelDialog) {
    struct Case {
        int levelBefore;
        int levelAfter;
        bool dialog;
    };
    // The dialog depends on the tens of the level: 19 to 21 goes from 1 to 2 and shows it, 21 to
    // 28 stays at 2 and does not, 110 to 125 goes from 11 to 12.
    const Case cases[] = {{19, 21, true}, {21, 28, false}, {9, 10, true}, {110, 125, true}, {125, 125, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levelBefore) + " -> " + std::to_string(c.levelAfter));
        CourseLineLayer* screen = openScreen(5, 2, 120, c.levelBefore);
        endGreeting();
        returnFromLesson(screen, 120, c.levelAfter);
        EXPECT_EQ(screen->getCoinRewardDialog(), nullptr);
        voraDialog* level = voraDialog::current();
        // The dialog may be absent or merely hidden; both count as not shown.
        EXPECT_EQ(level && level->isVisible(), c.dialog);
        EXPECT_EQ(played("vora/sounds/exp.mp3"), c.dialog);
        if (c.dialog && level) {
            EXPECT_EQ(level->getDialogType(), voraDialog::kLevelUpDialog);
            EXPECT_EQ(level->getText1(), "XXX");
            EXPECT_TRUE(data()->redFlagPending) << "the sequence waits for the dialog";
            level->closeDilaog(1);
        }
        EXPECT_FALSE(data()->redFlagPending) << "the sequence ended";
        const int folder = sayingNumber(lastSaying());
        EXPECT_TRUE(folder == 22 || folder == 23) << lastSaying();
        SoundUtil::getInstance()->stop();
    }
}

TEST_F(CourseLineLayerTest, NoNewLessonEndsTheRewardsWithTheMascotsLine) {
    CourseLineLayer* screen = openScreen(5, 2, 120, 21);
    endGreeting();
    pelStaticData::shareData()->userDataBeforeLesson = pelStaticData::shareData()->getUserData();
    pelStaticData::shareData()->lessonRewardPending = true;
    setUser(120, 28);
    // Here the user data comes first and the flag second, the reverse of returnFromLesson. The
    // model is left alone, so there is no next lesson to move to, and coins and tens of the level
    // are unchanged, so no dialog comes in between.
    screen->updateMsg("updateUserInfo");
    screen->updateMsg("redFlagOver");
    EXPECT_FALSE(voraDialog::current() && voraDialog::current()->isVisible());
    const int folder = sayingNumber(lastSaying());
    EXPECT_TRUE(folder == 38 || folder == 39) << lastSaying();
    EXPECT_EQ(screen->getLineView()->getCurCourseIndex(), 3) << "the line stays";
}

TEST_F(CourseLineLayerTest, ExtremeRewardsCountAndShowWithoutHarm) {
    struct Case {
        int before;
        int after;
        const char* label; // of the dialog; empty: no dialog
    };
    // Equal coins and a loss, 500 to 20, both give no dialog; the level stays at 12 so that no
    // level dialog can appear instead.
    const Case cases[] = {{120, 120, ""}, {0, 99999, "智慧币 x99999"}, {500, 20, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        CourseLineLayer* screen = openScreen(5, 2, c.before, 12);
        returnFromLesson(screen, c.after, 12);
        CoinRewardDialog* dialog = coinDialog(screen);
        if (*c.label == '\0') {
            EXPECT_EQ(dialog, nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getCoinLabel()->getString(), c.label);
        dialog->closeDialog(1);
        // Just over the one second the count takes, so the final number must be reached.
        headless_->advance(1.1f);
        EXPECT_EQ(screen->getCoinLabel()->getString(), std::to_string(c.after));
    }
}

// --- taps and leaving ------------------------------------------------------------------------------------------

TEST_F(CourseLineLayerTest, TheCoinPanelTogglesItsTip) {
    CourseLineLayer* screen = openScreen(4, 1);
    screen->onCoinPanelClick();
    ASSERT_NE(TipNode::current(), nullptr);
    EXPECT_TRUE(TipNode::current()->isShown());
    EXPECT_EQ(TipNode::current()->getParent(), screen);
    EXPECT_TRUE(played(linepictures::kClickSound));
    screen->onCoinPanelClick();
    EXPECT_FALSE(TipNode::current()->isShown());
}

TEST_F(CourseLineLayerTest, TheBackButtonLeavesForTheTransferScreen) {
    CourseLineLayer* screen = openScreen(4, 1);
    // Leaving takes the screen out of the scene, which would release it; this reference keeps it
    // alive for the last check.
    engine::RefPtr<CourseLineLayer> hold(screen);
    // Gives the panel time to open, so that finding none after leaving means something.
    headless_->advance(0.5f);
    ASSERT_NE(TaskPanel::current(), nullptr);
    screen->onBackClick();
    voraScene* scene = voraScene::getInstance();
    EXPECT_EQ(scene->getChildByTag(voraScene::kCourseLineTag), nullptr);
    EXPECT_NE(scene->getChildByTag(voraScene::kTransferTag), nullptr);
    EXPECT_EQ(pelStaticData::shareData()->getCurChannelInfo().channelId, 0);
    EXPECT_EQ(TaskPanel::current(), nullptr) << "the line view let its panel go";
    EXPECT_FALSE(screen->isSpeaking());
}

TEST_F(CourseLineLayerTest, TheSceneHandsItsMessagesToTheScreen) {
    CourseLineLayer* screen = openScreen(4, 1);
    // Without a pending reward the screen ignores the user data message, and its arrival could not
    // be seen.
    pelStaticData::shareData()->lessonRewardPending = true;
    voraScene::getInstance()->updateMsg("updateUserInfo");
    EXPECT_TRUE(screen->isUserInfoArrived());
    // Interrupts, because the greeting is still being spoken.
    voraScene::getInstance()->pelSpeak("vora/audio/zov031/", true, nullptr, true);
    EXPECT_EQ(lastSaying(), "vora/audio/zov031/zov031.mp3");
}

} // namespace
} // namespace coursetest
