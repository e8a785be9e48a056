/*
 * A small HTTP server for tests that listens on a loopback port and answers a few fixed paths. One
 * thread accepts connections and starts another for each, which reads a single request, records
 * it, acts on its path and closes the connection. The counters, the record of requests and the
 * stop flag are guarded by mutex_, and changed_ announces changes to the held and release counts
 * and to the flag. Threads waiting on a socket poll in short slices instead, because a condition
 * variable cannot wake them.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace network_test {
namespace {

// The longest a single poll waits, and so roughly how long an idle thread can take to notice
// stopping_.
constexpr int PollSliceMs = 10;

// Drops spaces and tabs at both ends and a carriage return at the end: " yes\r" has begin 1 and
// end 3, which gives "yes". Text that is empty or all blanks gives an empty string.
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : text.substr(begin, end + 1 - begin);
}

} // namespace

TestHttpServer::TestHttpServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, so several servers can run at once; getsockname
    // below reads back the number that url() needs.
    address.sin_port = 0;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 16) != 0) {
        std::abort();
    }
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listening socket at once.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    {
        // The flag changes under the mutex so that a waiting thread cannot test it, miss the
        // notification and then sleep for good.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Once the accept thread has ended, connections_ can no longer grow and the socket is no
    // longer polled. Only then is it right to close the socket and walk the list. The mutex is not
    // held here, since the connection threads need it to finish.
    acceptThread_.join();
    close(listenFd_);
    for (std::thread& connection : connections_) {
        connection.join();
    }
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ReceivedRequest> TestHttpServer::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while connection threads go on
    // adding requests.
    return received_;
}

size_t TestHttpServer::heldCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

size_t TestHttpServer::peakHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peakHeld_;
}

bool TestHttpServer::waitForHeld(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // True as soon as at least count requests are held at the same moment, false if that does not
    // happen within the timeout.
    return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

void TestHttpServer::releaseHeld(size_t count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Releases are credits and are not lost when nobody waits: releasing 2 while one request
        // is held leaves 1 for the next "/hold".
        releases_ += count;
    }
    // Threads with different conditions share this variable, so all are woken and each tests its
    // own.
    changed_.notify_all();
}

void TestHttpServer::acceptLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        pollfd waiting{listenFd_, POLLIN, 0};
        // Polling before accept keeps the thread from blocking there, so it returns to the stop
        // check after each slice.
        if (poll(&waiting, 1, PollSliceMs) <= 0) {
            continue;
        }
        int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

// Collects bytes until the headers and the announced body are complete. Returns false when the
// peer closes early, recv fails or the server is stopping.
bool TestHttpServer::readRequest(int fd, ReceivedRequest& request) {
    std::string data;
    size_t headerEnd = std::string::npos;
    size_t bodyLength = 0;
    for (;;) {
        // The assignment inside the condition makes the headers get parsed once, in the round
        // where the blank line first appears. Later rounds only compare sizes.
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            size_t lineEnd = data.find("\r\n");
            std::string line = data.substr(0, lineEnd);
            size_t space = line.find(' ');
            request.method = line.substr(0, space);
            // For "GET /ok HTTP/1.1" the spaces are at 3 and 7, so the path starts at 4 and has 7
            // - 3 - 1 = 3 characters.
            request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
            size_t at = lineEnd + 2;
            while (at < headerEnd) {
                size_t next = data.find("\r\n", at);
                std::string header = data.substr(at, next - at);
                size_t colon = header.find(':');
                if (colon != std::string::npos) {
                    request.headers.emplace_back(trimmed(header.substr(0, colon)), trimmed(header.substr(colon + 1)));
                    // Header names ignore case. Without this header bodyLength stays 0 and the
                    // request is complete at the blank line.
                    if (strcasecmp(request.headers.back().first.c_str(), "Content-Length") == 0) {
                        bodyLength = std::stoul(request.headers.back().second);
                    }
                }
                at = next + 2;
            }
        }
        // The 4 is the length of the blank-line marker: with headerEnd at 40 and a body of 5, at
        // least 49 bytes are needed.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength) {
            request.body = data.substr(headerEnd + 4, bodyLength);
            return true;
        }
        pollfd waiting{fd, POLLIN, 0};
        int ready = poll(&waiting, 1, PollSliceMs);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Tested before ready, so that a connection on which nothing arrives also ends when
            // the server stops.
            if (stopping_) {
                return false;
            }
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return false;
        }
        data.append(buffer, static_cast<size_t>(got));
    }
}

void TestHttpServer::answer(int fd, int status, const std::string& body) {
    std::string reason = status == 200 ? "OK" : status == 500 ? "Internal Server Error" : "Not Found";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: application/octet-stream\r\nX-Test-Server: yes\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    std::string all = head + body;
    size_t sent = 0;
    while (sent < all.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a peer that has
        // gone away an error return here instead of a SIGPIPE that would end the test process.
        ssize_t wrote = send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return;
        }
        sent += static_cast<size_t>(wrote);
    }
}

void TestHttpServer::serve(int fd) {
    ReceivedRequest request;
    if (readRequest(fd, request)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before answering, so a client that has its response will find the request
            // in received().
            received_.push_back(request);
        }
        if (request.path == "/ok") {
            answer(fd, 200, "hello");
        } else if (request.path == "/error") {
            answer(fd, 500, "boom");
        } else if (request.path == "/echo") {
            answer(fd, 200, request.body);
        } else if (request.path == "/silent") {
            std::unique_lock<std::mutex> lock(mutex_);
            // Keeps the connection open without sending a byte until the server is destroyed.
            changed_.wait(lock, [this] { return stopping_; });
        } else if (request.path == "/hold") {
            bool released = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                peakHeld_ = std::max(peakHeld_, ++held_);
                // Wakes waitForHeld, which watches the count just raised.
                changed_.notify_all();
                changed_.wait(lock, [this] { return stopping_ || releases_ > 0; });
                // Stopping wins over a release: the request then goes unanswered and uses up no
                // credit.
                released = !stopping_;
                if (released) {
                    --releases_;
                }
                --held_;
            }
            // The answer is sent after the lock is gone, so a slow client cannot block the other
            // connections.
            if (released) {
                answer(fd, 200, "released");
            }
        } else if (request.path != "/close") {
            answer(fd, 404, "");
        }
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

} // namespace network_test
