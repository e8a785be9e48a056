#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

/// A tiny HTTP/1.1 server on 127.0.0.1 for tests of real exchanges: an ephemeral port and one thread of its own,
/// which reads and answers connections one at a time in arrival order; held and silent connections are parked so
/// the next one is served meanwhile. Every request is recorded byte for byte before it is answered. Every answer
/// closes its connection and carries the header "X-Test-Server: yes".
///
/// Fixed paths answer the same way whatever the mode:
///   /ok      200 "hello"            /error   500 "boom"
///   /echo    200 with the request body, byte for byte
///   /close   closes the connection without answering
///   /silent  never answers (until the server stops)
///   /hold    waits until the test calls releaseHeld, then 200 "released"
/// Every other path is answered by the mode the test sets (Ok by default) with the answer body ("ok" by default).
///
/// The destructor stops the thread and closes every connection. Every member may be called from any thread.
class LoopbackHttpServer {
public:
    /// Ok: 200 with the answer body; Error: 500 with it; Echo: 200 with the request body; Close: closes without an
    /// answer; Silent: never answers; Hold: waits for releaseHeld, then 200 "released".
    enum class Mode { Ok, Error, Echo, Close, Silent, Hold };

    struct Request {
        std::string method;
        std::string path;
        std::vector<std::string> headers; ///< header lines as received, without line ends
        std::string body;

        /// Value of the first header with this name (any case), blanks trimmed; empty when there is none.
        std::string header(const std::string& name) const;
    };

    /// Listens at once; check `isListening`.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isListening() const { return listenFd_ >= 0; }
    int port() const { return port_; }
    /// "http://127.0.0.1:<port>".
    std::string baseUrl() const;
    /// baseUrl() + path.
    std::string url(const std::string& path) const { return baseUrl() + path; }

    /// How paths without a fixed answer are answered.
    void setMode(Mode mode);
    void setAnswerBody(const std::string& body);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    /// Blocks until `count` requests were received or `timeout` passes; true when they were.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    /// Connections held now, and the most there ever were at once.
    size_t heldCount() const;
    size_t peakHeld() const;
    /// Blocks until `count` connections are held or `timeout` passes; true when they are.
    bool waitForHeld(size_t count, std::chrono::milliseconds timeout) const;
    /// Answers `count` held connections (oldest first) with 200 "released"; releases beyond those held answer the
    /// next ones to arrive at once.
    void releaseHeld(size_t count = 1);

private:
    void run();
    void serve(int fd);
    bool readRequest(int fd, Request& request);
    /// Chooses the answer for a path: the fixed route or the mode, with its body. Called with the lock held.
    std::pair<Mode, std::string> answerFor(const std::string& path) const;

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1}; ///< readable once the server stops, so a blocked read wakes at once
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Mode mode_ = Mode::Ok;
    std::string answerBody_ = "ok";
    std::vector<Request> requests_;
    std::deque<int> held_;    ///< connections waiting for releaseHeld, oldest first
    std::vector<int> parked_; ///< connections never answered, closed when the server stops
    size_t peakHeld_ = 0;
    size_t releases_ = 0;
};

} // namespace testing_support
