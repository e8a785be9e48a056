/*
 * Drives the channel screen through a headless director and a host that records its calls. Tests
 * put channel rows, covers, sayings and the clock in place, open the screen, and then act on it by
 * touches, mascot taps or messages. What shapes the build has to be set before openTransfer(),
 * because building already lays out the rows, plays the greeting and clears the first-entry flag.
 * Results are read from the layout, the recorded calls, the mascot's log and the session state.
 * Host calls pile up during a test, so tests that act several times compare counts or clear the
 * list in between.
 */
#include "TransferTestSupport.h"

#include "course/widgets/KwScrollView.h"
#include "course/widgets/TouchNode.h"
#include "engine/sprites/Sprite.h"
#include "scenes/Speak.h"

#include <set>

namespace transfertest {
namespace {

using coursetest::kPelorin;

// Adds shortcuts to the shared fixture: a default cover of known size, the number of channel
// entries and the mascot's probe.
class TransferLayerTest : public TransferFixture {
protected:
    /// Buttons of the cover `defaultcover.png`, 200 × 150.
    void defaultCovers() { panelPicture(ChannelButton::kDefaultCover, 200, 150); }

    // Counts the startChannel calls recorded by the host, which is how an entry into a channel
    // shows from outside. The count runs on over several screens of one test.
    size_t entries() const { return callsTo(kPelorin, "startChannel", "(I)V"); }
    MascotProbe* mascot() const { return MascotProbe::last(); }
};

// --- building ------------------------------------------------------------------------------------------------

TEST_F(TransferLayerTest, BuildingTheScreenPlacesItsPartsAndTellsTheHost) {
    setRows({channel(1), channel(2)}, {channel(3)});
    // Set before the screen is built, so that finding it false afterwards proves that building
    // cleared it.
    pelStaticData::shareData()->lessonRewardPending = true;
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);

    EXPECT_FALSE(pelStaticData::shareData()->lessonRewardPending);
    EXPECT_TRUE(data()->channelEntryEnabled);
    EXPECT_NE(layer->getSpeak(), nullptr);
    ASSERT_NE(layer->getBackground(), nullptr);
    EXPECT_EQ(layer->getBackground()->getPosition(), engine::Vec2(W / 2, H / 2));
    ASSERT_NE(layer->getMascot(), nullptr);
    EXPECT_EQ(layer->getMascot()->getArmatureName(), TransferLayer::kMascotArmature);
    EXPECT_FLOAT_EQ(layer->getMascot()->getScale(), TransferLayer::kMascotScale);
    EXPECT_EQ(layer->getMascot()->getPosition(), engine::Vec2(W / 12, TransferLayer::kMascotScale * 250));
    EXPECT_EQ(layer->getMascot()->getLocalZOrder(), TransferLayer::kMascotZOrder);
    // The whole log is compared, so the order counts as well: the mascot is changed first, then
    // played, then given its rect. A further call during building would fail here too.
    EXPECT_EQ(mascot()->log, (std::vector<std::string>{"change zov_pel8z 0", "play 0 1", "rect 0"}));
    EXPECT_TRUE(mascot()->hasTapCallback());
    ASSERT_NE(layer->getScrollView(), nullptr);
    EXPECT_EQ(layer->getScrollView()->getLocalZOrder(), TransferLayer::kScrollViewZOrder);
    ASSERT_NE(layer->getUserInfoNode(), nullptr);
    EXPECT_EQ(layer->getUserInfoNode()->getParent(), layer);

    EXPECT_GE(callsTo(kPelorin, "showLoadingAnimation", "(I)V"), 1u);
    // Several loading calls are allowed, but the last one has to carry 0, since that is the state
    // the host is left in.
    EXPECT_EQ(host_.callsTo("showLoadingAnimation").back().args.at(0).asInt(), 0);
    size_t enterEvents = 0;
    for (const host::Call& call : host_.callsTo("statisticsEvent")) {
        // Adds 1 for each event with the entering name and 0 for others, so unrelated statistics
        // do not disturb the count.
        enterEvents += call.args.at(0).asString() == TransferLayer::kEnterEvent;
    }
    EXPECT_EQ(enterEvents, 1u) << "entering the scene counts once";
    bool askedOperateState = false;
    // The queue is searched by path instead of by position, as other requests may stand in it too.
    for (const DataInfo& info : DownLoadUtil::getInstance()->getDownLoadQueue()) {
        askedOperateState |= info.path == "peltvapp/apprec";
    }
    EXPECT_TRUE(askedOperateState);
}

TEST_F(TransferLayerTest, WithoutACharacterImplementationTheScreenHasNoMascotAndStillWorks) {
    // Both engines lose their implementation; with one left, a mascot might still be made.
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
    TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
    allSayings();
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getMascot(), nullptr);
    // With sayings present the greeting is already playing. Clearing it first means that the
    // speech seen at the end comes from pelSpeak, and both calls have to cope with a null mascot.
    layer->updateMsg("clearSpeak");
    layer->pelSpeak("vora/audio/zov016/", true, false);
    EXPECT_TRUE(layer->isSpeaking());
}

