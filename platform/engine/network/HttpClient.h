#pragma once

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class HttpDelivery;
class HttpWorker;

struct HttpClientConfig {
    /// Seconds to establish the connection.
    double connectTimeout = 10.0;
    /// Seconds for the whole exchange, connection included.
    double totalTimeout = 30.0;
    /// Requests on the wire at once; the rest wait in order. At least 1.
    size_t maxInFlight = 4;
};

/// Sends HTTP requests through libcurl on one worker thread of its own and hands each response to its callback on
/// the engine thread.
///
/// Requests start in the order sent, at most `maxInFlight` at a time. A failure of any kind (refused URL, no
/// connection, connection closed without an answer, time-out) still completes the request, with status 0 and an
/// error text, so every sent request gets exactly one callback while the client lives.
///
/// Delivery: finished responses wait in the client until the engine thread runs its per-frame hook, an update of
/// the director's scheduler that the client installs on `send` (so callbacks run during a frame step, in the
/// scheduler's update phase, in the order the exchanges ended). A director destroyed and made again while requests
/// are on the wire delivers them once the next request is sent.
///
/// Shutdown: destroying the client (or `destroyInstance`) aborts every exchange and drops every response not yet
/// delivered; no callback runs after that, and callbacks are destroyed on the calling (engine) thread.
///
/// Engine thread only: construction, destruction and every member. Callbacks are never copied or destroyed on the
/// worker thread, so they may hold engine references.
class HttpClient {
public:
    /// The shared client, created on first use with the default configuration.
    static HttpClient* getInstance();
    /// Shuts the shared client down (see above); the next `getInstance` starts afresh.
    static void destroyInstance();

    explicit HttpClient(const HttpClientConfig& config = HttpClientConfig());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Time-outs apply to requests started after the call; the in-flight bound applies at once.
    void setConfig(const HttpClientConfig& config);
    HttpClientConfig getConfig() const;

    /// Queues `request` and returns its id (> 0). A URL that is not http or https is refused with a log line and
    /// returns 0; its callback still runs, on a later frame, with status 0 and an error text.
    uint64_t send(HttpRequest request);

    /// Requests sent whose callback has not run yet (queued, on the wire, or waiting for delivery).
    size_t getPendingCount() const;
    /// Requests on the wire right now.
    size_t getInFlightCount() const;
    /// Blocks until at least one response waits for delivery or `timeout` passes; true when one waits.
    /// For tests and tools that step frames by hand; the engine loop never needs it.
    bool waitForResponse(std::chrono::milliseconds timeout) const;

private:
    HttpClientConfig config_;
    uint64_t lastId_ = 0;
    // Declared before the worker so that it outlives it: the worker thread pushes into it until joined.
    std::shared_ptr<HttpDelivery> delivery_;
    std::unique_ptr<HttpWorker> worker_;
};

} // namespace engine
