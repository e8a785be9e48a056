/*
 * Keeps a scrolling list filled with just the cells whose slots overlap the view and pools the
 * others for reuse. Cell sizes are summed into positions_, the container is sized from that sum,
 * and both the slots and the visible range are derived from it. Positions must therefore be
 * updated before the content size, and both before cells are placed. Offset changes arrive in
 * onScrolled, which recycles and builds cells before the delegate hears of the scroll. The touch
 * handlers let the scroll view act first, then settle highlight and tap.
 */
#include "engine/ui/TableView.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

namespace {

using CellList = std::vector<RefPtr<TableViewCell>>;

// Drops the list's reference as well, so a caller that still needs the cell must hold its own.
void eraseCell(CellList& cells, const TableViewCell* cell) {
    cells.erase(
        std::remove_if(cells.begin(), cells.end(), [cell](const RefPtr<TableViewCell>& c) { return c == cell; }),
        cells.end());
}

bool holdsCell(const CellList& cells, const TableViewCell* cell) {
    return std::any_of(cells.begin(), cells.end(), [cell](const RefPtr<TableViewCell>& c) { return c == cell; });
}

} // namespace

// The data source is set only after init, so a layout triggered during init does nothing. The
// first updateContentSize finds laidOutDirection_ still NONE and moves the view to the start of
// the list.
TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container) {
    auto* table = new TableView();
    if (!table->initWithViewSize(size, container)) {
        table->release();
        return nullptr;
    }
    table->autorelease();
    table->setDataSource(dataSource);
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

TableView::~TableView() = default;

bool TableView::initWithViewSize(const Size& size, Node* container) {
    if (!ScrollView::initWithViewSize(size, container)) {
        return false;
    }
    // The scroll view's own default is BOTH. Any direction other than HORIZONTAL is laid out as a
    // vertical list.
    direction_ = Direction::VERTICAL;
    return true;
}

// Both pointers must be set: cell events go through tableDelegate_, scroll and zoom events through
// the base. The base setter is not virtual, so calling it through a ScrollView pointer changes the
// base pointer alone.
void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (fillOrder_ == order) {
        return;
    }
    fillOrder_ = order;
    if (!used_.empty()) {
        reloadData();
    }
}

// No data source, or a negative count from it, gives 0, which keeps the size_t conversions in the
// layout valid.
ssize_t TableView::cellCount() const {
    return dataSource_ ? std::max<ssize_t>(0, dataSource_->numberOfCellsInTableView(const_cast<TableView*>(this))) : 0;
}

// --- layout -----------------------------------------------------------------------------------------------------

void TableView::updateCellPositions() {
    // Holds count + 1 running sums: cell lengths 40, 60 and 50 give 0, 40, 100, 150. An empty list
    // still gets one entry, 0. The loop needs no null check because a count above 0 implies a data
    // source.
    ssize_t count = cellCount();
    positions_.assign(size_t(count) + 1, 0.0f);
    float position = 0.0f;
    for (ssize_t i = 0; i < count; ++i) {
        positions_[size_t(i)] = position;
        Size size = dataSource_->tableCellSizeForIndex(this, i);
        position += isHorizontal() ? size.width : size.height;
    }
    positions_[size_t(count)] = position;
}

void TableView::updateContentSize() {
    float length = positions_.empty() ? 0.0f : positions_.back();
    Size size;
    if (positions_.size() > 1) {
        size = isHorizontal() ? Size(length, viewSize_.height) : Size(viewSize_.width, length);
    }
    // Read before setContentSize overwrites it; the difference drives the offset correction below.
    float oldHeight = getContainerSize().height;
    setContentSize(size);
    if (laidOutDirection_ != direction_) {
        // A new axis starts at the beginning of the list: the left end, or the top of the container.
        laidOutDirection_ = direction_;
        setContentOffset(isHorizontal() ? Vec2(0, 0) : Vec2(0, minContainerOffset().y));
    } else if (!isHorizontal() && fillOrder_ == VerticalFillOrder::TOP_DOWN && oldHeight != size.height) {
        // A list filled from the top keeps the same cells under the view's top edge when it grows or shrinks.
        Vec2 offset = getContentOffset();
        // With a view 400 high, scale 1 and a container growing from 1000 to 1200, the top offset
        // -600 becomes -800, which is again the top (400 - 1200). Other layouts need no
        // correction, as their slots are measured from the container's origin.
        setContentOffset(Vec2(offset.x, offset.y + (oldHeight - size.height) * container_->getScaleY()));
    }
}