// --- channel rows ----------------------------------------------------------------------------------------------

TEST_F(TransferLayerTest, TheRowsStartAtAQuarterOfTheWindowAndTheSecondRowLiesBelow) {
    defaultCovers();
    setRows({channel(1), channel(2), channel(3)}, {channel(4), channel(5)});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    const auto& first = layer->getFirstRowButtons();
    const auto& second = layer->getSecondRowButtons();
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 2u);
    for (size_t j = 0; j < second.size(); ++j) {
        EXPECT_EQ(second[j]->getPosition(), engine::Vec2(W / 4 + float(j) * 210, 0)) << j;
        // Tags run on across the rows: the first row takes 1 to 3, so the second row starts at 3 +
        // 0 + 1 = 4. Each tag is therefore unique in the shared container.
        EXPECT_EQ(second[j]->getTag(), int(3 + j + 1));
        EXPECT_EQ(second[j]->getRowKind(), 2);
        EXPECT_FALSE(second[j]->getIsFirst());
    }
    for (size_t i = 0; i < first.size(); ++i) {
        // The first row stands on top of the second: its y is the second row's height, 150, plus a
        // gap of 21, which makes 171.
        EXPECT_EQ(first[i]->getPosition(), engine::Vec2(W / 4 + float(i) * 210, 150 + 21)) << i;
        EXPECT_EQ(first[i]->getTag(), int(i + 1));
        EXPECT_EQ(first[i]->getRowKind(), 1);
        EXPECT_EQ(first[i]->getIsFirst(), i == 0);
        EXPECT_EQ(first[i]->getContentSize(), engine::Size(200, 150));
    }
    TouchNode* container = layer->getChannelContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_FLOAT_EQ(container->getScale(), 2.0f / 3.0f);
    EXPECT_FALSE(container->isParallax());
    EXPECT_EQ(container->getChildKind(), TouchNode::kChannelButtons);
    // The upper edge of the first row: 171 + 150 = 321 in container units.
    const float top = 150 + 21 + 150;
    // Three buttons end at W/4 + 630; scaled that is below W, so the content becomes one window wide.
    EXPECT_EQ(container->getContentSize(), engine::Size(W * 1.5f, top));
    KwScrollView* view = layer->getScrollView();
    // The view is measured in window units and the container is scaled by 2/3, so a content height
    // of 321 needs a view of 214.
    EXPECT_EQ(view->getViewSize(), engine::Size(W, top * 2 / 3));
    EXPECT_EQ(view->getDirection(), engine::ScrollView::Direction::HORIZONTAL);
    EXPECT_FALSE(view->isBounceable());
    // Centred vertically in the window, then moved down by 60.
    EXPECT_EQ(view->getPosition(), engine::Vec2(0, (H - top * 2 / 3) * 0.5f - 60));
    EXPECT_EQ(view->getContentOffset(), engine::Vec2(0, 0));
}

TEST_F(TransferLayerTest, WithoutSecondRowChannelsTheFirstRowSitsAtTwentyOne) {
    defaultCovers();
    setRows({channel(1), channel(2)}, {});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getFirstRowButtons().size(), 2u);
    EXPECT_TRUE(layer->getSecondRowButtons().empty());
    // An empty second row adds no height, so only the gap of 21 remains below the first row.
    EXPECT_EQ(layer->getFirstRowButtons()[0]->getPosition(), engine::Vec2(W / 4, 21));
    EXPECT_EQ(layer->getChannelContainer()->getContentSize().height, 21 + 150);
}

TEST_F(TransferLayerTest, MissingCoversLayOutWithSizeZero) {
    setRows({channel(1), channel(2)}, {channel(3)});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // A cover that cannot be found counts as 0 × 0. Only the gaps are left: 0 + 10 to the next
    // button and 0 + 21 up to the first row.
    EXPECT_EQ(layer->getFirstRowButtons()[1]->getPosition(), engine::Vec2(W / 4 + 10, 21));
    EXPECT_EQ(layer->getSecondRowButtons()[0]->getPosition(), engine::Vec2(W / 4, 0));
    EXPECT_EQ(layer->getChannelContainer()->getContentSize(), engine::Size(W * 1.5f, 21));
}

