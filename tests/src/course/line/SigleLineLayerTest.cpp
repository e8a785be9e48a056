// The course line view: its table of stations, where it scrolls, taps on stations, starting a lesson and the red
// flag after one.

#include "CourseLineTestSupport.h"

#include "course/dialogs/ZovNormalDialog.h"
#include "engine/label/LabelAtlas.h"
#include "support/InputInjector.h"

#include <algorithm>

namespace coursetest {
namespace {

// Drives a line view through a headless director and watches it from outside: the table's offset,
// the panel that is open, the sounds, the host calls and the messages a probe hears. The usual
// path is openView, then a tap, a scroll or startTask, then time moved on by hand with step or
// advance, then the checks. Lesson indexes count from 1, because index 0 of the table is the head
// item. The model, the task panel and the channel data are shared objects that the view reads and
// changes too.
class SigleLineLayerTest : public CourseLineFixture {
protected:
    /// The scene open with a probe in the line screen's place (it hears the messages and the mascot's lines) and a
    /// line view of `lessons` lessons, `done` of them complete, on it.
    SigleLineLayer* openView(int lessons, int done) {
        voraScene* scene = open(); // starts the model over
        putLine(makeLine(lessons, done));
        probeScreens(scene, {voraScene::kCourseLineTag});
        SigleLineLayer* view = SigleLineLayer::create(modelLine());
        // EXPECT is used because gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns one.
        EXPECT_NE(view, nullptr);
        scene->addChild(view, 1);
        headless_->step();
        // Messages sent while the screen was set up are dropped, so a test sees just what its own
        // steps cause.
        heard_.clear();
        return view;
    }

    // Gives null when the table has no cell for the index at the moment. Cells exist just around
    // the visible part, so tests check the result before they use a station further along.
    static LessonButton* buttonAt(SigleLineLayer* view, int index) {
        engine::TableViewCell* cell = view->getTableView()->cellAtIndex(index);
        return cell ? static_cast<LessonButton*>(cell->getChildByTag(SigleLineLayer::kButtonTag)) : nullptr;
    }

    /// The button's middle in world points.
    static engine::Vec2 middleOf(engine::Node* node) {
        // The middle is taken in the node's own unscaled space. The conversion then applies the
        // station's scale of two thirds and the table's offset, so the result is right after
        // scrolling too.
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    }

    size_t heardCount(const std::string& entry) const { return std::count(heard_.begin(), heard_.end(), entry); }
};

// --- the table -------------------------------------------------------------------------------------------------

TEST_F(SigleLineLayerTest, ALineOfFewerThanTwoItemsBuildsNoTable) {
    for (int lessons : {0, 1}) {
        SCOPED_TRACE(lessons);
        LineChannelItem line = makeLine(lessons, 0);
        // Cuts the line to one item at most, and the lines below turn that item into a head. The
        // view then gets a line with no lesson in it, whatever makeLine returned.
        line.courses.resize(std::min<size_t>(line.courses.size(), 1));
        if (!line.courses.empty()) {
            line.courses[0].kind = LineCourseItem::kKindHead;
        }
        SigleLineLayer* view = SigleLineLayer::create(line);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getTableView(), nullptr);
        // The calls from here on have to work without a table: they report that nothing scrolled
        // and return no button.
        EXPECT_FALSE(view->reloadData(line, true, true, 1.0f)) << "nothing to scroll";
        EXPECT_EQ(view->getCurCourseButton(), nullptr);
        EXPECT_FALSE(view->showScrollToIdx(3, 1.0f, true));
    }
}

TEST_F(SigleLineLayerTest, TheTableIsHorizontalWindowWideAndCountsTheLine) {
    SigleLineLayer* view = openView(8, 2);
    engine::TableView* table = view->getTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getDirection(), engine::ScrollView::Direction::HORIZONTAL);
    EXPECT_FLOAT_EQ(table->getViewSize().width, kWidth);
    EXPECT_FLOAT_EQ(view->getCellSize().width, SigleLineLayer::kCellWidth);
    EXPECT_FLOAT_EQ(view->getCellSize().height, 768.0f);
    EXPECT_EQ(table->getLocalZOrder(), SigleLineLayer::kTableZOrder);
    EXPECT_EQ(view->numberOfCellsInTableView(table), 9) << "the head item and eight lessons";
    EXPECT_TRUE(view->getHasHead());
    EXPECT_EQ(view->getLessonCount(), 8);
    EXPECT_FALSE(view->getAllComplete());
    // Two lessons are complete, so the third is current. Its index is 3 and not 2, because the
    // head takes index 0.
    EXPECT_EQ(view->getCurCourseIndex(), 3);

