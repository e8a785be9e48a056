/*
 * Runs a table view in a headless scene and checks which cells it keeps, where it puts them and
 * which touches they get. ListSource is data source and delegate in one: it counts the cells asked
 * for, built and recycled, and logs touch events as text. Tests build a table through addTable,
 * scroll it by its content offset or change the source's count and then tell the table, and
 * compare counters and shown rows. The table works on a plain pointer to the source, which must
 * outlive its use.
 */
#include "UiTestScene.h"

#include "engine/ui/Button.h"
#include "engine/ui/TableView.h"

#include <algorithm>

namespace ui_test {
namespace {

using engine::Size;
using engine::TableView;
using engine::TableViewCell;
using engine::Vec2;
using FillOrder = TableView::VerticalFillOrder;

/// Cells of 200 × 50 (or 50 × 100 horizontally); counts how many cells it had to build.
class ListSource : public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    explicit ListSource(ssize_t count) : count(count) {}

    Size cellSizeForTable(TableView* table) override {
        return table->getDirection() == engine::ScrollView::Direction::HORIZONTAL ? Size(50, 100) : Size(200, 50);
    }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t) override {
        ++asked;
        // The pool is tried first and gives null when it is empty, so `built` counts only the
        // misses, and `asked` minus `built` is the number of cells reused.
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = TableViewCell::create();
            ++built;
        }
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return count; }

    void tableCellTouched(TableView*, TableViewCell* cell) override { log("touched", cell); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { log("highlight", cell); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override { log("unhighlight", cell); }
    void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }

    // Hands over the log and leaves it empty, so each check sees only the events since the one
    // before.
    std::string take() {
        std::string out;
        std::swap(out, events);
        return out;
    }

    // Changing this tells the table nothing; a reload, insert or remove call has to follow.
    ssize_t count;
    int asked = 0;
    int built = 0;
    int recycled = 0;

private:
    void log(const char* what, TableViewCell* cell) {
        // The index is read when the event arrives, so the log names the row the cell stands for
        // at that moment. The first entry gets no comma.
        events += (events.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(cell->getIdx());
    }
    std::string events;
};

class TableViewTest : public UiTestScene {
public:
    /// A 200 × 120 table at (100, 100) (vertical: a little over two cells in sight).
    TableView* addTable(ListSource& source, FillOrder order = FillOrder::TOP_DOWN,
                        engine::ScrollView::Direction direction = engine::ScrollView::Direction::VERTICAL) {
        TableView* table = TableView::create(&source, Size(200, 120));
        table->setDirection(direction);
        table->setVerticalFillOrder(order);
        table->setDelegate(&source);
        table->setPosition(100, 100);
        scene()->addChild(table);
        // Comes last, because the cells are laid out from the direction, order and size set above.
        table->reloadData();
        return table;
    }

    // Sorted, so that the order in which the table holds its used cells doesn't matter to the
    // tests.
    static std::vector<ssize_t> shownIndices(const TableView* table) {
        std::vector<ssize_t> indices;
        for (const auto& cell : table->getUsedCells()) {
            indices.push_back(cell->getIdx());
        }
        std::sort(indices.begin(), indices.end());
        return indices;
    }
};

TEST_F(TableViewTest, BuildsOnlyTheCellsInSightAndReusesThem) {
    ListSource source(100);
    TableView* table = addTable(source);
    // 100 rows of 50 points. The view is 120 high, so rows 0 and 1 fit whole and row 2 shows its
    // upper 20 points.
    EXPECT_EQ(table->getContainerSize(), Size(200, 5000));
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2}));
    const int builtAtStart = source.built;
    EXPECT_LE(builtAtStart, 3);

    // Scroll down the whole list, a cell height at a time: at most one cell more is ever built.
    Vec2 top = table->getContentOffset();
    for (int i = 1; i <= 95; ++i) {
        // Raising the offset moves the container up and brings later rows into sight. It starts at
        // 120 − 5000 = −4880; after 95 steps it is −130, and the view covers container heights 130
        // to 250, which are rows 95 to 97.
        table->setContentOffset(top + Vec2(0, 50.0f * i));
        // At whole steps the row just passed only touches the view's top edge, and that doesn't
        // count as in sight.
        EXPECT_EQ(table->getUsedCells().size(), 3u);
    }
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{95, 96, 97}));
    EXPECT_LE(source.built, 4);
    // Each of the 95 steps pushes one row out; the bound leaves a little slack.
    EXPECT_GE(source.recycled, 90);

    // Cells sit in their slots, top down from the container's top.
    TableViewCell* cell = table->cellAtIndex(96);
    ASSERT_NE(cell, nullptr);
    // Row 96 ends 97 rows below the top, so its bottom edge is at 5000 − 4850 = 150.
    EXPECT_EQ(cell->getPosition(), Vec2(0, 5000 - 97 * 50));
    EXPECT_EQ(cell->getParent(), table->getContainer());
    EXPECT_EQ(table->cellAtIndex(10), nullptr);
}

