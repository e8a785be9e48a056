#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Base of everything the dispatcher delivers. Events are short-lived: build them on the stack (or hold them
/// with a RefPtr) and hand them to `EventDispatcher::dispatchEvent`. Engine thread only.
class Event : public Ref {
public:
    enum class Type { Touch, Keyboard, Custom };

    Type getType() const { return type_; }

    /// Ends the dispatch of this event: no listener after the current one sees it (for touches: no later
    /// listener and no later touch of the same event).
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }

    /// The node of the listener being called (null for fixed-priority listeners). Valid only inside a callback.
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* target) { currentTarget_ = target; }

protected:
    explicit Event(Type type) : type_(type) {}

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

} // namespace engine
