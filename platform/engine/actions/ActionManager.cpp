/*
 * Keeps, for each node with actions, an entry holding its action slots and a paused flag, and
 * steps the live slots on update. The entries sit in a vector that fixes the stepping order, while
 * a map finds an entry by node. Adding puts the action in a slot and then starts it; removing
 * takes it out of its slot and then stops it, so callbacks meet lists that already show the
 * change. The updating_ flag decides whether emptied slots are erased at once or left for compact,
 * which compactPending_ requests.
 */
#include "engine/actions/ActionManager.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"

#include <algorithm>

namespace engine {

// While an update walks the lists, removals only empty their slots and additions are marked fresh; the walk
// skips both, and compact() tidies up once the walk is over. Outside an update, changes apply at once.
struct ActionManager::TargetEntry {
    struct Slot {
        RefPtr<Action> action; ///< null once removed during an update
        bool fresh = false;    ///< added during the current update: first step in the next one
    };

    explicit TargetEntry(Node* node) : target(node) {}

    // Slots emptied during an update stay in the vector until compact, so slots.size() can
    // overstate what is running: three slots with one emptied give 2 here.
    size_t liveCount() const {
        return size_t(std::count_if(slots.begin(), slots.end(), [](const Slot& slot) { return bool(slot.action); }));
    }