TEST_F(TableViewTest, AJumpRecyclesEveryCellOutOfSightOnce) {
    ListSource source(100);
    TableView* table = addTable(source);
    const Vec2 top = table->getContentOffset();
    struct Case {
        // Counted from the top of the list, not from the previous jump.
        float rows;
        int recycled; ///< cells that leave with this jump
        std::vector<ssize_t> shown;
    };
    // Each case starts where the last one ended, so their order matters. From row 0 to 1 only row
    // 0 leaves; from 1 to 50 all three do; from 50 to 51 rows 51 and 52 stay; going back to 0
    // replaces all three.
    const Case cases[] = {
        {1.0f, 1, {1, 2, 3}}, {50.0f, 3, {50, 51, 52}}, {51.0f, 1, {51, 52, 53}}, {0.0f, 3, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const int before = source.recycled;
        table->setContentOffset(top + Vec2(0, 50.0f * c.rows));
        EXPECT_EQ(source.recycled - before, c.recycled);
        EXPECT_EQ(shownIndices(table), c.shown);
    }
    EXPECT_LE(source.built, 4);
}

TEST_F(TableViewTest, FillOrderAndDirectionPlaceTheFirstCell) {
    struct Case {
        const char* name;
        FillOrder order;
        engine::ScrollView::Direction direction;
        Vec2 firstSlot;
        std::vector<ssize_t> shownAtStart;
    };
    // Ten rows make 500 points. Top down, row 0 starts at 500 − 50 = 450. Bottom up it starts at
    // 0, but the view still opens at the container's top, heights 380 to 500, hence rows 7 to 9.
    // Sideways, four 50-point cells fill the 200 points exactly and the fifth stays out.
    const Case cases[] = {
        {"top down", FillOrder::TOP_DOWN, engine::ScrollView::Direction::VERTICAL, Vec2(0, 450), {0, 1, 2}},
        {"bottom up", FillOrder::BOTTOM_UP, engine::ScrollView::Direction::VERTICAL, Vec2(0, 0), {7, 8, 9}},
        {"horizontal", FillOrder::TOP_DOWN, engine::ScrollView::Direction::HORIZONTAL, Vec2(0, 0), {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListSource source(10);
        TableView* table = addTable(source, c.order, c.direction);
        EXPECT_EQ(table->getCellSlot(0).origin, c.firstSlot);
        EXPECT_EQ(shownIndices(table), c.shownAtStart);
        // The source dies at the end of this pass, so its table must leave the scene first.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, ReloadDataFollowsTheDataSource) {
    ListSource source(10);
    TableView* table = addTable(source);
    source.count = 2;
    table->reloadData();
    // Two rows give 100 points, less than the view's 120; the container isn't stretched to fill
    // it.
    EXPECT_EQ(table->getContainerSize(), Size(200, 100));
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1}));
    source.count = 0;
    table->reloadData();
    EXPECT_TRUE(table->getUsedCells().empty());
    // Pooled cells are out of the container too, not merely hidden.
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 0u);
    source.count = 5;
    table->reloadData();
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2}));
    EXPECT_LE(source.built, 3); // everything else came from the pool
}

TEST_F(TableViewTest, InsertAndRemoveShiftTheLaterCells) {
    ListSource source(10);
    TableView* table = addTable(source);
    TableViewCell* second = table->cellAtIndex(1);
    // The source has to know the new count before the table is told, since the table asks it
    // again.
    ++source.count;
    table->insertCellAtIndex(1);
    EXPECT_EQ(second->getIdx(), 2);
    // The same cell object moves on to row 2. Its height stays 400: it was 500 − 100, and is now
    // 550 − 150 in the taller container.
    EXPECT_EQ(second->getPosition(), table->getCellSlot(2).origin);
    EXPECT_NE(table->cellAtIndex(1), nullptr);
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2}));
    EXPECT_EQ(table->getContainerSize().height, 550.0f);

    --source.count;
    table->removeCellAtIndex(1);
    EXPECT_EQ(second->getIdx(), 1);
    EXPECT_EQ(second->getPosition(), table->getCellSlot(1).origin);
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2}));

    const int asked = source.asked;
    table->updateCellAtIndex(2);
    // Only the updated row is asked for again; its neighbours are left alone.
    EXPECT_EQ(source.asked, asked + 1);
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2}));
}

