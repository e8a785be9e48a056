/*
 * Accepts loopback connections on one background thread, reads a request from each, records it and
 * answers by path or by the current mode. run waits for a connection and hands it to serve, which
 * reads the request, then under the mutex picks the answer, records the request and decides who
 * owns the socket: serve itself, or the parked or held list. Test threads share that state through
 * the mutex and learn of changes through the condition variable. A byte in the stop pipe ends both
 * waits, so the destructor can join the thread before it closes the sockets.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace testing_support {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end + 1 - begin);
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a connection
        // closed by the client show up as an error here instead of a SIGPIPE that would end the
        // test process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

void answer(int fd, int status, const std::string& body) {
    const char* reason = status == 200 ? "OK" : "Internal Server Error";
    // Content-Length counts bytes, so bodies holding zero bytes survive. Closing the socket is
    // left to the caller.
    sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                    "\r\nContent-Type: application/octet-stream\r\nX-Test-Server: yes\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

struct Route {
    const char* path;
    LoopbackHttpServer::Mode mode;
    const char* body;
};

constexpr Route kRoutes[] = {
    {"/ok", LoopbackHttpServer::Mode::Ok, "hello"},    {"/error", LoopbackHttpServer::Mode::Error, "boom"},
    {"/echo", LoopbackHttpServer::Mode::Echo, ""},     {"/close", LoopbackHttpServer::Mode::Close, ""},
    {"/silent", LoopbackHttpServer::Mode::Silent, ""}, {"/hold", LoopbackHttpServer::Mode::Hold, ""},
};

} // namespace

std::string LoopbackHttpServer::Request::header(const std::string& name) const {
    // The colon is part of the match, so "Content" does not find "Content-Length: 5", while
    // "content-length" does and yields "5".
    const std::string wanted = lowered(name) + ":";
    for (const std::string& line : headers) {
        if (lowered(line.substr(0, wanted.size())) == wanted) {
            return trimmed(line.substr(wanted.size()));
        }
    }
    return std::string();
}

LoopbackHttpServer::LoopbackHttpServer() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::pipe(stopPipe_) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname reads it back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 32) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    // Set only after the calls above succeeded, so isListening stays false on failure, and before
    // the thread starts, since run reads listenFd_.
    listenFd_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    if (thread_.joinable()) {
        char stop = 1;
        // The byte is never read, so the pipe stays readable: it wakes a read in progress and then
        // the poll in run. After the join the server thread no longer touches the lists, so they
        // are closed without the lock.
        [[maybe_unused]] ssize_t written = ::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : parked_) {
        ::close(fd);
    }
    for (int fd : held_) {
        ::close(fd);
    }
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string LoopbackHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
}

void LoopbackHttpServer::setAnswerBody(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerBody_ = body;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t LoopbackHttpServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

bool LoopbackHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Requests are never removed, so the count is cumulative over the server's life, and a number
    // already reached returns at once.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

size_t LoopbackHttpServer::heldCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.size();
}

size_t LoopbackHttpServer::peakHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peakHeld_;
}

bool LoopbackHttpServer::waitForHeld(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_.size() >= count; });
}

void LoopbackHttpServer::releaseHeld(size_t count) {
    std::vector<int> released;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (; count > 0 && !held_.empty(); --count) {
            released.push_back(held_.front());
            held_.pop_front();
        }
        // With 2 held, releaseHeld(3) answers both and leaves 1 here, which the next request to be
        // held uses up on arrival.
        releases_ += count;
    }
    // Answers are sent outside the lock, so a slow client does not block the server thread or
    // other callers. The descriptors have left held_, so the destructor will not close them again.
    for (int fd : released) {
        answer(fd, 200, "released");
        ::close(fd);
    }
}

// One thread serves every connection rather than one thread each: tests fork child processes, and a connection
// thread still ending at the fork can leave an allocator lock held in the child for ever.
void LoopbackHttpServer::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd >= 0) {
            serve(fd);
        }
    }
}

bool LoopbackHttpServer::readRequest(int fd, Request& request) {
    std::string buffer;
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    char chunk[4096];
    for (;;) {
        if (headerEnd == std::string::npos && (headerEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
            size_t lineStart = 0;
            while (lineStart < headerEnd) {
                size_t lineEnd = buffer.find("\r\n", lineStart);
                std::string line = buffer.substr(lineStart, lineEnd - lineStart);
                if (lineStart == 0) {
                    size_t space = line.find(' ');
                    size_t second = line.find(' ', space + 1);
                    request.method = line.substr(0, space);
                    // For "GET /ok HTTP/1.1" the spaces are at 3 and 7, so the path is the 3
                    // characters from index 4.
                    request.path = line.substr(space + 1, second - space - 1);
                } else {
                    request.headers.push_back(line);
                }
                lineStart = lineEnd + 2;
            }
            contentLength = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
            const bool expectsContinue = lowered(request.header("Expect")) == "100-continue";
            // A client that sent this Expect header may hold its body back until it sees the
            // interim reply, so it goes out before waiting for more bytes.
            if (expectsContinue && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
                return false;
            }
        }
        // The 4 is the length of the mark that ends the headers. With headerEnd 25 and a 5-byte
        // body, the request is complete at 34 bytes; a missing Content-Length counts as 0.
        if (headerEnd != std::string::npos && buffer.size() >= headerEnd + 4 + contentLength) {
            request.body = buffer.substr(headerEnd + 4, contentLength);
            return true;
        }
        // The stop pipe wakes a read that a stalled client would block for ever.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::pair<LoopbackHttpServer::Mode, std::string> LoopbackHttpServer::answerFor(const std::string& path) const {
    for (const Route& route : kRoutes) {
        if (path == route.path) {
            return {route.mode, route.body};
        }
    }
    return {mode_, answerBody_};
}

void LoopbackHttpServer::serve(int fd) {
    Request request;
    if (!readRequest(fd, request)) {
        ::close(fd);
        return;
    }
    std::pair<Mode, std::string> chosen;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        chosen = answerFor(request.path);
        if (chosen.first == Mode::Echo) {
            chosen.second = request.body;
        }
        requests_.push_back(std::move(request));
        if (chosen.first == Mode::Silent) {
            parked_.push_back(fd);
        } else if (chosen.first == Mode::Hold) {
            if (releases_ > 0) {
                --releases_;
                // A stored release turns the request into a plain answer, which never enters held_
                // or counts towards the peak.
                chosen = {Mode::Ok, "released"};
            } else {
                // Once the lock is released, releaseHeld may answer and close this descriptor from
                // another thread, so the code below must not touch it.
                held_.push_back(fd);
                peakHeld_ = std::max(peakHeld_, held_.size());
            }
        }
    }
    changed_.notify_all();
    switch (chosen.first) {
    case Mode::Silent:
    case Mode::Hold:
        return; // the connection stays open
    case Mode::Ok:
    case Mode::Echo:
        answer(fd, 200, chosen.second);
        break;
    case Mode::Error:
        answer(fd, 500, chosen.second);
        break;
    case Mode::Close:
        break;
    }
    ::close(fd);
}

} // namespace testing_support