    LessonButton* head = buttonAt(view, 0);
    ASSERT_NE(head, nullptr);
    // The head still gets a cell and a button, which keeps cell indexes equal to lesson numbers.
    // Both the button and its projection are just hidden.
    EXPECT_FALSE(head->isVisible()) << "the head item has no station";
    EXPECT_FALSE(head->getParent()->getChildByTag(SigleLineLayer::kProjectionTag)->isVisible());
    LessonButton* first = buttonAt(view, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FLOAT_EQ(first->getScale(), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(first->getPressRatio(), 0.85f);
    // 115 is half of the 230 points a cell is wide, so the station stands in the middle of its
    // cell.
    EXPECT_EQ(first->getPosition(), engine::Vec2(115.0f, 192.0f));
    EXPECT_EQ(first->getParent()->getTag(), 1);
    auto* number = static_cast<engine::LabelAtlas*>(first->getChildByTag(LessonButton::kIndexLabelTag));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getString(), "01");

    // The star marks the current lesson only.
    EXPECT_NE(buttonAt(view, 3)->getParent()->getChildByTag(SigleLineLayer::kStarTag), nullptr);
    EXPECT_EQ(first->getParent()->getChildByTag(SigleLineLayer::kStarTag), nullptr);
    EXPECT_EQ(LineCharacter::count("star"), 1);
}

TEST_F(SigleLineLayerTest, IndexTextsHaveTwoDigitsAtLeast) {
    // The cases lie on both sides of each change in length: 9 is padded to "09", 10 needs no
    // padding, and 150 keeps its third digit.
    const std::pair<int, const char*> cases[] = {{0, "00"}, {1, "01"}, {9, "09"}, {10, "10"}, {99, "99"}, {150, "150"}};
    for (const auto& [index, text] : cases) {
        EXPECT_EQ(LessonButton::indexText(index), text) << index;
    }
}

TEST_F(SigleLineLayerTest, GlassPicturesFollowCurrentAndComplete) {
    struct Case {
        bool current;
        bool complete;
        const char* picture;
    };
    // Completion decides first: a complete lesson shows glass_pre.png whether it is current or
    // not. Being current matters just for a lesson that is still open.
    const Case cases[] = {{true, false, "glass_cur.png"},
                          {true, true, "glass_pre.png"},
                          {false, false, "glass_lock.png"},
                          {false, true, "glass_pre.png"}};
    // The channel is number 5, yet the pictures expected in the loop are in folder 0. Nothing has
    // been put in folder 5 so far, so the lookup falls back.
    pelStaticData::shareData()->setCurChannelData(channel5());
    for (const Case& c : cases) {
        LineCourseItem item = makeLine(1, c.complete ? 1 : 0).courses[0];
        item.isCurrent = c.current;
        EXPECT_EQ(SigleLineLayer::getGlassCover(item), std::string("vora/img/newline/0/") + c.picture)
            << c.current << c.complete;
    }
    newline("glass_cur.png", 10, 10);
    // Once the channel's folder has the file, the same kind of locked lesson gets its path from
    // folder 5 instead of folder 0.
    picture("vora/img/newline/5/glass_lock.png", 10, 10);
    LineCourseItem locked = makeLine(1, 0).courses[0];
    EXPECT_EQ(SigleLineLayer::getGlassCover(locked), "vora/img/newline/5/glass_lock.png") << "the channel's own";
}

TEST_F(SigleLineLayerTest, TheFifthOfEightLessonsIsCentred) {
    SigleLineLayer* view = openView(8, 4);
    ASSERT_EQ(view->getCurCourseIndex(), 5);
    // Cell 5 starts at 5 × 230 = 1150 and has its middle at 1265, which is 230 × 6 - 115. Half the
    // window minus 1265 brings that middle to the centre of the window.
    EXPECT_FLOAT_EQ(view->getTableView()->getContentOffset().x, kWidth * 0.5f - 230.0f * 6 + 115.0f);
    EXPECT_FLOAT_EQ(view->getTableView()->getContentOffset().y, 0.0f);
    ASSERT_NE(view->getCurCourseButton(), nullptr);
    EXPECT_EQ(view->getCurCourseButton()->getData().courseId, 105);
    EXPECT_FALSE(view->isCurOffscreen());
}

TEST_F(SigleLineLayerTest, ScrollingStaysForCellsOfTheFirstScreenUnlessForced) {
    SigleLineLayer* view = openView(8, 1);
    engine::TableView* table = view->getTableView();
    ASSERT_EQ(view->getCurCourseIndex(), 2);
    // Cell 2 covers 460 to 690 and fits the first screen, so the line opens at its start instead
    // of centring the lesson.
    EXPECT_FLOAT_EQ(table->getContentOffset().x, 0.0f);

    struct Case {
        int index;
        bool force;
        float offset; // expected; NAN: unchanged
    };
    // An offset away from zero makes the two outcomes differ: -300 means the call left the table
    // alone, 0 means it scrolled to the start.
    table->setContentOffset(engine::Vec2(-300.0f, 0.0f));
    EXPECT_FALSE(view->showScrollToIdx(2, 0.0f, false));
    EXPECT_FLOAT_EQ(table->getContentOffset().x, -300.0f) << "cell 2 fits the first screen: nothing moves";
    // The result tells whether an animated scroll began. With a duration of zero the table jumps
    // and the call returns false, although the offset has changed.
    EXPECT_FALSE(view->showScrollToIdx(2, 0.0f, true));
    EXPECT_FLOAT_EQ(table->getContentOffset().x, 0.0f) << "forced: the start of the line";
    EXPECT_FALSE(view->showScrollToIdx(-4, 0.0f, true));
    EXPECT_FLOAT_EQ(table->getContentOffset().x, 0.0f) << "a negative index is the first";
    EXPECT_FALSE(view->showScrollToIdx(40, 0.0f, false));
    // Index 40 becomes 8, the last of the nine cells. Its middle is at 8 × 230 + 115 = 1955, which
    // is 230 × 9 - 115.
    EXPECT_FLOAT_EQ(table->getContentOffset().x, kWidth * 0.5f - 230.0f * 9 + 115.0f) << "clamped to the last";

    EXPECT_TRUE(view->showScrollToIdx(6, 0.5f, false));
    EXPECT_TRUE(table->isAnimating());
    // The scroll takes 0.5 seconds, so 0.6 is enough for it to arrive at its end before the offset
    // is read.
    headless_->advance(0.6f);
    EXPECT_FLOAT_EQ(table->getContentOffset().x, kWidth * 0.5f - 230.0f * 7 + 115.0f);
}

TEST_F(SigleLineLayerTest, ALineOf150LessonsBuildsOnlyTheCellsInSight) {
    SigleLineLayer* view = openView(150, 120);
    engine::TableView* table = view->getTableView();
    EXPECT_EQ(view->numberOfCellsInTableView(table), 151);
    EXPECT_EQ(view->getCurCourseIndex(), 121);
    // Cells are built for the visible part and reused, so the number stays small however long the
    // line is. Code that keeps a pointer to a cell's button must expect it to stand for another
    // lesson after a scroll.
    EXPECT_LE(table->getUsedCells().size(), 6u);
    ASSERT_NE(view->getCurCourseButton(), nullptr);
    auto* number =
        static_cast<engine::LabelAtlas*>(view->getCurCourseButton()->getChildByTag(LessonButton::kIndexLabelTag));
    EXPECT_EQ(number->getString(), "121");

    view->showScrollToIdx(150, 0.0f, true);
    headless_->step();
    ASSERT_NE(buttonAt(view, 150), nullptr);
    // Course ids in these lines are 100 plus the lesson's number, so cell 150 must hold course
    // 250. This shows that a reused cell took over the new lesson's data.
    EXPECT_EQ(buttonAt(view, 150)->getData().courseId, 250);
    // The current lesson is 121, far to the left of the end of the line.
    EXPECT_TRUE(view->isCurOffscreen());
}

TEST_F(SigleLineLayerTest, TheStarFollowsTheCurrentLessonInAndOutOfSightAndIsMadeOnce) {
    SigleLineLayer* view = openView(150, 120);
    LineCharacter* star = LineCharacter::find("star");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->getParent(), view->getCurCourseButton()->getParent());
    EXPECT_EQ(star->plays, (std::vector<std::string>{"0/1"}));
    // Three trips away and back put the cells through reuse several times. A star made anew on a
    // return, or left in a reused cell, would show up here.
    for (int round = 0; round < 3; ++round) {
        // Lesson 10 is over a hundred cells away from the current one, so the current lesson's
        // cell is certain to leave the screen.
        view->showScrollToIdx(10, 0.0f, true);
        headless_->step();
        EXPECT_EQ(view->getCurCourseButton(), nullptr);
        // The star is taken out of the cell but kept alive, because the same object must come back
        // below. Left in place, it would travel with the cell to another lesson.
        EXPECT_EQ(star->getParent(), nullptr) << "out of sight with its cell";
        for (const auto& cell : view->getTableView()->getUsedCells()) {
            EXPECT_EQ(cell->getChildByTag(SigleLineLayer::kStarTag), nullptr) << cell->getIdx();
        }
        view->showScrollToIdx(view->getCurCourseIndex(), 0.0f, true);
        headless_->step();
        ASSERT_NE(view->getCurCourseButton(), nullptr);
        EXPECT_EQ(view->getCurCourseButton()->getParent()->getChildByTag(SigleLineLayer::kStarTag), star);
        EXPECT_EQ(star->getPosition(), view->getCurCourseButton()->getPosition());
    }
    EXPECT_EQ(LineCharacter::count("star"), 1);
    EXPECT_EQ(star->plays.size(), 1u) << "still looping the first play";
}

