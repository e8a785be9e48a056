#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

/// The outcome of one `HttpRequest`, handed to its callback on the engine thread.
struct HttpResponse {
    /// The id `HttpClient::send` returned (0 for a refused request).
    uint64_t requestId = 0;
    std::string url;
    std::string tag;
    /// The server's status; 0 when no complete answer arrived (refused, unreachable, closed, timed out).
    long statusCode = 0;
    /// True only for a complete answer with a 2xx status.
    bool succeeded = false;
    /// The answer's body; empty when no complete answer arrived.
    std::vector<uint8_t> body;
    /// Header lines of the final answer as (name, value), in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    /// Why the request failed ("" on success), e.g. a transport error or "HTTP status 500".
    std::string errorText;

    std::string bodyText() const { return std::string(body.begin(), body.end()); }
    /// The first header of that name (case-insensitive), or null.
    const std::string* findHeader(const std::string& name) const;
};

} // namespace engine
