#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace network_test {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

/// A tiny HTTP/1.1 server on 127.0.0.1 (ephemeral port), one thread per connection, for tests of real exchanges.
/// Every answer closes its connection. Paths:
///   /ok      200 "hello"            /error   500 "boom"
///   /echo    200 with the request body, byte for byte
///   /close   closes the connection without answering
///   /silent  never answers (until the server stops)
///   /hold    waits until the test calls releaseHeld, then 200 "released"
/// Anything else gets 404. The destructor stops the server and joins every thread.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;

    std::vector<ReceivedRequest> received() const;
    /// Connections waiting in /hold now, and the most there ever were at once.
    size_t heldCount() const;
    size_t peakHeld() const;
    bool waitForHeld(size_t count, std::chrono::milliseconds timeout);
    /// Lets `count` held requests answer.
    void releaseHeld(size_t count = 1);

private:
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, ReceivedRequest& request);
    void answer(int fd, int status, const std::string& body);

    int listenFd_ = -1;
    int port_ = 0;
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::vector<ReceivedRequest> received_;
    size_t held_ = 0;
    size_t peakHeld_ = 0;
    size_t releases_ = 0;
};

} // namespace network_test