// --- taps ------------------------------------------------------------------------------------------------------

TEST_F(SigleLineLayerTest, ADragAcrossAStationOpensNothingATapOpensItsPanel) {
    // The pictures must be there before the view is built. A sprite whose picture is missing has
    // size zero and would give a touch nothing to hit.
    newline("glass_lock.png", 150, 180);
    newline("glass_cur.png", 150, 180);
    newline("glass_pre.png", 150, 180);
    SigleLineLayer* view = openView(4, 1);
    headless_->advance(0.5f); // the current lesson's panel opens by itself
    ASSERT_NE(TaskPanel::current(), nullptr);
    TaskPanel* panel = TaskPanel::current();
    ASSERT_EQ(panel->getButton(), view->getCurCourseButton());

    LessonButton* later = buttonAt(view, 3);
    ASSERT_NE(later, nullptr);
    const engine::Vec2 start = middleOf(later);
    testing_support::InputInjector input(*headless_);
    // The limit between a tap and a drag lies between the two moves tried here: 20 points count as
    // scrolling, 12 points still count as a tap.
    input.drag(start, start + engine::Vec2(0.0f, 20.0f), 4);
    EXPECT_EQ(panel->getButton(), view->getCurCourseButton()) << "a drag of 20 points is no tap";
    EXPECT_EQ(view->getLastTappedButton(), nullptr);
    input.drag(start, start + engine::Vec2(0.0f, 12.0f), 3);
    EXPECT_EQ(panel->getButton(), later) << "a shorter move is a tap";
    EXPECT_EQ(view->getLastTappedButton(), later);
    EXPECT_TRUE(played(linepictures::kClickSound));
    // The head's button is invisible but does have a position, so this touch checks that a hidden
    // station ignores it.
    input.tap(middleOf(buttonAt(view, 0)));
    EXPECT_EQ(panel->getButton(), later) << "the head's hidden station takes no tap";
}

