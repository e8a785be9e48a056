#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

#include <functional>

/// The open and close "pop" of a panel, built from the engine's scale and fade actions.
///
/// Open: opacity 0 and scale s x 0.3 at once, then scale back to s and fade in together over 0.25 s (quartic-out),
/// then the completion. Close: scale to s x 0.3 and fade out together over 0.2 s (quartic-in), then the completion;
/// the scale is not restored. s is the node's scale at the call.
///
/// Ownership: `ClickOpen` / `ClickClose` return the object autoreleased. The caller need not keep it: the running
/// animation holds it until the completion has run, or until the node's actions are stopped (the completion is
/// then dropped). The object retains its node while it lives. A null node is refused: null and a log line.
/// Engine thread only.
class CommonAction : public engine::Ref {
public:
    static CommonAction* ClickOpen(engine::Node* node, std::function<void()> done);
    static CommonAction* ClickClose(engine::Node* node, std::function<void()> done);

    bool initClickOpen(engine::Node* node, std::function<void()> done);
    bool initClickClose(engine::Node* node, std::function<void()> done);

    engine::Node* getTarget() const { return target_.get(); }

private:
    CommonAction() = default;
    bool keep(engine::Node* node, std::function<void()> done, const char* what);
    void onDone();

    engine::RefPtr<engine::Node> target_;
    std::function<void()> done_;
};
