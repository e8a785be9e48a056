/*
 * Keeps the count inside the object, which deletes itself on the last release; `autorelease`
 * leaves the count alone and registers the object with the current pool.
 */
#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"

#include <cassert>

namespace engine {

Ref::~Ref() = default;

void Ref::retain() {
    assert(referenceCount_ > 0 && "retain of a dead object");
    ++referenceCount_;
}

void Ref::release() {
    assert(referenceCount_ > 0 && "release of a dead object");
    if (--referenceCount_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    PoolManager::getInstance().getCurrentPool()->addObject(this);
    return this;
}

} // namespace engine
