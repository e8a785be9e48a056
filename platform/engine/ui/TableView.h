#pragma once

#include "engine/base/RefPtr.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableViewCell.h"

#include <sys/types.h>
#include <vector>

namespace engine {

class TableView;

/// Supplies the cells of a TableView. Not retained by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    /// The size of the cell at `idx` (points); by default the same for every cell.
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t) { return cellSizeForTable(table); }
    virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
    /// The cell to show at `idx`: a new one (autoreleased) or one from `table->dequeueCell()`, filled for `idx`.
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

/// Told about taps, highlights and recycling (and, as a ScrollViewDelegate, about scrolling). Not retained.
class TableViewDelegate : public ScrollViewDelegate {
public:
    /// A tap on a cell: the touch began on it and ended inside the view without moving beyond the drag threshold.
    virtual void tableCellTouched(TableView*, TableViewCell*) {}
    /// A touch began on the cell.
    virtual void tableCellHighlight(TableView*, TableViewCell*) {}
    /// The touch on the cell ended, turned into a drag or was cancelled.
    virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
    /// The cell leaves the view and goes into the reuse pool.
    virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

/// A scroll view that shows a list of cells along one axis (vertical unless set horizontal), asking its data
/// source only for the cells in sight: cells that scroll out go into a reuse pool (`dequeueCell`) and are
/// removed from the container without cleanup, so their listeners and actions survive reuse.
///
/// Cell slots follow one another from the container's origin (left to right; vertically bottom-up or, with
/// TOP_DOWN, from the top down). The container's size is the sum of the cell sizes along the axis and the view
/// size across it. A cell is in sight when its slot overlaps the view (touching an edge is not enough).
///
/// After changing the data, call reloadData, or insertCellAtIndex / removeCellAtIndex once the data source already
/// reports the new count. Engine thread only.
class TableView : public ScrollView {
public:
    enum class VerticalFillOrder { TOP_DOWN, BOTTOM_UP };

    /// Autoreleased; lays out the slots (cells in sight are built at once). `container` may be null.
    static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container = nullptr);
    ~TableView() override;

    bool initWithViewSize(const Size& size, Node* container = nullptr) override;

    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    TableViewDataSource* getDataSource() const { return dataSource_; }
    /// Also receives the scroll and zoom events of the ScrollViewDelegate.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const { return tableDelegate_; }
    /// Changing the order reloads the cells.
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

    /// Recycles every cell, asks the data source for the count and sizes again and builds the cells in sight.
    /// The offset is kept (a list filled top-down keeps its distance from the top) and brought within bounds;
    /// after a change of direction the view starts at the beginning of the list. Insert and remove do the same.
    void reloadData();
    /// A cell from the reuse pool (autoreleased, still holding its old content), or null when the pool is empty.
    TableViewCell* dequeueCell();
    /// The cell shown at `idx`, or null when it is not in sight.
    TableViewCell* cellAtIndex(ssize_t idx) const;
    /// Asks the data source for the cell at `idx` again (recycling the old one).
    void updateCellAtIndex(ssize_t idx);
    /// The data source has one more cell, at `idx`: later cells move on by one.
    void insertCellAtIndex(ssize_t idx);
    /// The data source has one cell fewer, the one that was at `idx`: later cells move back by one.
    void removeCellAtIndex(ssize_t idx);

    /// The cells in sight, in no particular order.
    const std::vector<RefPtr<TableViewCell>>& getUsedCells() const { return used_; }
    size_t getFreeCellCount() const { return free_.size(); }
    /// The slot of cell `idx` in the container (points).
    Rect getCellSlot(ssize_t idx) const;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    TableView() = default;

    void onScrolled() override;
    ssize_t cellCount() const;
    bool isHorizontal() const { return direction_ == Direction::HORIZONTAL; }
    void updateCellPositions();
    void updateContentSize();
    /// The cells whose slots overlap the view; false when none does.
    bool visibleRange(ssize_t& first, ssize_t& last) const;
    /// Recycles the cells out of sight and builds the missing ones in sight.
    void layoutCells();
    void placeCell(TableViewCell* cell, ssize_t idx);
    void moveCellOutOfSight(TableViewCell* cell);
    /// Moves every used cell from `from` on by `delta` and lays the table out again.
    void shiftCells(ssize_t from, ssize_t delta);
    TableViewCell* cellAtWorldPoint(const Vec2& worldPoint) const;
    void unhighlightTouchedCell();

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::BOTTOM_UP;
    /// Start of each slot along the axis, plus the end of the last.
    std::vector<float> positions_;
    std::vector<RefPtr<TableViewCell>> used_;
    std::vector<RefPtr<TableViewCell>> free_;
    RefPtr<TableViewCell> touchedCell_;
    Direction laidOutDirection_ = Direction::NONE;
    bool layingOut_ = false;
};

} // namespace engine
