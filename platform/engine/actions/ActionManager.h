#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

/// Runs the actions of all nodes. The director steps it once per frame from the scheduler.
/// Actions are retained while they run; targets are not (a node removes its actions in cleanup).
/// Adding or removing actions from inside an action's step is safe. Engine thread only.
///
/// Targets are stepped in the order they first got an action, each target's actions in the order they were added.
/// An action added during `update` (by a call-function, say) takes its first step in the next update. A removed
/// action is stopped at once and never stepped again, even when it is the one whose step removed it.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    /// Starts `action` on `target` (startWithTarget now, first step at the next update). `paused` is the target's
    /// state when it has no running actions yet; otherwise the target keeps its state. Null arguments and an action
    /// already running on `target` are refused with a log line.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    /// The first action with `tag`; Action::InvalidTag is refused with a log line.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    /// Over all targets.
    size_t getNumberOfRunningActions() const;
    /// No effect on a target without running actions.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    /// Pauses every target that is running and returns them, for `resumeTargets`.
    std::vector<Node*> pauseAllRunningActions();
    void resumeTargets(const std::vector<Node*>& targets);

    /// Steps every running action of every unpaused target by `dt` seconds; finished actions are stopped and removed.
    void update(float dt);

private:
    struct TargetEntry;

    TargetEntry* find(const Node* target) const;
    /// Takes the action out of its slot and stops it; the slot is erased now or, during an update, afterwards.
    void removeAt(TargetEntry& entry, size_t index);
    /// Removes the first of `target`'s actions that `matches`.
    void removeFirst(Node* target, const std::function<bool(const Action*)>& matches);
    void removeEntryIfEmpty(const Node* target);
    void compact();

    std::vector<std::unique_ptr<TargetEntry>> targets_; ///< in the order targets first got an action
    std::unordered_map<const Node*, TargetEntry*> index_;
    bool updating_ = false;
    bool compactPending_ = false;
};

} // namespace engine