TEST_F(SigleLineLayerTest, TappingALessonOpensItsPanelAndTheMascotComments) {
    SigleLineLayer* view = openView(5, 2);
    ASSERT_EQ(view->getCurCourseIndex(), 3);
    // The click handler is called directly, which leaves touch handling out of this test.
    view->LessonNodeClick(buttonAt(view, 3));
    EXPECT_EQ(TaskPanel::current()->getButton(), buttonAt(view, 3));
    EXPECT_TRUE(heard_.empty()) << "the current lesson only opens its panel";

    view->LessonNodeClick(buttonAt(view, 1));
    EXPECT_EQ(TaskPanel::current()->getButton(), buttonAt(view, 1));
    // A completed lesson has one fixed line for the mascot.
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:speak vora/audio/zov040/ interrupt mascot"}));

    heard_.clear();
    ASSERT_NE(buttonAt(view, 4), nullptr);
    view->LessonNodeClick(buttonAt(view, 4));
    ASSERT_EQ(heard_.size(), 1u);
    // A lesson that is still to come has two possible lines, and the test accepts either one.
    EXPECT_TRUE(heard_[0] == "line:speak vora/audio/zov036/ interrupt mascot" ||
                heard_[0] == "line:speak vora/audio/zov037/ interrupt mascot")
        << heard_[0];
}

