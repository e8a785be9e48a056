/*
 * Runs HTTP exchanges on one background thread through a libcurl multi handle. Callers put jobs
 * into a queue guarded by a mutex and wake the thread; run() turns them into Transfers, lets curl
 * drive them and pushes the response of each finished or refused one to the delivery. A Transfer
 * owns its easy handle, its header list and the buffers curl writes into, so it must stay at one
 * heap address until its handle has left the multi handle.
 */
#include "engine/network/HttpWorker.h"

#include "engine/base/Log.h"
#include "engine/network/HttpDelivery.h"
#include "engine/network/HttpResponse.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace engine {
namespace {

// Upper bound on a poll when nothing wakes the worker; curl's own timers usually end it sooner.
constexpr int PollMilliseconds = 1000;

// Must run before the first multi handle is created; call_once lets several workers be
// constructed, even at the same time, with a single global initialisation.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// URLs may carry credentials or tokens; log lines keep only scheme, host and path.
std::string loggableUrl(const std::string& url) {
    std::string shown = url.substr(0, url.find_first_of("?#"));
    size_t hostStart = shown.find("://");
    hostStart = hostStart == std::string::npos ? 0 : hostStart + 3;
    size_t at = shown.find('@', hostStart);
    if (at != std::string::npos && at < shown.find('/', hostStart)) {
        shown.erase(hostStart, at + 1 - hostStart);
    }
    return shown;
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end + 1 - begin);
}

} // namespace

struct HttpWorker::Transfer {
    HttpJob job;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    char error[CURL_ERROR_SIZE] = {};

    explicit Transfer(HttpJob&& from) : job(std::move(from)) {
        response.requestId = job.key;
        response.url = job.url;
        response.tag = job.tag;
    }
    // The easy handle still refers to the header list, so it is cleaned up first. Either may be
    // null if configure() stopped early. A handle that was added to the multi handle must be
    // removed from it before this runs.
    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        curl_slist_free_all(headerList);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto& body = static_cast<Transfer*>(self)->response.body;
        body.insert(body.end(), data, data + size * count);
        // Curl hands the body over in pieces and treats any other return value than the full
        // length as a write error that ends the transfer.
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto& headers = static_cast<Transfer*>(self)->response.headers;
        std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            headers.clear(); // a new answer (after "100 Continue" or a redirect) replaces the previous one's headers
        } else if (size_t colon = line.find(':'); colon != std::string::npos) {
            headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
        return size * count;
    }

    bool configure() {
        easy = curl_easy_init();
        if (!easy) {
            return false;
        }
        // "Expect:" stops curl from waiting for a "100 Continue" that simple servers never send.
        headerList = curl_slist_append(headerList, "Expect:");
        for (const std::string& header : job.headers) {
            headerList = curl_slist_append(headerList, header.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its timeouts, which would not suit a process with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job.totalTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        if (job.method == HttpRequest::Method::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
            // Curl does not copy these bytes, so `job.body` must stay unchanged until the transfer
            // ends. The explicit size allows zero bytes in the body, and "" stands in for an empty
            // one because a null pointer would make curl ask a read callback for data.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                             job.body.empty() ? "" : reinterpret_cast<const char*>(job.body.data()));
        }
        return true;
    }

    // Also called with CURLE_FAILED_INIT for a transfer that never started, when `easy` may be
    // null; only the CURLE_OK branch uses the handle.
    void finish(CURLcode result) {
        if (result == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
            // A complete answer outside 200 to 299 is a failure but keeps its status, headers and
            // body: a 404 arrives with its error page and "HTTP status 404".
            response.succeeded = response.statusCode >= 200 && response.statusCode < 300;
            if (!response.succeeded) {
                response.errorText = "HTTP status " + std::to_string(response.statusCode);
            }
        } else {
            // A partial answer is no answer: callers never see half a body.
            response.statusCode = 0;
            response.body.clear();
            response.headers.clear();
            response.errorText = error[0] ? error : curl_easy_strerror(result);
        }
        if (!response.succeeded) {
            logWarning("[network] %s %s failed: %s", job.method == HttpRequest::Method::Post ? "POST" : "GET",
                       loggableUrl(job.url).c_str(), response.errorText.c_str());
        }
    }
};

// A limit of 0 is raised to 1, or queued jobs would never start. The multi handle is created
// before the thread because run() uses it at once.
HttpWorker::HttpWorker(HttpDelivery& delivery, size_t maxInFlight)
    : delivery_(delivery), maxInFlight_(std::max<size_t>(1, maxInFlight)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
}

// The flag is set before the wake so that the thread sees it on its next round. The multi handle
// is freed only after the join, when run() has detached its transfers; jobs still queued are
// dropped without a response.
HttpWorker::~HttpWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    curl_multi_cleanup(multi_);
}

void HttpWorker::enqueue(HttpJob job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake();
}

// Lowering the limit does not stop running exchanges; new ones wait until enough have finished.
// The wake lets a raised limit take effect at once.
void HttpWorker::setMaxInFlight(size_t maxInFlight) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        maxInFlight_ = std::max<size_t>(1, maxInFlight);
    }
    wake();
}

// curl_multi_wakeup may be called from any thread, and a call made just before the worker begins
// to poll still ends that poll, so a new job does not wait out the timeout.
void HttpWorker::wake() {
    if (multi_) {
        curl_multi_wakeup(multi_);
    }
}

// Each round starts queued jobs up to the limit, lets curl progress, collects finished transfers
// and then waits. `active` belongs to this thread alone and needs no lock.
void HttpWorker::run() {
    std::vector<std::unique_ptr<Transfer>> active;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ || !multi_) {
                break;
            }
            while (active.size() < maxInFlight_ && !queue_.empty()) {
                auto transfer = std::make_unique<Transfer>(std::move(queue_.front()));
                queue_.pop_front();
                if (transfer->configure() && curl_multi_add_handle(multi_, transfer->easy) == CURLM_OK) {
                    active.push_back(std::move(transfer));
                } else {
                    transfer->finish(CURLE_FAILED_INIT);
                    // This runs with mutex_ held, so push must not call enqueue() or
                    // setMaxInFlight() on this worker.
                    delivery_.push(transfer->job.key, std::move(transfer->response));
                }
            }
            inFlight_ = active.size();
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        bool finishedAny = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            auto found = std::find_if(active.begin(), active.end(),
                                      [easy = message->easy_handle](const auto& t) { return t->easy == easy; });
            if (found == active.end()) {
                continue;
            }
            CURLcode result = message->data.result; // read before the handle is removed
            // Taking ownership first keeps the transfer alive after the erase, through removal,
            // finish() and the push; it is destroyed at the end of this iteration.
            std::unique_ptr<Transfer> transfer = std::move(*found);
            active.erase(found);
            curl_multi_remove_handle(multi_, transfer->easy);
            transfer->finish(result);
            delivery_.push(transfer->job.key, std::move(transfer->response));
            finishedAny = true;
        }
        inFlight_ = active.size();
        // A finished transfer may have freed a slot, so the loop goes straight back to the queue.
        // With a limit of 1 and two jobs, the second starts without waiting for a poll.
        if (!finishedAny) {
            curl_multi_poll(multi_, nullptr, 0, PollMilliseconds, nullptr);
        }
    }
    // Handles must leave the multi handle before `active` destroys them; nothing is pushed for
    // these aborted exchanges.
    for (const auto& transfer : active) {
        curl_multi_remove_handle(multi_, transfer->easy);
    }
    inFlight_ = 0;
}

} // namespace engine