TEST_F(TransferLayerTest, TheContentIsAtLeastOneWindowWideAndGrowsWithTheChannels) {
    defaultCovers();
    struct Case {
        size_t firstCount, secondCount;
        float width; ///< container units
    };
    // The longer row decides the width, whichever it is: 8 + 2 channels give W / 4 + 1680 and 2 +
    // 9 give W / 4 + 1890. Short or empty rows are filled up to W * 1.5, which is exactly one
    // window after scaling by 2/3.
    const Case cases[] = {
        {0, 0, W * 1.5f}, {1, 0, W * 1.5f}, {0, 1, W * 1.5f}, {8, 2, W / 4 + 8 * 210}, {2, 9, W / 4 + 9 * 210}};
    for (const Case& c : cases) {
        std::vector<NewChannelInfo> first, second;
        for (size_t i = 0; i < c.firstCount; ++i) {
            first.push_back(channel(int32_t(i + 1)));
        }
        for (size_t j = 0; j < c.secondCount; ++j) {
            // Ids from 100 on keep the second row apart from the first, which counts up from 1.
            second.push_back(channel(int32_t(100 + j)));
        }
        setRows(first, second);
        TransferLayer* layer = openTransfer();
        ASSERT_NE(layer, nullptr);
        TouchNode* container = layer->getChannelContainer();
        EXPECT_FLOAT_EQ(container->getContentSize().width, c.width) << c.firstCount << "+" << c.secondCount;
        // The rule behind the minimum: once scaled, the content still covers the window. The 0.01
        // allows for rounding in the 2/3.
        EXPECT_GE(container->getContentSize().width * container->getScale(), W - 0.01f);
    }
}

TEST_F(TransferLayerTest, UpdateChannelRebuildsTheRowsFromTheSessionState) {
    setRows({channel(1)}, {channel(2)});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // Holding the old view keeps it alive after the rebuild. Its address cannot be given to the
    // new view, and its parent can still be asked for.
    engine::RefPtr<KwScrollView> old(layer->getScrollView());
    setRows({channel(7), channel(8), channel(9)}, {});
    layer->updateMsg("updateChannel");
    EXPECT_NE(layer->getScrollView(), old.get());
    EXPECT_EQ(old->getParent(), nullptr);
    ASSERT_EQ(layer->getFirstRowButtons().size(), 3u);
    EXPECT_TRUE(layer->getSecondRowButtons().empty());
    EXPECT_EQ(layer->getFirstRowButtons()[2]->getChannelInfo().channelId, 9);
    // Three children and no more: the buttons of the earlier rows are gone from the container.
    EXPECT_EQ(layer->getChannelContainer()->getChildrenCount(), 3u);
}

// --- taps ------------------------------------------------------------------------------------------------------

TEST_F(TransferLayerTest, ATouchEntersTheChannelUnlessItStrayedTwentyPoints) {
    defaultCovers();
    setRows({channel(5)}, {});
    struct Case {
        float dx;
        bool back; ///< returns to where it began before lifting
        bool enters;
    };
    // The limit lies between 19, which still enters, and 20, which does not. The last case goes
    // out 25 and returns to its start, and is refused: what counts is the farthest the finger
    // strayed, not where it lifted.
    const Case cases[] = {{0, false, true},   {12, false, true},  {19, false, true},
                          {20, false, false}, {30, false, false}, {25, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << (c.back ? " and back" : ""));
        TransferLayer* layer = openTransfer();
        ASSERT_NE(layer, nullptr);
        ChannelButton* button = layer->getFirstRowButtons().at(0).get();
        // The middle of a button whose left part is on screen at any offset the drag may give.
        const engine::Vec2 start = button->convertToWorldSpace(engine::Vec2(40, 75));
        // Entries of earlier cases are still in the record, so each case looks at the difference.
        const size_t before = entries();
        testing_support::InputInjector input(*headless_);
        input.touchBegin(start);
        if (c.dx > 0) {
            input.touchMove(start + engine::Vec2(c.dx, 0));
        }
        const engine::Vec2 end = c.back ? start : start + engine::Vec2(c.dx, 0);
        // For the case that returns, this is the move back to the start; for the others it repeats
        // the place already reached.
        input.touchMove(end);
        input.touchEnd(end);
        EXPECT_EQ(entries() - before, c.enters ? 1u : 0u);
        if (c.enters) {
            EXPECT_EQ(pelStaticData::shareData()->getCurChannelInfo().channelId, 5);
        }
    }
}