// --- starting a lesson -----------------------------------------------------------------------------------------

TEST_F(SigleLineLayerTest, StartingTwiceWithinThreeSecondsIsIgnored) {
    SigleLineLayer* view = openView(5, 2);
    const LineCourseItem current = view->getCurCourseButton()->getData();
    view->startTask(current, 0);
    EXPECT_TRUE(data()->lessonStarting);
    EXPECT_FALSE(view->getTableView()->isTouchEnabled());
    EXPECT_EQ(heardCount("line:beforeCourse"), 1u);
    EXPECT_EQ(heardCount("line:clearSpeak"), 1u);
    EXPECT_EQ(data()->curCourse.courseId, current.courseId) << "started through the model";

    // At 2.5 seconds the block of the first start still holds, so no second beforeCourse message
    // may be sent.
    headless_->advance(2.5f);
    view->startTask(current, 0);
    EXPECT_EQ(heardCount("line:beforeCourse"), 1u) << "the second start is ignored";

    // 2.5 + 0.6 = 3.1 seconds after the first start the block is over. The ignored start must not
    // have renewed it, or it would last until 5.5 seconds.
    headless_->advance(0.6f);
    EXPECT_FALSE(data()->lessonStarting);
    EXPECT_TRUE(view->getTableView()->isTouchEnabled());
    view->startTask(current, 0);
    EXPECT_EQ(heardCount("line:beforeCourse"), 2u);
}

TEST_F(SigleLineLayerTest, ALessonWithoutTaskIdsShowsError23AndNeverReachesTheHost) {
    SigleLineLayer* view = openView(5, 2);
    LineCourseItem lesson = view->getCurCourseButton()->getData();
    // With its details stored, a lesson starts through the host at once.
    data()->courseDetailsText[LineData::getLessonKey(kChannel, lesson.courseId)] = "{\"a\":1}";
    // The lesson is a copy, so clearing its task ids leaves the view and the model as they were.
    lesson.tasks.taskIds.clear();
    view->startTask(lesson, 0);
    ASSERT_NE(ZovNormalDialog::current(), nullptr);
    EXPECT_EQ(ZovNormalDialog::current()->getText(), "ERROR23：数据缺失，请退出重试，或微信联系客服【pelorinkefu】");
    EXPECT_TRUE(ZovNormalDialog::current()->isVisible());
    EXPECT_EQ(hostCalls("startBunchPlanting"), 0u);

    // More than three seconds pass, so the next start cannot be ignored as a repeat and the result
    // depends on the task ids alone.
    headless_->advance(3.1f);
    lesson.tasks.taskIds = {1, 2};
    view->startTask(lesson, 0);
    EXPECT_EQ(hostCalls("startBunchPlanting"), 1u) << "the same lesson with its tasks starts";
}

