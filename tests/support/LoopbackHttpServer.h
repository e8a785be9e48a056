#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

/// A tiny HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, its own thread, one connection at a time,
/// every request recorded byte for byte. The answer is chosen by the mode: 200 or 500 with a body, closing the
/// connection without an answer, or never answering (the connection stays open until the client gives up or the
/// server stops). Each answer closes its connection. Every member may be called from any thread.
class LoopbackHttpServer {
public:
    enum class Mode { Ok, Error, Close, Silent };

    struct Request {
        std::string method;
        std::string path;
        std::vector<std::string> headers; ///< header lines as received, without line ends
        std::string body;
    };

    /// Listens at once; check `isListening`.
    LoopbackHttpServer();
    /// Stops the thread and closes every connection.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isListening() const { return listenFd_ >= 0; }
    int port() const { return port_; }
    /// "http://127.0.0.1:<port>".
    std::string baseUrl() const;

    void setMode(Mode mode);
    void setAnswerBody(const std::string& body);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    /// Blocks until `count` requests were received or `timeout` passes; true when they were.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    void run();
    void serve(int fd);

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    Mode mode_ = Mode::Ok;
    std::string answerBody_ = "ok";
    std::vector<Request> requests_;
    std::vector<int> parked_; ///< connections of Silent mode, closed when the server stops
};

} // namespace testing_support
