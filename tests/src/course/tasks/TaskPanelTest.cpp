// The task panel over the lessons of a line: where it goes, what it shows and what a tap on it does.

#include "../line/CourseLineTestSupport.h"

#include "engine/ui/TableViewCell.h"

namespace coursetest {
namespace {

// Gives each test a line of three lessons with the second one current, and a root node in the
// scene for cells to hang from. Shows made through show() use one fixed position and one callback,
// so tests differ only in lesson, button and whether the call is a cell refresh.
class TaskPanelTest : public CourseLineFixture {
protected:
    void SetUp() override {
        CourseLineFixture::SetUp();
        pelStaticData::shareData()->setCurChannelData(channel5());
        root_ = engine::Node::create();
        headless_->scene()->addChild(root_.get());
        line_ = makeLine(3, 1);
        line_.courses[1].isCurrent = true;
    }
    void TearDown() override {
        // Releases the root while the base fixture is still whole; the base takes down its own
        // parts afterwards.
        root_ = nullptr;
        CourseLineFixture::TearDown();
    }

    /// A stand-in for a lesson button in a cell of its own.
    engine::Node* button() {
        // A new cell for each call gives two buttons different parents, which lets a test see the
        // panel move from one cell to another.
        engine::Node* cell = engine::Node::create();
        root_->addChild(cell);
        engine::Node* node = engine::Node::create();
        node->setContentSize(engine::Size(150, 180));
        node->setPosition(115, 192);
        cell->addChild(node);
        return node;
    }
    // Asks the panel to show a lesson at (115, 252). With fromCell set, the call stands for a cell
    // being refreshed, not for a tap on the button. A started lesson is noted in started_ as
    // course id, slash, number, for example "103/0".
    void show(TaskPanel* panel, const LineCourseItem& lesson, engine::Node* on, bool fromCell = false) {
        panel->updateDataAndPos(lesson, on, engine::Vec2(115, 252), fromCell, true,
                                [this](const LineCourseItem& started, int n) {
                                    started_.push_back(std::to_string(started.courseId) + "/" + std::to_string(n));
                                });
    }