TEST_F(SigleLineLayerTest, LessonsThatCannotStartLetTheMascotSaySo) {
    SigleLineLayer* view = openView(5, 2);
    ASSERT_NE(buttonAt(view, 4), nullptr);
    LineCourseItem later = buttonAt(view, 4)->getData();
    view->startTask(later, 0);
    EXPECT_FALSE(data()->lessonStarting) << "a later lesson does not start";
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_TRUE(heard_[0].find("zov036/") != std::string::npos || heard_[0].find("zov037/") != std::string::npos);

    heard_.clear();
    // Without a lesson id and without knowledge the current lesson has no content. It is refused
    // by another rule than the later lesson above, with other mascot lines and a dialog as well.
    LineCourseItem empty = view->getCurCourseButton()->getData();
    empty.lessonId = 0;
    empty.knowledge.clear();
    view->startTask(empty, 0);
    EXPECT_FALSE(data()->lessonStarting);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_TRUE(heard_[0].find("zov041/") != std::string::npos || heard_[0].find("zov042/") != std::string::npos);
    ASSERT_NE(ZovNormalDialog::current(), nullptr);
    EXPECT_EQ(ZovNormalDialog::current()->getText(), SigleLineLayer::kNoContentText);

    LineCourseItem done = buttonAt(view, 1)->getData();
    view->startTask(done, 0);
    // No time has passed since the two refused starts, so this also shows that a refusal sets no
    // block on the next start.
    EXPECT_TRUE(data()->lessonStarting) << "a completed lesson may be watched again";
}