// An index without a slot, InvalidIndex included, gives an empty rectangle.
Rect TableView::getCellSlot(ssize_t idx) const {
    if (idx < 0 || size_t(idx) + 1 >= positions_.size()) {
        return Rect();
    }
    float start = positions_[size_t(idx)];
    float length = positions_[size_t(idx) + 1] - start;
    if (isHorizontal()) {
        return Rect(start, 0, length, viewSize_.height);
    }
    // Top-down slots are measured from the container's top edge, so they all move when its height
    // changes. In a height of 1000, a first cell of length 100 has y = 900.
    float y = fillOrder_ == VerticalFillOrder::TOP_DOWN ? getContainerSize().height - start - length : start;
    return Rect(0, y, viewSize_.width, length);
}

// Returns false without writing the outputs when there is no cell or the scale is not positive;
// the latter also keeps the divisions below valid.
bool TableView::visibleRange(ssize_t& first, ssize_t& last) const {
    ssize_t count = ssize_t(positions_.size()) - 1;
    if (count <= 0 || !container_) {
        return false;
    }
    Vec2 offset = getContentOffset();
    float scale = isHorizontal() ? container_->getScaleX() : container_->getScaleY();
    if (scale <= 0.0f) {
        return false;
    }
    // Converts the view window to unscaled container units: offset -600 at scale 1 with a view of
    // 400 gives 600 to 1000.
    float start = -(isHorizontal() ? offset.x : offset.y) / scale;
    float end = start + (isHorizontal() ? viewSize_.width : viewSize_.height) / scale;
    if (!isHorizontal() && fillOrder_ == VerticalFillOrder::TOP_DOWN) {
        // Mirrors the window so that it is measured from the top, as positions_ is in this order:
        // 600 to 1000 in a height of 1000 becomes 0 to 400.
        float height = getContainerSize().height;
        float flippedStart = height - end;
        end = height - start;
        start = flippedStart;
    }
    // Cell i overlaps (start, end) when positions[i] < end and positions[i + 1] > start.
    first =
        std::max<ssize_t>(0, (std::upper_bound(positions_.begin(), positions_.end(), start) - positions_.begin()) - 1);
    // With cells of 100 and a window of 0 to 400, first is 0 and last is 3; cell 4 merely touches
    // the edge and stays out. The final check rejects windows lying wholly before or after the
    // list.
    last = std::min<ssize_t>(count - 1,
                             (std::lower_bound(positions_.begin(), positions_.end(), end) - positions_.begin()) - 1);
    return first <= last && positions_[size_t(first) + 1] > start && positions_[size_t(last)] < end;
}

void TableView::onScrolled() {
    layoutCells();
    ScrollView::onScrolled();
}

void TableView::layoutCells() {
    // The data source may scroll or reload from inside tableCellAtIndex; the outer pass finishes the job.
    if (layingOut_ || !dataSource_) {
        return;
    }
    layingOut_ = true;
    ssize_t first = 0, last = -1;
    // When nothing is visible, any is false, so the first loop recycles every used cell and the
    // second builds none.
    bool any = visibleRange(first, last);
    // Looked up afresh after each recycle, which the delegate hears of, instead of walking a copy of the list made
    // every frame; at most one pass per cell, whatever the delegate does.
    for (size_t pass = used_.size(); pass > 0; --pass) {
        const auto out = std::find_if(used_.begin(), used_.end(), [&](const RefPtr<TableViewCell>& cell) {
            return !any || cell->getIdx() < first || cell->getIdx() > last;
        });
        if (out == used_.end()) {
            break;
        }
        moveCellOutOfSight(out->get());
    }
    for (ssize_t idx = first; any && idx <= last; ++idx) {
        // Cells already shown are left as they are. A slot for which the data source gave no cell
        // is asked for again on each later pass while it is in sight.
        if (cellAtIndex(idx) == nullptr) {
            updateCellAtIndex(idx);
        }
    }
    layingOut_ = false;
}

