#pragma once

#include "engine/network/HttpRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class HttpDelivery;

/// Internal to the HTTP client: what the worker needs of one request (no callback, which stays on the engine side).
struct HttpJob {
    uint64_t key = 0;
    HttpRequest::Method method = HttpRequest::Method::Get;
    std::string url;
    std::vector<std::string> headers;
    std::vector<uint8_t> body;
    std::string tag;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
};

/// Internal to the HTTP client: one thread driving a libcurl multi handle. Jobs start in order, at most
/// `maxInFlight` at once; each finished exchange is pushed to the delivery. Destruction aborts every exchange,
/// pushes nothing more and joins the thread.
class HttpWorker {
public:
    HttpWorker(HttpDelivery& delivery, size_t maxInFlight);
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    void enqueue(HttpJob job);
    void setMaxInFlight(size_t maxInFlight);
    size_t getInFlightCount() const { return inFlight_.load(); }

private:
    struct Transfer;

    void run();
    void wake();

    HttpDelivery& delivery_;
    CURLM* multi_ = nullptr;

    std::mutex mutex_;
    std::deque<HttpJob> queue_; // guarded by mutex_
    size_t maxInFlight_;        // guarded by mutex_
    bool stopping_ = false;     // guarded by mutex_
    std::atomic<size_t> inFlight_{0};
    std::thread thread_;
};

} // namespace engine
