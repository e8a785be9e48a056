#include "engine/base/AutoreleasePool.h"

#include "engine/base/Ref.h"

#include <algorithm>

namespace engine {

void AutoreleasePool::addObject(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::clear() {
    // Releasing may autorelease new objects into this pool; those wait for the next drain.
    if (clearing_) {
        // A release that drains the pool again: the outer drain's buffer is in use.
        std::vector<Ref*> draining;
        draining.swap(objects_);
        for (Ref* object : draining) {
            object->release();
        }
        return;
    }
    // The two buffers trade places every drain, so both keep their capacity and a steady frame allocates nothing.
    clearing_ = true;
    draining_.swap(objects_);
    for (Ref* object : draining_) {
        object->release();
    }
    draining_.clear();
    clearing_ = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

PoolManager& PoolManager::getInstance() {
    thread_local PoolManager manager;
    return manager;
}

PoolManager::PoolManager() { pools_.push_back(std::make_unique<AutoreleasePool>()); }

PoolManager::~PoolManager() {
    // A worker thread's pools die with the thread; their objects must not leak.
    while (!pools_.empty()) {
        pools_.back()->clear();
        pools_.pop_back();
    }
}

AutoreleasePool* PoolManager::getCurrentPool() { return pools_.back().get(); }

void PoolManager::push() { pools_.push_back(std::make_unique<AutoreleasePool>()); }

void PoolManager::pop() {
    if (pools_.size() <= 1) {
        pools_.back()->clear();
        return;
    }
    pools_.back()->clear();
    pools_.pop_back();
}

} // namespace engine
