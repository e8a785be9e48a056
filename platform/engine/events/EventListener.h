#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Base of the listeners an EventDispatcher calls. Created autoreleased by the subclasses' `create`; the
/// dispatcher retains a listener while it is registered. A listener is registered with one dispatcher at a
/// time, either at a fixed priority or at the scene-graph priority of a node (which it does not retain: the
/// node removes its listeners in its cleanup). Engine thread only.
class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, Keyboard, Custom };

    Type getType() const { return type_; }
    /// True when the callbacks the dispatcher needs are set; a listener without them is refused.
    virtual bool checkAvailable() const = 0;

    /// A disabled listener stays registered and is skipped.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    /// Paused with its node (node pause or exit); only scene-graph listeners pause.
    bool isPaused() const { return paused_; }
    bool isRegistered() const { return registered_; }
    /// The fixed priority, or 0 for a scene-graph listener.
    int getFixedPriority() const { return fixedPriority_; }
    /// The node whose place in the scene orders this listener, or null for a fixed-priority listener.
    Node* getSceneGraphNode() const { return node_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;

    Type type_;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    int fixedPriority_ = 0;
    Node* node_ = nullptr;
    /// Changes on every registration, so a dispatch in progress can tell a re-added listener from the one it
    /// collected.
    unsigned registration_ = 0;
};

} // namespace engine