TEST_F(SigleLineLayerTest, ClearClickInfoEndsTheStartBlock) {
    SigleLineLayer* view = openView(5, 2);
    view->startTask(view->getCurCourseButton()->getData(), 0);
    view->clearClickInfo();
    EXPECT_FALSE(data()->lessonStarting);
    EXPECT_TRUE(view->getTableView()->isTouchEnabled());
    // The timed end of the block is stopped along with it. Left running, it could end the block of
    // a later start too early.
    EXPECT_EQ(view->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(view->isTodayCanLearn());
}

// --- after a lesson --------------------------------------------------------------------------------------------

TEST_F(SigleLineLayerTest, ANewlyCompletedLessonGetsItsRedFlag) {
    SigleLineLayer* view = openView(5, 2);
    headless_->advance(0.5f);
    ASSERT_EQ(TaskPanel::current()->getButton(), view->getCurCourseButton());
    // Set by hand, as if this lesson had been started, so that the reload knows which lesson was
    // just played.
    data()->curCourse = view->getCurCourseButton()->getData();
    completeInModel(3);
    // The order matters: the lesson is completed in the model, then the play state is worked out
    // again, and just then does the view reload from it.
    data()->updateHadPlayForAllLineCourseData(kChannel, false);
    view->reloadData(modelLine(), false, true, -1.0f);
    // Three lessons are complete now, which would make the fourth current. The focus stays on the
    // third so that the flag goes up on the lesson that earned it.
    ASSERT_EQ(view->getCurCourseIndex(), 3) << "the lesson just finished keeps the focus";
    heard_.clear();
    host_.clearCalls();

    view->redFlagComeOn();
    EXPECT_TRUE(data()->redFlagPending);
    EXPECT_EQ(hostCalls("setRankState"), 1u);
    LineCharacter* flag = LineCharacter::find("flag_a");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(played(TaskItem::kRedFlagSound));
    // The message is held back until the animation ends, because whatever follows the flag waits
    // for it.
    EXPECT_TRUE(heard_.empty()) << "the flag is still going up";

    // The end of the animation is triggered by hand, so the test does not depend on its length.
    flag->endMovement();
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:redFlagOver"}));
    TaskItem* item = TaskPanel::current()->getItem();
    // The item takes on its flagged look a moment after the message, not together with it. The
    // wait below covers that delay, after which the animation's node is gone.
    EXPECT_FALSE(item->isRedFlag());
    headless_->advance(0.35f);
    EXPECT_TRUE(item->isRedFlag());
    EXPECT_EQ(item->getChildByTag(TaskItem::kRedFlagTag), nullptr);
}

TEST_F(SigleLineLayerTest, NothingNewToFlagEndsTheRedFlagAtOnce) {
    SigleLineLayer* view = openView(5, 2);
    headless_->advance(0.5f);
    view->redFlagComeOn(); // the current lesson is not complete
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:redFlagOver"}));
    EXPECT_FALSE(data()->redFlagPending);
    EXPECT_EQ(LineCharacter::find("flag_a"), nullptr);

    // Its current lesson out of sight, the line still lets the rewards follow.
    heard_.clear();
    view->showScrollToIdx(5, 0.0f, true);
    // The six cells are 6 × 230 = 1380 points wide, so an offset of -3000 moves the whole line off
    // the left side, the current lesson included.
    view->getTableView()->setContentOffset(engine::Vec2(-3000.0f, 0.0f));
    headless_->step();
    ASSERT_EQ(view->getCurCourseButton(), nullptr);
    view->redFlagComeOn();
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:redFlagOver"}));
}

TEST_F(SigleLineLayerTest, TheLevelChangeEffectPlaysOnTheNewCurrentLesson) {
    SigleLineLayer* view = openView(5, 2);
    view->showSjEffectDelay();
    LineCharacter* change = LineCharacter::find("change");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->getParent(), view->getCurCourseButton()->getParent());
    EXPECT_EQ(change->getTag(), SigleLineLayer::kChangeTag);
    EXPECT_TRUE(played(SigleLineLayer::kChangeSound));
    EXPECT_EQ(TaskPanel::current()->getButton(), view->getCurCourseButton());
    headless_->advance(1.1f);
    // The effect is hidden after about a second but stays attached to the cell. It is removed just
    // when its movement ends.
    EXPECT_FALSE(change->isVisible());
    change->endMovement();
    EXPECT_EQ(change->getParent(), nullptr);
}

TEST_F(SigleLineLayerTest, TheBackButtonCallbackHearsEveryFrameWhetherTheCurrentLessonIsOutOfSight) {
    SigleLineLayer* view = openView(12, 1);
    std::vector<bool> heard;
    view->setBackBtnShowFunc([&heard](bool offscreen) { heard.push_back(offscreen); });
    headless_->step();
    headless_->step();
    // Two frames give two entries: the callback is told the state on each frame, not just when it
    // changes.
    EXPECT_EQ(heard, (std::vector<bool>{false, false}));
    // The current lesson is cell 2 and ends at 690 points, so at -1500 it lies left of the window.
    view->getTableView()->setContentOffset(engine::Vec2(-1500.0f, 0.0f));
    headless_->step();
    EXPECT_TRUE(heard.back());
    // The callback refers to the local vector, while the view stays on the scene after this
    // function returns. It has to be taken off before the vector goes.
    view->setBackBtnShowFunc(nullptr);
}

TEST_F(SigleLineLayerTest, LeavingTheSceneDestroysTheTaskPanel) {
    SigleLineLayer* view = openView(5, 2);
    headless_->advance(0.5f);
    ASSERT_NE(TaskPanel::current(), nullptr);
    // The panel is a shared object that the view opened, so the view has to destroy it on leaving.
    // Otherwise the panel would keep pointing at a button that is gone.
    view->removeFromParent();
    EXPECT_EQ(TaskPanel::current(), nullptr);
}

} // namespace
} // namespace coursetest