void TableView::placeCell(TableViewCell* cell, ssize_t idx) {
    cell->setAnchorPoint(Vec2(0, 0));
    cell->setIgnoreAnchorPointForPosition(false);
    cell->setPosition(getCellSlot(idx).origin);
    cell->setIdx(idx);
}

// The order matters: the delegate is told while the cell still has its index and its place in
// used_, and only then does reset forget the index.
void TableView::moveCellOutOfSight(TableViewCell* cell) {
    // The list entry erased below may be the last other reference to the cell.
    RefPtr<TableViewCell> hold(cell);
    if (touchedCell_.get() == cell) {
        unhighlightTouchedCell();
    }
    if (tableDelegate_) {
        tableDelegate_->tableCellWillRecycle(this, cell);
    }
    eraseCell(used_, cell);
    // Keeps the pool free of duplicates, which would let one cell be dequeued for two indexes.
    if (!holdsCell(free_, cell)) {
        free_.push_back(hold);
    }
    cell->reset();
    if (cell->getParent() == container_.get()) {
        // Without cleanup: a reused cell keeps its buttons' listeners and its actions.
        container_->removeChild(cell, false);
    }
}

// --- cells ------------------------------------------------------------------------------------------------------

void TableView::reloadData() {
    unhighlightTouchedCell();
    // A copy, because recycling erases from used_ during the walk.
    CellList current = used_;
    for (const RefPtr<TableViewCell>& cell : current) {
        moveCellOutOfSight(cell.get());
    }
    updateCellPositions();
    updateContentSize();
    relocateContainer(false);
    // Called even if the offset did not change, so that the cells are rebuilt and the delegate is
    // told in that case too.
    onScrolled();
}

TableViewCell* TableView::dequeueCell() {
    if (free_.empty()) {
        return nullptr;
    }
    // The cell recycled longest ago comes out first. Retain and autorelease keep it alive once the
    // pool's reference is erased.
    TableViewCell* cell = free_.front().get();
    cell->retain();
    cell->autorelease();
    free_.erase(free_.begin());
    return cell;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) const {
    for (const RefPtr<TableViewCell>& cell : used_) {
        if (cell->getIdx() == idx) {
            return cell.get();
        }
    }
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) {
    // Checks both the live count and the laid-out slots, since the data source may have changed
    // after positions_ was last computed.
    if (!dataSource_ || idx < 0 || idx >= cellCount() || size_t(idx) + 1 >= positions_.size()) {
        return;
    }
    // Recycled before the data source is asked, so the same cell can be dequeued and refilled.
    if (TableViewCell* old = cellAtIndex(idx)) {
        moveCellOutOfSight(old);
    }
    RefPtr<TableViewCell> cell(dataSource_->tableCellAtIndex(this, idx));
    if (!cell) {
        logWarning("[ui] TableView: the data source gave no cell for index %zd", idx);
        return;
    }
    if (cell->getParent() != nullptr && cell->getParent() != container_.get()) {
        logWarning("[ui] TableView: the cell for index %zd belongs to another parent; not shown", idx);
        return;
    }
    // A data source may hand back a pooled or shown cell without dequeuing it.
    eraseCell(free_, cell.get());
    // Without this, a cell handed back while still shown would be listed twice. It stays in the
    // container and just moves to the new slot.
    eraseCell(used_, cell.get());
    placeCell(cell.get(), idx);
    if (cell->getParent() == nullptr) {
        container_->addChild(cell.get());
    }
    used_.push_back(cell);
}

