#pragma once

namespace engine {

/// Base of every engine object: an intrusive reference count.
/// A new object starts with a count of 1, owned by its creator. `create` functions hand it to the current
/// autorelease pool, so callers that keep an object past the frame must `retain` it.
/// Engine thread only.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    /// Drops one reference; the object is deleted when the count reaches 0.
    void release();
    /// Hands one reference to the current autorelease pool, which releases it when drained. Returns this.
    Ref* autorelease();
    unsigned getReferenceCount() const { return referenceCount_; }

protected:
    Ref() = default;

private:
    unsigned referenceCount_ = 1;
};

/// Member-function callback types used by timers and call-function actions.
using SEL_SCHEDULE = void (Ref::*)(float dt);
using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(class Node*);
using SEL_CallFuncO = void (Ref::*)(Ref*);

} // namespace engine
