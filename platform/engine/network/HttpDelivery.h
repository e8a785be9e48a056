#pragma once

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

/// Internal to the HTTP client: the hand-over of finished responses from the worker thread to the engine thread,
/// and the callbacks waiting for them (which only the engine thread touches).
///
/// Delivery runs from a per-frame update of the director's scheduler keyed by this object. The update holds a
/// shared reference to it, so the key cannot be reused by another object while the update exists; after `close`
/// the update removes itself on its next run.
class HttpDelivery : public std::enable_shared_from_this<HttpDelivery> {
public:
    /// Any thread. Ignored after `close`.
    void push(uint64_t key, HttpResponse response);

    // --- engine thread ---
    /// Remembers the callback of request `key` and makes sure the current scheduler runs the delivery hook.
    void expect(uint64_t key, HttpCallback callback);
    /// Drops every waiting response and callback; nothing is delivered afterwards.
    void close();
    size_t getExpectedCount() const { return callbacks_.size(); }
    bool waitForResponse(std::chrono::milliseconds timeout) const;

private:
    void ensureHook();
    void deliver();

    mutable std::mutex mutex_;
    mutable std::condition_variable readyChanged_;
    std::vector<std::pair<uint64_t, HttpResponse>> ready_; // guarded by mutex_
    bool closed_ = false;                                  // guarded by mutex_

    std::unordered_map<uint64_t, HttpCallback> callbacks_;
};

} // namespace engine