void TableView::shiftCells(ssize_t from, ssize_t delta) {
    // Indexes must shift first: updateContentSize may move the offset and so run layoutCells,
    // which finds cells by index.
    for (const RefPtr<TableViewCell>& cell : used_) {
        if (cell->getIdx() >= from) {
            cell->setIdx(cell->getIdx() + delta);
        }
    }
    updateCellPositions();
    updateContentSize();
    ssize_t count = cellCount();
    CellList current = used_;
    for (const RefPtr<TableViewCell>& cell : current) {
        if (cell->getIdx() >= count) {
            moveCellOutOfSight(cell.get());
        } else {
            // Cells before the change are placed again too, because a new container height moves
            // every top-down slot.
            placeCell(cell.get(), cell->getIdx());
        }
    }
    relocateContainer(false);
    onScrolled();
}

void TableView::insertCellAtIndex(ssize_t idx) {
    // The count already includes the new cell, so appending to a list of 9 means index 9 with a
    // count of 10.
    if (idx < 0 || idx >= cellCount()) {
        return;
    }
    shiftCells(idx, 1);
}

void TableView::removeCellAtIndex(ssize_t idx) {
    // The count has already dropped, so an index equal to it is valid: it was the last cell.
    if (idx < 0 || idx > cellCount()) {
        return;
    }
    // Recycled before the shift, otherwise the next cell would take the same index while this one
    // is still in use.
    if (TableViewCell* cell = cellAtIndex(idx)) {
        moveCellOutOfSight(cell);
    }
    shiftCells(idx + 1, -1);
}

// --- touches ----------------------------------------------------------------------------------------------------

TableViewCell* TableView::cellAtWorldPoint(const Vec2& worldPoint) const {
    // Conversion to container space accounts for scroll and zoom, so the point can be compared
    // with the slots directly.
    Vec2 point = container_->convertToNodeSpace(worldPoint);
    for (const RefPtr<TableViewCell>& cell : used_) {
        if (getCellSlot(cell->getIdx()).containsPoint(point)) {
            return cell.get();
        }
    }
    return nullptr;
}

void TableView::unhighlightTouchedCell() {
    // The member is cleared before the delegate is called, so a nested call finds nothing and the
    // unhighlight is reported once.
    RefPtr<TableViewCell> cell = std::move(touchedCell_);
    touchedCell_ = nullptr;
    if (cell && tableDelegate_) {
        tableDelegate_->tableCellUnhighlight(this, cell.get());
    }
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    if (!ScrollView::onTouchBegan(touch, event)) {
        return false;
    }
    if (touches_.size() == 1) {
        touchedCell_ = cellAtWorldPoint(touch->getLocation());
        if (touchedCell_ && tableDelegate_) {
            tableDelegate_->tableCellHighlight(this, touchedCell_.get());
        }
    } else {
        unhighlightTouchedCell(); // a second finger: a pinch, not a tap
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    ScrollView::onTouchMoved(touch, event);
    if (touchedCell_ && touchMoved_) {
        unhighlightTouchedCell();
    }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    // The cell is held and the tap decided before the base handler runs, as that may change the
    // touch state or scroll the cell away.
    RefPtr<TableViewCell> cell = touchedCell_;
    bool tap = cell && !touchMoved_ && containsWorldPoint(touch->getLocation());
    // The scroll view settles first, so a tap handler that scrolls (or reloads) is not undone by it.
    ScrollView::onTouchEnded(touch, event);
    unhighlightTouchedCell();
    // A cell recycled in the meantime has lost its index in reset and is not reported as tapped.
    if (tap && tableDelegate_ && cell->getIdx() != TableViewCell::InvalidIndex) {
        tableDelegate_->tableCellTouched(this, cell.get());
    }
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouchedCell();
}

} // namespace engine
