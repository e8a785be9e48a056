#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace testing_support {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

/// Reads until `buffer` holds at least `size` bytes; false when the peer stops first.
bool readAtLeast(int fd, std::string& buffer, size_t size) {
    char chunk[4096];
    while (buffer.size() < size) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

} // namespace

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
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    if (thread_.joinable()) {
        char stop = 1;
        [[maybe_unused]] ssize_t written = ::write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : parked_) {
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
    return received_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void LoopbackHttpServer::run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) {
                serve(fd);
            }
        }
    }
}

void LoopbackHttpServer::serve(int fd) {
    // A client that stalls mid-request must not stall the server.
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    std::string buffer;
    size_t headerEnd = std::string::npos;
    char chunk[4096];
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
    Request request;
    size_t contentLength = 0;
    bool expectsContinue = false;
    size_t lineStart = 0;
    bool first = true;
    while (lineStart < headerEnd) {
        size_t lineEnd = buffer.find("\r\n", lineStart);
        std::string line = buffer.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            size_t space = line.find(' ');
            size_t second = line.find(' ', space + 1);
            request.method = line.substr(0, space);
            request.path = line.substr(space + 1, second - space - 1);
            first = false;
            continue;
        }
        request.headers.push_back(line);
        std::string lower = lowered(line);
        if (lower.rfind("content-length:", 0) == 0) {
            contentLength = std::strtoul(line.c_str() + 15, nullptr, 10);
        } else if (lower.rfind("expect:", 0) == 0 && lower.find("100-continue") != std::string::npos) {
            expectsContinue = true;
        }
    }
    if (expectsContinue && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) {
        ::close(fd);
        return;
    }
    const size_t bodyStart = headerEnd + 4;
    if (!readAtLeast(fd, buffer, bodyStart + contentLength)) {
        ::close(fd);
        return;
    }
    request.body = buffer.substr(bodyStart, contentLength);

    Mode mode;
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(request));
        mode = mode_;
        answer = answerBody_;
        if (mode == Mode::Silent) {
            parked_.push_back(fd);
        }
    }
    received_.notify_all();
    if (mode == Mode::Silent) {
        return;
    }
    if (mode != Mode::Close) {
        const char* status = mode == Mode::Ok ? "200 OK" : "500 Internal Server Error";
        sendAll(fd, std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                        std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
    }
    ::close(fd);
}

} // namespace testing_support