TEST_F(TransferLayerTest, ATouchThatBeganOffTheButtonDoesNotEnter) {
    defaultCovers();
    setRows({channel(5)}, {});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    ChannelButton* button = layer->getFirstRowButtons().at(0).get();
    // The two points lie 10 button units apart, about 6.7 after the container's scale of 2/3. That
    // is far below the limit of twenty, so the refusal can only come from where the touch began.
    const engine::Vec2 off = button->convertToWorldSpace(engine::Vec2(-8, 75));
    const engine::Vec2 on = button->convertToWorldSpace(engine::Vec2(2, 75));
    testing_support::InputInjector input(*headless_);
    input.touchBegin(off);
    input.touchMove(on);
    input.touchEnd(on);
    EXPECT_EQ(entries(), 0u);
    // A tap at the very point where the refused touch ended does enter, which shows that the point
    // belongs to the button.
    input.tap(on);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(TransferLayerTest, ATapPlaysTheClickAndAsksTheSceneToStopTheMascotFirst) {
    defaultCovers();
    allSayings();
    setRows({channel(5)}, {});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    layer->pelSpeak("vora/audio/zov016/", true, true);
    ASSERT_TRUE(layer->isSpeaking());
    // Drops the sounds of the greeting and of the saying above, so that the one playMusic left to
    // find is the click.
    host_.clearCalls();
    testing_support::InputInjector input(*headless_);
    input.tap(centreOf(layer->getFirstRowButtons().at(0).get()));
    ASSERT_EQ(host_.callsTo("playMusic").size(), 1u);
    EXPECT_EQ(host_.callsTo("playMusic")[0].args.at(0).asString(), ChannelButton::kClickSound);
    EXPECT_EQ(entries(), 1u);
    EXPECT_FALSE(layer->isSpeaking()) << "the scene's clearSpeak reached the screen";
    // The mascot's last order is the same play call that building the screen ended on before its
    // rect, so it is idle again.
    EXPECT_EQ(mascot()->log.back(), "play 0 1");
}

TEST_F(TransferLayerTest, EnteringTheChannelFromATapMayTakeTheScreenAway) {
    // Channel 5's progress is there: the entry shows its line at once, in place of this screen.
    defaultCovers();
    setRows({channel(5)}, {});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // Notes a run of the progress request for channel 5, which lets the entry go straight on to
    // the course line.
    data()->requestRunTimes["taskprogress5"] = 1;
    voraScene* scene = voraScene::getInstance();
    testing_support::InputInjector input(*headless_);
    input.tap(centreOf(layer->getFirstRowButtons().at(0).get()));
    EXPECT_EQ(entries(), 1u);
    // The button's own screen is removed while its touch is still being handled. From here on the
    // layer and its buttons must not be used through the plain pointers, so only the scene is
    // asked.
    EXPECT_EQ(scene->getChildByTag(voraScene::kTransferTag), nullptr);
    EXPECT_NE(scene->getChildByTag(voraScene::kCourseLineTag), nullptr);
    // One more frame has to pass after the screen was taken away in the middle of a touch.
    headless_->step();
}

TEST_F(TransferLayerTest, ClicksWhileChannelEntryIsOffDoNothing) {
    setRows({channel(5)}, {});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // Has to come after opening, because building the screen switches channel entry on.
    data()->setChannelEntryEnabled(false);
    // Calls the button's callback directly, so the switch is tested without any touch rules in
    // between.
    layer->getFirstRowButtons().at(0)->clickCallBack(nullptr);
    EXPECT_EQ(entries(), 0u);
    data()->setChannelEntryEnabled(true);
    layer->getFirstRowButtons().at(0)->clickCallBack(nullptr);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(TransferLayerTest, GotoChannelClickChannelEntersThePendingChannelOnce) {
    setRows({channel(1), channel(5)}, {channel(6), channel(5)});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // Channel 6 is in the second row alone, so the search has to go on past the first row.
    data()->pendingChannelId = 6;
    voraScene::getInstance()->updateMsg("gotoChannel_clickchannel");
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(pelStaticData::shareData()->getCurChannelInfo().channelId, 6);
    data()->pendingChannelId = 42;
    voraScene::getInstance()->updateMsg("gotoChannel_clickchannel");
    // The count stays at the 1 from before: an id found in neither row enters nothing.
    EXPECT_EQ(entries(), 1u) << "no such channel";
}

// --- covers ----------------------------------------------------------------------------------------------------

TEST_F(TransferLayerTest, CoversComeFromTheDownloadFolderOrAreDownloaded) {
    defaultCovers();
    const std::string fallback = "vora/img/main/0/defaultcover.png";
    writePicture(downloadFolder_ + "c1.png", 180, 120, 0x3060c0ff);
    // A file with the right name but no picture in it: the button has to fall back to the default,
    // warn once and fetch the cover again.
    writeFile(downloadFolder_ + "broken.png", "not a picture");
    data(); // its tables are missing here, which it says once
    struct Case {
        const char* cover;
        std::string shown;
        bool downloads;
        size_t warnings;
    };
    // A cover is shown from the folder if a readable picture lies there. Otherwise the default
    // shows, and the png and jpg addresses are queued while the gif is not. Names that lead out of
    // the folder, with a slash written as %2f or with a backslash, are neither shown nor fetched
    // and give one warning. A name that is just two encoded dots is dropped without one.
    const Case cases[] = {
        {"http://cdn.example/c/c1.png", downloadFolder_ + "c1.png", false, 0},
        {"http://cdn.example/c/c2.png", fallback, true, 0},
        {"http://cdn.example/c/c3.jpg", fallback, true, 0},
        {"http://cdn.example/c/broken.png", fallback, true, 1},
        {"http://cdn.example/c/c4.gif", fallback, false, 0},
        {"", fallback, false, 0},
        {"http://cdn.example/c/..%2f..%2fsecret.png", fallback, false, 1},
        {"http://cdn.example/c/%2e%2e", fallback, false, 0},
        {"http://cdn.example/c/..\\secret.png", fallback, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        // Emptied for each case, so that a download found below was asked for by this button.
        DownLoadUtil::getInstance()->clearQueue();
        const size_t warningsBefore = warnings().size();
        engine::RefPtr<ChannelButton> button = ChannelButton::create(channel(9, c.cover), false, 1);
        EXPECT_EQ(button->getShownCover(), c.shown);
        const std::vector<DataInfo> downloads = coverDownloads();
        ASSERT_EQ(downloads.size(), c.downloads ? 1u : 0u);
        if (c.downloads) {
            EXPECT_EQ(downloads[0].path, c.cover);
            // Searching backwards from position 0 can only match at the very start, so this checks
            // that the local path begins with the download folder.
            EXPECT_EQ(downloads[0].localPath.rfind(downloadFolder_, 0), 0u);
            EXPECT_EQ(downloads[0].priority, LineData::kCoverPriority);
            EXPECT_EQ(downloads[0].channelId, 9);
        }
        EXPECT_EQ(warnings().size() - warningsBefore, c.warnings) << log().text();
    }
}

TEST_F(TransferLayerTest, DownloadedCoversShowOnTheCoverMessages) {
    defaultCovers();
    setRows({channel(1, "http://cdn.example/c/one.png")}, {channel(2, "http://cdn.example/c/two.png")});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    ChannelButton* first = layer->getFirstRowButtons().at(0).get();
    ChannelButton* second = layer->getSecondRowButtons().at(0).get();
    EXPECT_EQ(first->getContentSize(), engine::Size(200, 150));
    // The picture must be in the folder before the message goes out, since the message makes the
    // button look there again.
    writePicture(downloadFolder_ + "one.png", 120, 90, 0xff0000ff);
    voraScene::getInstance()->updateMsg("update_channel_cover");
    EXPECT_EQ(first->getShownCover(), downloadFolder_ + "one.png");
    EXPECT_EQ(first->getContentSize(), engine::Size(120, 90));
    // The button inside moves to the middle of the new cover, 120 / 2 and 90 / 2, not of the
    // default one.
    EXPECT_EQ(first->getCoverButton()->getPosition(), engine::Vec2(60, 45));
    // Written after the first message, so only the second message can have brought this cover in.
    // That proves that the other message name works as well and reaches the second row.
    writePicture(downloadFolder_ + "two.png", 100, 80, 0x00ff00ff);
    voraScene::getInstance()->updateMsg("operatercover");
    EXPECT_EQ(second->getShownCover(), downloadFolder_ + "two.png");
}

// --- greeting and speech ---------------------------------------------------------------------------------------

TEST_F(TransferLayerTest, GreetingFoldersByServerTimeHourAndRegistration) {
    // Builds the folder names from low to high with the number padded to three digits: range(7, 9)
    // gives zov007, zov008 and zov009, and 13 gives zov013.
    auto range = [](int low, int high) {
        std::vector<std::string> names;
        for (int n = low; n <= high; ++n) {
            names.push_back((n < 10 ? "zov00" : "zov0") + std::to_string(n));
        }
        return names;
    };
    // Noon of a day outside the special times below; 1798041600 is a midnight at UTC+8. The hour
    // is passed separately, so this time only has to avoid those windows.
    const int64_t ordinary = 1798041600 + 12 * 3600;
    struct Case {
        int64_t time;
        int hour;
        bool registered;
        std::vector<std::string> folders;
    };
    // Three windows, 86400 seconds apart, have a folder of their own whatever the hour or
    // registration. Each starts at its first second and still holds 86395 seconds later; one
    // second before the first or one after the last, the hour decides again. On ordinary days
    // hours 5 to 9 give 4–6, 10 to 18 give 7–9, 19 to 22 give 10–12, and 23 to 4 give 13–15, while
    // a registered user at noon gets 2–3.
    const Case cases[] = {
        {1549296002, 0, false, {"zov033"}},     {1549296002 + 86395, 23, true, {"zov033"}},
        {1549382402, 12, true, {"zov034"}},     {1549468802 + 86395, 6, false, {"zov035"}},
        {1549296001, 23, false, range(13, 15)}, {1549468802 + 86396, 10, false, range(7, 9)},
        {ordinary, 12, true, range(2, 3)},      {ordinary, 4, false, range(13, 15)},
        {ordinary, 5, false, range(4, 6)},      {ordinary, 9, false, range(4, 6)},
        {ordinary, 10, false, range(7, 9)},     {ordinary, 18, false, range(7, 9)},
        {ordinary, 19, false, range(10, 12)},   {ordinary, 22, false, range(10, 12)},
        {ordinary, 23, false, range(13, 15)},   {ordinary, 0, false, range(13, 15)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransferLayer::greetingFolders(c.time, c.hour, c.registered), c.folders)
            << c.time << " " << c.hour << " " << c.registered;
    }
}

TEST_F(TransferLayerTest, At2330OnAnOrdinaryDayTheGreetingIsAnEveningOne) {
    allSayings();
    setLocalTime(23, 30);
    std::set<std::string> heard;
    // One opening shows just one of the possible greetings, so several rounds are collected and
    // each sound heard must belong to the expected three.
    for (int round = 0; round < 12; ++round) {
        // Opening the screen clears this flag, so without setting it again only the first round
        // would greet.
        data()->firstEntry = true;
        host_.clearCalls();
        TransferLayer* layer = openTransfer();
        ASSERT_NE(layer, nullptr);
        const std::vector<std::string> sounds = playedSounds();
        ASSERT_EQ(sounds.size(), 1u);
        heard.insert(sounds[0]);
        EXPECT_TRUE(layer->isSpeaking());
        EXPECT_FALSE(data()->firstEntry);
    }
    for (const std::string& sound : heard) {
        // Hour 23 belongs to the night group, hence 13 to 15 and not the 10 to 12 that end with
        // hour 22.
        EXPECT_TRUE(sound == soundOf("zov013") || sound == soundOf("zov014") || sound == soundOf("zov015")) << sound;
    }
}

TEST_F(TransferLayerTest, TheGreetingIsSaidOnlyOnTheFirstEntry) {
    allSayings();
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(playedSounds().size(), 1u);
    // Stops the greeting and empties the record, so that any sound found below would come from the
    // second screen.
    layer->updateMsg("clearSpeak");
    host_.clearCalls();
    // Back from a course line: the scene builds the screen again.
    voraScene* scene = voraScene::getInstance();
    scene->removeChildByTag(voraScene::kTransferTag);
    TransferLayer* again = TransferLayer::create();
    ASSERT_NE(again, nullptr);
    scene->addChild(again, 0, voraScene::kTransferTag);
    EXPECT_TRUE(playedSounds().empty());
    EXPECT_FALSE(again->isSpeaking());
}

TEST_F(TransferLayerTest, TheDaysFirstVisitIsKeptInTheSettings) {
    setLocalTime(9, 0);
    const int64_t now = 1798041600 + 9 * 3600;
    const int64_t midnight = 1798041600;
    // The key ends in the user's id, the 7 that the host answers below, so each user has a first
    // visit of their own.
    const std::string key = "preLoginTime7";
    host_.answer(coursetest::kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;",
                 host::Value("{\"uid\":7,\"name\":\"Mia\"}"));
    struct Case {
        int64_t stored;
        int64_t expected;
    };
    // A stored time from before today's midnight, or none at all, is replaced by the current time.
    // One from midnight onwards is kept, even at midnight exactly, so the setting holds the first
    // visit of the day and not the latest.
    const Case cases[] = {{0, now}, {midnight - 1, now}, {midnight, midnight}, {midnight + 60, midnight + 60}};
    for (const Case& c : cases) {
        engine::UserDefault::getInstance()->setIntegerForKey(key.c_str(), int(c.stored));
        ASSERT_NE(openTransfer(), nullptr);
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(key.c_str()), int(c.expected)) << c.stored;
    }
    EXPECT_EQ(data()->preLoginTime, int32_t(now)) << "the model noted the visit";
}

TEST_F(TransferLayerTest, AMascotTapDuringTheGreetingIsIgnored) {
    allSayings();
    // At eight the greeting is none of the tap sayings zov016 and zov017, so the sounds below can
    // be told apart.
    setLocalTime(8, 0);
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(playedSounds().size(), 1u);
    const std::string greeting = playedSounds()[0];
    mascot()->tap();
    EXPECT_EQ(playedSounds().size(), 1u);
    EXPECT_TRUE(layer->isSpeaking());

    // Cleared so that the log holds only what the end of the sound causes: the mascot is changed
    // back and its idle play starts.
    mascot()->log.clear();
    finishSound(greeting);
    EXPECT_FALSE(layer->isSpeaking());
    EXPECT_EQ(mascot()->log, (std::vector<std::string>{"change zov_pel8z 0", "play 0 1"}));

    mascot()->tap();
    // The list still holds the greeting at index 0, so the saying of the tap is the second entry.
    ASSERT_EQ(playedSounds().size(), 2u);
    EXPECT_TRUE(playedSounds()[1] == soundOf("zov016") || playedSounds()[1] == soundOf("zov017")) << playedSounds()[1];
    EXPECT_TRUE(layer->isSpeaking());
    // The rule is not special to greetings: a tap during the mascot's own saying is ignored too.
    mascot()->tap();
    EXPECT_EQ(playedSounds().size(), 2u);
}

TEST_F(TransferLayerTest, ClearSpeakStopsTheGreetingAndIdlesTheMascot) {
    allSayings();
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->isSpeaking());
    ASSERT_TRUE(layer->getSpeak()->getIsSpeaking());
    mascot()->log.clear();
    voraScene::getInstance()->updateMsg("clearSpeak");
    EXPECT_FALSE(layer->isSpeaking());
    EXPECT_FALSE(layer->getSpeak()->getIsSpeaking());
    // The same two steps as when a sound ends by itself, so a stopped mascot and a finished one
    // are left in the same state.
    EXPECT_EQ(mascot()->log, (std::vector<std::string>{"change zov_pel8z 0", "play 0 1"}));
    mascot()->tap();
    EXPECT_TRUE(layer->isSpeaking()) << "the mascot listens again";
}

TEST_F(TransferLayerTest, ASayingThatCannotStartLeavesTheMascotListening) {
    saying("zov017"); // zov016 is missing, and no greeting exists
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isSpeaking()) << "the greeting has no saying";
    // A tap may pick either saying, and picking the missing one must leave the screen silent and
    // ready for the next tap. The loop goes on until zov017 is picked; with even odds, twenty
    // misses in a row come about once in a million.
    for (int i = 0; i < 20 && playedSounds().empty(); ++i) {
        mascot()->tap();
        if (playedSounds().empty()) {
            EXPECT_FALSE(layer->isSpeaking());
        }
    }
    // Exactly one sound: the failed tries have left nothing in the record.
    ASSERT_EQ(playedSounds(), std::vector<std::string>{soundOf("zov017")});
    EXPECT_TRUE(layer->isSpeaking());
}

