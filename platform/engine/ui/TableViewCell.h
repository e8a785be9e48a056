#pragma once

#include "engine/scene/Node.h"

#include <sys/types.h>

namespace engine {

/// One row (or column) of a TableView. The data source builds cells, or takes recycled ones from
/// `TableView::dequeueCell`, and fills them; the table view places them (anchor bottom-left at the cell's slot) and
/// sets their index. Engine thread only.
class TableViewCell : public Node {
public:
    static constexpr ssize_t InvalidIndex = -1;

    /// Autoreleased.
    static TableViewCell* create();

    /// The index the cell shows, or InvalidIndex while it waits for reuse.
    ssize_t getIdx() const { return idx_; }
    void setIdx(ssize_t idx) { idx_ = idx; }
    /// Called when the cell goes into the reuse pool; forgets the index. Subclasses clear what they show.
    virtual void reset();

protected:
    TableViewCell() = default;

    ssize_t idx_ = InvalidIndex;
};

} // namespace engine