    engine::RefPtr<engine::Node> root_;
    LineChannelItem line_;
    std::vector<std::string> started_;
};

TEST_F(TaskPanelTest, BuiltHiddenAndNothingHappensWithoutAButton) {
    EXPECT_EQ(TaskPanel::current(), nullptr);
    TaskPanel* panel = TaskPanel::getIntance();
    EXPECT_EQ(TaskPanel::getIntance(), panel);
    EXPECT_FALSE(panel->isVisible());
    show(panel, line_.courses[0], nullptr);
    EXPECT_EQ(panel->getParent(), nullptr);
    // This node has no parent, so there is no cell to put the panel in.
    engine::Node* loose = engine::Node::create();
    show(panel, line_.courses[0], loose);
    EXPECT_EQ(panel->getParent(), nullptr) << "a button outside any cell";
    TaskPanel::destoryTaskPanel();
    EXPECT_EQ(TaskPanel::current(), nullptr);
    TaskPanel::destoryTaskPanel(); // harmless
}

TEST_F(TaskPanelTest, ShowingPlacesThePanelAboveTheButtonAndPopsIt) {
    // The panel takes its size from this picture, so the content size and the item's place checked
    // below follow from 400 × 300.
    newline("task_panel.png", 400, 300);
    TaskPanel* panel = TaskPanel::getIntance();
    engine::Node* first = button();
    show(panel, line_.courses[1], first);
    EXPECT_EQ(panel->getParent(), first->getParent());
    EXPECT_EQ(panel->getButton(), first);
    EXPECT_EQ(panel->getTag(), TaskPanel::kPanelTag);
    EXPECT_EQ(panel->getLocalZOrder(), TaskPanel::kPanelZOrder);
    EXPECT_TRUE(panel->isVisible());
    // The panel stands 60 below the point it is given: 252 - 60 = 192. With the anchor at the
    // middle of its lower edge, that point is its foot.
    EXPECT_EQ(panel->getPosition(), engine::Vec2(115, 252 - 60));
    EXPECT_EQ(panel->getAnchorPoint(), engine::Vec2(0.5f, 0.0f));
    EXPECT_EQ(panel->getContentSize(), engine::Size(400, 300)) << "the panel picture's size";
    EXPECT_GT(panel->getNumberOfRunningActions(), 0u) << "the pulse";
    ASSERT_NE(panel->getItem(), nullptr);
    // The middle of the 400 × 300 picture.
    EXPECT_EQ(panel->getItem()->getPosition(), engine::Vec2(200, 150));
    EXPECT_EQ(panel->getLesson().courseId, line_.courses[1].courseId);
}

TEST_F(TaskPanelTest, ASecondLessonTakesThePanelTheSameLessonLeavesIt) {
    TaskPanel* panel = TaskPanel::getIntance();
    engine::Node* first = button();
    engine::Node* second = button();
    show(panel, line_.courses[1], first);
    show(panel, line_.courses[2], second);
    EXPECT_EQ(panel->getButton(), second);
    EXPECT_EQ(panel->getParent(), second->getParent());
    // The tag lookup in the first cell proves that the panel was moved, not that a second one was
    // made.
    EXPECT_EQ(first->getParent()->getChildByTag(TaskPanel::kPanelTag), nullptr);
    EXPECT_EQ(panel->getLesson().courseId, line_.courses[2].courseId);

    // A place that no layout would choose: had the repeated show placed the panel again, it would
    // be back at (115, 192).
    panel->setPosition(1, 2);
    show(panel, line_.courses[2], second);
    EXPECT_EQ(panel->getPosition(), engine::Vec2(1, 2)) << "the same lesson again: it stays where it is";
}

TEST_F(TaskPanelTest, ACellRefreshChangesOnlyThePanelOnItsButton) {
    TaskPanel* panel = TaskPanel::getIntance();
    engine::Node* first = button();
    engine::Node* second = button();
    show(panel, line_.courses[1], first, true);
    EXPECT_EQ(panel->getParent(), nullptr) << "a refresh never opens the panel";

    show(panel, line_.courses[1], first);
    // The same lesson with changed progress: the course id still matches, so a refresh counts as
    // news about the lesson on show.
    LineCourseItem done = line_.courses[1];
    done.tasks.completed = {{1, 2}, {2, 2}};
    // The lesson matches but the button does not, and the button decides: the panel stays where it
    // was.
    show(panel, done, second, true);
    EXPECT_EQ(panel->getButton(), first) << "another button's refresh";
    show(panel, done, first, true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isRedFlag()) << "refreshed with the lesson's new state";

    // Now the button matches but the lesson does not, as when a table reuses a cell while
    // scrolling. The panel would describe the wrong lesson, so it hides.
    show(panel, line_.courses[2], first, true);
    EXPECT_FALSE(panel->isVisible()) << "the cell now holds another lesson";
}

TEST_F(TaskPanelTest, RefreshesCaughtMidPulseKeepThePanelsSize) {
    // Each refresh pops the panel again; taking the mid-pulse scale as its base, the panel grew with every one.
    TaskPanel* panel = TaskPanel::getIntance();
    engine::Node* first = button();
    show(panel, line_.courses[1], first);
    // Both extremes start from the scale right after the first show, and the frames after each
    // refresh then widen them.
    float smallest = panel->getScale();
    float largest = panel->getScale();
    for (int refresh = 0; refresh < 12; ++refresh) {
        headless_->advance(0.7f); // near the top of the pulse
        show(panel, line_.courses[1], first, true);
        for (int frame = 0; frame < 30; ++frame) {
            headless_->step();
            smallest = std::min(smallest, panel->getScale());
            largest = std::max(largest, panel->getScale());
        }
    }
    // The pulse may swing 5% either way, with 1e-4 for rounding. If each refresh took a scale of
    // 1.05 as its new base, twelve of them would reach about 1.8.
    EXPECT_GE(smallest, 0.95f - 1e-4f);
    EXPECT_LE(largest, 1.05f + 1e-4f);
    EXPECT_GT(panel->getNumberOfRunningActions(), 0u) << "still pulsing";
}

TEST_F(TaskPanelTest, HidingLetsTheNextShowPopItAgain) {
    TaskPanel* panel = TaskPanel::getIntance();
    engine::Node* first = button();
    show(panel, line_.courses[1], first);
    // Hiding also lets go of the button. A repeated show of the same lesson leaves an open panel
    // alone, so this one must count as a fresh opening.
    panel->hide();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->getButton(), nullptr);
    show(panel, line_.courses[1], first);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->getButton(), first);
}

TEST_F(TaskPanelTest, ATapOnTheItemStartsItsLesson) {
    TaskPanel* panel = TaskPanel::getIntance();
    show(panel, line_.courses[2], button());
    panel->itemClick();
    // The third lesson of the line has course id 103; the callback gets it together with the
    // number 0.
    EXPECT_EQ(started_, (std::vector<std::string>{"103/0"}));
}

TEST_F(TaskPanelTest, CoverMessagesReachTheItem) {
    TaskPanel* panel = TaskPanel::getIntance();
    panel->updateCover();        // no item yet: nothing
    panel->redFlagEffectStart(); // nor here
    show(panel, line_.courses[1], button());
    // The cover hangs below the mask node, so it is reached through both tags. Taking it before
    // and after the message shows whether the sprite was replaced.
    engine::Node* before = panel->getItem()->getChildByTag(TaskItem::kMaskTag)->getChildByTag(TaskItem::kCoverTag);
    panel->updateCover();
    engine::Node* after = panel->getItem()->getChildByTag(TaskItem::kMaskTag)->getChildByTag(TaskItem::kCoverTag);
    EXPECT_NE(after, nullptr);
    EXPECT_NE(before, after) << "a new cover sprite";
}

} // namespace
} // namespace coursetest