TEST_F(TransferLayerTest, PelSpeakWaitsForTheLineUnlessItInterrupts) {
    allSayings();
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    const size_t greeting = playedSounds().size();
    ASSERT_EQ(greeting, 1u);
    // The second argument says whether to interrupt. With false, a request made while a line is
    // playing is turned down.
    voraScene::getInstance()->pelSpeak("vora/audio/zov020/", false, nullptr, true);
    EXPECT_EQ(playedSounds().size(), 1u) << "a line is playing";
    voraScene::getInstance()->pelSpeak("vora/audio/zov020/", true, nullptr, false);
    ASSERT_EQ(playedSounds().size(), 2u);
    EXPECT_EQ(playedSounds()[1], soundOf("zov020"));
    EXPECT_TRUE(layer->isSpeaking());
    finishSound(soundOf("zov020"));
    // Silence after the interrupting line shows that the request refused earlier was not kept for
    // later.
    EXPECT_FALSE(layer->isSpeaking());
}

TEST_F(TransferLayerTest, LeavingTheSceneDropsTheSpeechController) {
    allSayings();
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // The scene owns the layer and the layer its speech controller. These references keep both
    // alive after the removal, so that their state can still be read.
    engine::RefPtr<TransferLayer> kept(layer);
    engine::RefPtr<Speak> speak(layer->getSpeak());
    ASSERT_TRUE(speak->getIsSpeaking());
    voraScene::getInstance()->removeChildByTag(voraScene::kTransferTag);
    EXPECT_EQ(kept->getSpeak(), nullptr);
    EXPECT_FALSE(speak->getIsSpeaking());
    // Without a controller a request to speak has to do nothing, even though the layer itself
    // still exists.
    kept->pelSpeak("vora/audio/zov016/", true, true);
    EXPECT_FALSE(kept->isSpeaking());
}

