#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct HttpResponse;

/// Runs on the engine thread when a request ends, successfully or not.
using HttpCallback = std::function<void(const HttpResponse& response)>;

/// One HTTP exchange to send with `HttpClient::send`. A plain value: the client copies what it needs.
struct HttpRequest {
    enum class Method { Get, Post };

    /// Only "http://" and "https://" URLs are sent; anything else is refused (see `HttpClient::send`).
    std::string url;
    Method method = Method::Get;
    /// Full header lines, e.g. "Content-Type: application/octet-stream;".
    std::vector<std::string> headers;
    /// Sent as they are with a POST; ignored for a GET.
    std::vector<uint8_t> body;
    /// Free text handed back untouched in the response (callers keep their own bookkeeping in it).
    std::string tag;
    /// May be empty (fire and forget).
    HttpCallback callback;

    void setBody(const std::string& bytes) { body.assign(bytes.begin(), bytes.end()); }
};

} // namespace engine
