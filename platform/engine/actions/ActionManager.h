#pragma once

#include "engine/base/Ref.h"

#include <cstddef>

namespace engine {

class Action;
class Node;

/// Runs the actions of all nodes. The director steps it once per frame from the scheduler.
/// Actions are retained while they run; targets are not (a node removes its actions in cleanup).
/// Adding or removing actions from inside an action's step is safe. Engine thread only.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    /// Starts `action` on `target`; a paused target keeps the action waiting until resumed.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    /// Steps every running action of every unpaused target by `dt` seconds; finished actions are stopped and removed.
    void update(float dt);
};

} // namespace engine