// --- messages --------------------------------------------------------------------------------------------------

TEST_F(TransferLayerTest, UpdateUserInfoShowsTheHostsUserData) {
    panelPicture("headmask.png", 80, 80);
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    writePicture(writablePath() + "head.png", 160, 160, 0xffcc00ff);
    // Answered only after the screen has been built, so the values below can have reached the
    // panel only through the message.
    host_.answer(coursetest::kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;",
                 host::Value("{\"uid\":3,\"name\":\"Tom\",\"headpath\":\"" + writablePath() +
                             "head.png\",\"wiseCoin\":135,\"level\":27}"));
    voraScene::getInstance()->updateMsg("updateUserInfo");
    EXPECT_EQ(pelStaticData::shareData()->getUserData().name, "Tom");
    UserInfoNode* panel = layer->getUserInfoNode();
    EXPECT_EQ(panel->getNameLabel()->getString(), "Tom");
    // The head keeps its picture's own 160 × 160 and is not cut down to the 80 × 80 of the mask.
    EXPECT_EQ(panel->getHeadSprite()->getContentSize(), engine::Size(160, 160));
    EXPECT_EQ(panel->getCoinLabel()->getString(), "135");
}

TEST_F(TransferLayerTest, OperateResultShowsTheRecommendationButton) {
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->getUserInfoNode()->getOperateButton()->isVisible());
    // The message carries no value of its own: the panel reads this flag when it arrives, so the
    // flag has to be set first.
    data()->operateState = true;
    voraScene::getInstance()->updateMsg("operate_result");
    EXPECT_TRUE(layer->getUserInfoNode()->getOperateButton()->isVisible());
    data()->operateState = false;
    // Sent to the layer directly this time, with the flag off again: the button is hidden as
    // readily as it is shown.
    layer->updateMsg("operate_result");
    EXPECT_FALSE(layer->getUserInfoNode()->getOperateButton()->isVisible());
}

TEST_F(TransferLayerTest, CloseUserRegisteredGreetsAgainWhileTheFirstEntryIsSet) {
    allSayings();
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    layer->updateMsg("clearSpeak");
    host_.clearCalls();
    layer->updateMsg("closeUserRegistered");
    EXPECT_TRUE(playedSounds().empty()) << "the first entry is over";
    // The flag alone makes the difference between the two identical messages: opening the screen
    // had cleared it.
    data()->firstEntry = true;
    layer->updateMsg("closeUserRegistered");
    EXPECT_EQ(playedSounds().size(), 1u);
}

TEST_F(TransferLayerTest, UnknownMessagesChangeNothing) {
    setRows({channel(1)}, {});
    TransferLayer* layer = openTransfer();
    ASSERT_NE(layer, nullptr);
    // A rebuild of the rows would put a new view in place, so finding the same one shows that
    // neither the unknown message nor the empty one set it off.
    KwScrollView* view = layer->getScrollView();
    layer->updateMsg("banzhuren");
    layer->updateMsg("");
    EXPECT_EQ(layer->getScrollView(), view);
}

} // namespace
} // namespace transfertest
