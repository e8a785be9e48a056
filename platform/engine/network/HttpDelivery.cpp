/*
 * Passes finished responses between threads through a list under a mutex, then runs their
 * callbacks from a scheduler update. `expect` stores a callback and installs the update, `push`
 * adds a response, and `deliver` takes the whole list at once and pairs each response with its
 * callback by key.
 */
#include "engine/network/HttpDelivery.h"

#include "engine/base/EngineThread.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {

void HttpDelivery::push(uint64_t key, HttpResponse response) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            return;
        }
        ready_.emplace_back(key, std::move(response));
    }
    readyChanged_.notify_all();
}

void HttpDelivery::expect(uint64_t key, HttpCallback callback) {
    ENGINE_ASSERT_ENGINE_THREAD();
    callbacks_.emplace(key, std::move(callback));
    ensureHook();
}

void HttpDelivery::close() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::vector<std::pair<uint64_t, HttpResponse>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        // Swapped out so that the responses are destroyed after the lock is released.
        dropped.swap(ready_);
    }
    callbacks_.clear();
}

bool HttpDelivery::waitForResponse(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Closing also satisfies the wait, hence the second test: true means that a response is there.
    return readyChanged_.wait_for(lock, timeout, [this] { return closed_ || !ready_.empty(); }) && !ready_.empty();
}

void HttpDelivery::ensureHook() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Checked on every `expect`, as a director made anew has a scheduler without the update.
    if (scheduler->isUpdateScheduled(this)) {
        return;
    }
    // System priority: the hook must survive a scene's unscheduleAll, like the action manager.
    std::shared_ptr<HttpDelivery> self = shared_from_this();
    scheduler->scheduleUpdate(this, Scheduler::PrioritySystem, false, [self](float) { self->deliver(); });
}

void HttpDelivery::deliver() {
    std::vector<std::pair<uint64_t, HttpResponse>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) {
            Director::getInstance()->getScheduler()->unscheduleUpdate(this);
            return;
        }
        // The lock must not be held while callbacks run: one that sends a refused URL reaches
        // `push`, which locks the same mutex.
        batch.swap(ready_);
    }
    for (auto& [key, response] : batch) {
        auto found = callbacks_.find(key);
        if (found == callbacks_.end()) {
            continue; // closed by an earlier callback of this batch
        }
        // Moved out and erased before the call, since the callback may add entries by sending or
        // clear the map through `close`.
        HttpCallback callback = std::move(found->second);
        callbacks_.erase(found);
        if (callback) {
            callback(response);
        }
    }
}

} // namespace engine