    Node* target;
    std::vector<Slot> slots;
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::TargetEntry* ActionManager::find(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        logWarning("[actions] addAction needs an action and a target");
        return;
    }
    TargetEntry* entry = find(target);
    if (!entry) {
        targets_.push_back(std::make_unique<TargetEntry>(target));
        entry = targets_.back().get();
        // The map holds a plain pointer to the heap object, which stays put when targets_ grows
        // and moves its unique_ptrs.
        index_[target] = entry;
    }
    // A slot emptied earlier in the same update holds null and does not match, so an action
    // removed during a step can be added again at once.
    for (const auto& slot : entry->slots) {
        if (slot.action == action) {
            logWarning("[actions] action %p is already running on node %p", static_cast<void*>(action),
                       static_cast<void*>(target));
            return;
        }
    }
    // Counts live actions, not slots: an entry whose slots were all emptied during this update
    // takes the given paused state, as a new target would.
    if (entry->liveCount() == 0) {
        entry->paused = paused;
    }
    entry->slots.push_back({RefPtr<Action>(action), updating_});
    // A compact is needed even when nothing was removed, because it also clears the fresh flag;
    // with the flag left set the action would never be stepped.
    compactPending_ = compactPending_ || updating_;
    // Started last, once the action is listed, so code run by the start can already find or remove
    // it.
    action->startWithTarget(target);
}

void ActionManager::removeAt(TargetEntry& entry, size_t index) {
    // Moving the reference out empties the slot and keeps the action alive until stop has
    // returned.
    RefPtr<Action> action = std::move(entry.slots[index].action);
    if (updating_) {
        compactPending_ = true;
    } else {
        entry.slots.erase(entry.slots.begin() + std::ptrdiff_t(index));
    }
    // Stopped after the lists are consistent again: stop() may run code that looks at them.
    action->stop();
}

void ActionManager::removeEntryIfEmpty(const Node* target) {
    // The walk in update holds a pointer to the current entry, so empty entries are left for
    // compact.
    if (updating_) {
        return;
    }
    TargetEntry* entry = find(target);
    if (entry && entry->slots.empty()) {
        index_.erase(target);
        targets_.erase(std::find_if(targets_.begin(), targets_.end(),
                                    [entry](const std::unique_ptr<TargetEntry>& e) { return e.get() == entry; }));
    }
}

void ActionManager::removeAllActions() {
    // Gathers the actions first and stops them after the loops, since stop may add or remove
    // actions and disturb the iteration. The references held here keep the actions alive once the
    // lists are cleared.
    std::vector<RefPtr<Action>> removed;
    for (auto& entry : targets_) {
        for (auto& slot : entry->slots) {
            if (slot.action) {
                removed.push_back(std::move(slot.action));
            }
        }
    }
    if (updating_) {
        compactPending_ = true;
    } else {
        targets_.clear();
        index_.clear();
    }
    for (auto& action : removed) {
        action->stop();
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    TargetEntry* entry = find(target);
    if (!entry) {
        return;
    }
    std::vector<RefPtr<Action>> removed;
    for (auto& slot : entry->slots) {
        if (slot.action) {
            removed.push_back(std::move(slot.action));
        }
    }
    if (updating_) {
        compactPending_ = true;
    } else {
        entry->slots.clear();
        removeEntryIfEmpty(target);
    }
    for (auto& action : removed) {
        action->stop();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) {
        return;
    }
    // Searches only the list of the action's original target, not those of other nodes.
    removeFirst(action->getOriginalTarget(), [action](const Action* running) { return running == action; });
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (tag == Action::InvalidTag) {
        logWarning("[actions] removeActionByTag: the invalid tag names no action");
        return;
    }
    // Slots emptied during an update are passed in as null, hence the check on running.
    removeFirst(target, [tag](const Action* running) { return running && running->getTag() == tag; });
}

void ActionManager::removeFirst(Node* target, const std::function<bool(const Action*)>& matches) {
    TargetEntry* entry = find(target);
    if (!entry) {
        return;
    }
    for (size_t i = 0; i < entry->slots.size(); ++i) {
        if (matches(entry->slots[i].action.get())) {
            removeAt(*entry, i);
            // Looks the entry up again by node, because the stop inside removeAt may have changed
            // or freed it.
            removeEntryIfEmpty(target);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (tag == Action::InvalidTag) {
        logWarning("[actions] removeAllActionsByTag: the invalid tag names no action");
        return;
    }
    TargetEntry* entry = find(target);
    if (!entry) {
        return;
    }
    std::vector<RefPtr<Action>> removed;
    for (auto& slot : entry->slots) {
        if (slot.action && slot.action->getTag() == tag) {
            removed.push_back(std::move(slot.action));
        }
    }
    if (updating_) {
        compactPending_ = true;
    } else {
        entry->slots.erase(std::remove_if(entry->slots.begin(), entry->slots.end(),
                                          [](const TargetEntry::Slot& slot) { return !slot.action; }),
                           entry->slots.end());
        removeEntryIfEmpty(target);
    }
    for (auto& action : removed) {
        action->stop();
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (tag == Action::InvalidTag) {
        logWarning("[actions] getActionByTag: the invalid tag names no action");
        return nullptr;
    }
    if (const TargetEntry* entry = find(target)) {
        for (const auto& slot : entry->slots) {
            if (slot.action && slot.action->getTag() == tag) {
                // The caller gets a borrowed pointer; the slot keeps the reference.
                return slot.action.get();
            }
        }
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const TargetEntry* entry = find(target);
    return entry ? entry->liveCount() : 0;
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t count = 0;
    for (const auto& entry : targets_) {
        count += entry->liveCount();
    }
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (TargetEntry* entry = find(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetEntry* entry = find(target)) {
        entry->paused = false;
    }
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const TargetEntry* entry = find(target);
    return entry && entry->paused;
}

std::vector<Node*> ActionManager::pauseAllRunningActions() {
    std::vector<Node*> paused;
    for (auto& entry : targets_) {
        if (!entry->paused && entry->liveCount() > 0) {
            entry->paused = true;
            paused.push_back(entry->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const std::vector<Node*>& targets) {
    // A node whose entry has gone since the pause is skipped, as the pointer serves only as a
    // lookup key here.
    for (Node* target : targets) {
        resumeTarget(target);
    }
}

// Example: slots A, B, C, where A's step removes B and adds D. The slots become A, null, C, D with
// D fresh, so the walk goes on to step C alone, and compact leaves A, C, D for the next update.
void ActionManager::update(float dt) {
    if (updating_) {
        logWarning("[actions] update called from inside an action's step; ignored");
        return;
    }
    updating_ = true;
    // Targets and slots added during the walk lie beyond the sizes taken here or are fresh; entries are not
    // erased while walking, so the pointers stay valid.
    size_t targetCount = targets_.size();
    for (size_t i = 0; i < targetCount; ++i) {
        TargetEntry* entry = targets_[i].get();
        // The size and the paused flag are read anew each time round, as a step may append slots
        // or pause this target, which holds back its remaining actions at once.
        for (size_t k = 0; k < entry->slots.size() && !entry->paused; ++k) {
            if (entry->slots[k].fresh || !entry->slots[k].action) {
                continue;
            }
            RefPtr<Action> action = entry->slots[k].action; // alive through its step even if removed in it
            action->step(dt);
            // If the step removed the action, slot k is now null and the removal has already
            // stopped it; this check prevents a second stop.
            if (entry->slots[k].action == action.get() && action->isDone()) {
                // Emptied before the stop, so code run by stop no longer finds the action and
                // cannot remove it again.
                entry->slots[k].action.reset();
                compactPending_ = true;
                action->stop();
            }
        }
    }
    updating_ = false;
    if (compactPending_) {
        compact();
    }
}

void ActionManager::compact() {
    compactPending_ = false;
    for (auto& entry : targets_) {
        auto& slots = entry->slots;
        slots.erase(
            std::remove_if(slots.begin(), slots.end(), [](const TargetEntry::Slot& slot) { return !slot.action; }),
            slots.end());
        for (auto& slot : slots) {
            slot.fresh = false;
        }
        // The map entry is dropped while the TargetEntry still exists, so index_ keeps no dangling
        // pointer after the erase below.
        if (slots.empty()) {
            index_.erase(entry->target);
        }
    }
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [](const std::unique_ptr<TargetEntry>& entry) { return entry->slots.empty(); }),
                   targets_.end());
}

} // namespace engine