TEST_F(TableViewTest, TapTouchesACellAndADragDoesNot) {
    ListSource source(10);
    addTable(source); // view from y 100 to 220: cell 0 spans 170..220, cell 1 120..170
    input().tap(Vec2(150, 200));
    EXPECT_EQ(source.take(), "highlight 0, unhighlight 0, touched 0");
    input().tap(Vec2(150, 140));
    EXPECT_EQ(source.take(), "highlight 1, unhighlight 1, touched 1");

    // A move within the threshold is still a tap.
    input().touchBegin(Vec2(150, 140));
    input().touchMove(Vec2(153, 143));
    // The touch moved 3 points each way, about 4.2 in all.
    input().touchEnd(Vec2(153, 143));
    EXPECT_EQ(source.take(), "highlight 1, unhighlight 1, touched 1");

    input().touchBegin(Vec2(150, 140));
    input().touchCancel(Vec2(150, 140));
    // A cancelled touch takes the highlight back but never reports the cell as touched.
    EXPECT_EQ(source.take(), "highlight 1, unhighlight 1");
    // 60 points are well past the threshold, so the touch turns into a scroll and the cell loses
    // its highlight.
    input().drag(Vec2(150, 140), Vec2(150, 200), 3);
    EXPECT_EQ(source.take(), "highlight 1, unhighlight 1");
    // Outside the table nothing is claimed.
    input().tap(Vec2(150, 90));
    EXPECT_EQ(source.take(), "");
}

/// Rows that each hold a button (tag 1) labelled with the row's index; reused rows keep their button.
class ButtonRows : public engine::TableViewDataSource {
public:
    Size cellSizeForTable(TableView*) override { return Size(200, 50); }
    TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = TableViewCell::create();
            auto* button = engine::Button::create();
            button->setContentSize(Size(100, 40));
            button->setPosition(100, 25);
            // Lets the touch go on to the table below, so a drag may start on a button.
            button->setSwallowTouches(false);
            // Attached once, when the row is built, and reads the title at the time of the click.
            // A reused row thus reports its present index; the captured source must outlive the
            // buttons.
            button->addClickEventListener([this](engine::Ref* sender) {
                clicked.push_back(static_cast<engine::Button*>(sender)->getTitleText());
            });
            cell->addChild(button, 0, 1);
        }
        // Runs for new and reused rows alike; without it a reused row would keep its old number.
        static_cast<engine::Button*>(cell->getChildByTag(1))->setTitleText(std::to_string(idx));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return 50; }
    std::vector<std::string> clicked;
};

TEST_F(TableViewTest, ButtonsInReusedCellsStillHearTouches) {
    ButtonRows rows;
    TableView* table = TableView::create(&rows, Size(200, 120));
    table->setVerticalFillOrder(FillOrder::TOP_DOWN);
    table->setPosition(100, 100);
    scene()->addChild(table);
    table->reloadData();
    table->setContentOffset(table->getContentOffset() + Vec2(0, 50 * 30)); // rows 30..32 in reused cells
    ASSERT_NE(table->cellAtIndex(30), nullptr);
    // Used and pooled cells together are all the cells there are, so a jump of 30 rows must not
    // make the pool grow.
    EXPECT_LE(table->getUsedCells().size() + table->getFreeCellCount(), 4u);

    // Row 30 spans heights 170 to 220 in the scene, and its button 150 to 250 across and 175 to
    // 215 up, so the tap hits the button's centre.
    input().tap(Vec2(200, 195)); // the top row
    EXPECT_EQ(rows.clicked, (std::vector<std::string>{"30"}));
}

TEST_F(TableViewTest, ViewRemovedWithCleanupHearsTouchesWhenAddedAgain) {
    ListSource source(10);
    // Holds the table while it has no parent; removal gives up the scene's reference.
    engine::RefPtr<TableView> table(addTable(source));
    table->removeFromParentAndCleanup(true);
    scene()->addChild(table.get());
    // There was no reload in between, so the cells from the first load must still be in place and
    // answer.
    input().tap(Vec2(150, 200));
    EXPECT_EQ(source.take(), "highlight 0, unhighlight 0, touched 0");
}

} // namespace
} // namespace ui_test
