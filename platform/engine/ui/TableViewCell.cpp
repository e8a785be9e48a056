/*
 * Builds autoreleased table cells and drops a cell's index when it is recycled.
 */
#include "engine/ui/TableViewCell.h"

namespace engine {

TableViewCell* TableViewCell::create() {
    auto* cell = new TableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

void TableViewCell::reset() {
    idx_ = InvalidIndex;
}

} // namespace engine
