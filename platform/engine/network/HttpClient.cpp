#include "engine/network/HttpClient.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/network/HttpDelivery.h"
#include "engine/network/HttpWorker.h"

#include <algorithm>
#include <strings.h>

namespace engine {
namespace {

// The holder is never destroyed: at process exit the last thread is not the engine thread (the host's main thread
// ends the process), and the shared client lives until the process ends unless destroyInstance is called.
std::unique_ptr<HttpClient>& sharedClient() {
    static auto* client = new std::unique_ptr<HttpClient>();
    return *client;
}

// URLs can come from server data: nothing but plain web requests may leave the app (no file://, no ftp:// ...).
bool isWebUrl(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

long toMilliseconds(double seconds) {
    // At least 1, because libcurl takes a time-out of 0 as no limit or its own default, and 0.0004
    // s would truncate to 0.
    return std::max(1L, static_cast<long>(seconds * 1000.0));
}

} // namespace

HttpClient* HttpClient::getInstance() {
    auto& client = sharedClient();
    if (!client) {
        client = std::make_unique<HttpClient>();
    }
    return client.get();
}

void HttpClient::destroyInstance() {
    sharedClient().reset();
}

HttpClient::HttpClient(const HttpClientConfig& config)
    : config_(config), delivery_(std::make_shared<HttpDelivery>()),
      worker_(std::make_unique<HttpWorker>(*delivery_, config.maxInFlight)) {}

HttpClient::~HttpClient() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // The worker goes first: it was given a plain reference to the delivery object and pushes into
    // it until its thread is joined.
    worker_.reset();
    delivery_->close();
}

void HttpClient::setConfig(const HttpClientConfig& config) {
    config_ = config;
    worker_->setMaxInFlight(config.maxInFlight);
}

HttpClientConfig HttpClient::getConfig() const {
    return config_;
}

uint64_t HttpClient::send(HttpRequest request) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Ids begin at 1, which leaves 0 free to report a refusal.
    uint64_t key = ++lastId_;
    delivery_->expect(key, std::move(request.callback));
    if (!isWebUrl(request.url)) {
        size_t colon = request.url.find(':');
        std::string scheme = colon == std::string::npos ? "none" : request.url.substr(0, colon);
        logWarning("[network] refused a request with URL scheme \"%s\": only http and https are sent", scheme.c_str());
        HttpResponse refused;
        refused.url = std::move(request.url);
        refused.tag = std::move(request.tag);
        refused.errorText = "unsupported URL scheme";
        // Queued like a finished exchange, so the callback runs from the delivery hook and not
        // inside `send`.
        delivery_->push(key, std::move(refused));
        return 0;
    }

    HttpJob job;
    job.key = key;
    job.method = request.method;
    job.url = std::move(request.url);
    job.headers = std::move(request.headers);
    job.body = std::move(request.body);
    job.tag = std::move(request.tag);
    // Time-outs are fixed here: a later `setConfig` does not change jobs already queued.
    job.connectTimeoutMs = toMilliseconds(config_.connectTimeout);
    job.totalTimeoutMs = toMilliseconds(config_.totalTimeout);
    worker_->enqueue(std::move(job));
    return key;
}

size_t HttpClient::getPendingCount() const {
    return delivery_->getExpectedCount();
}

size_t HttpClient::getInFlightCount() const {
    return worker_->getInFlightCount();
}

bool HttpClient::waitForResponse(std::chrono::milliseconds timeout) const {
    return delivery_->waitForResponse(timeout);
}

} // namespace engine
