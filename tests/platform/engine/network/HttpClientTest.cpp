/*
 * Drives HttpClient against an HTTP server on the loopback interface, with engine frames stepped
 * by hand. A request passed to send is carried out in the background, waitForResponse reports that
 * an exchange has finished, and the callback runs only in a later director_.step(). The fixture
 * builds a new client for each test, and tests that need other limits swap it through useConfig
 * before they send. Between them the tests cover delivery, exact bytes, failures, refused URL
 * schemes, the in-flight limit and shutdown with work outstanding.
 */
#include "engine/network/HttpClient.h"
#include "engine/base/EngineThread.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using engine::HttpClient;
using engine::HttpClientConfig;
using engine::HttpRequest;
using engine::HttpResponse;
using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { client_ = std::make_unique<HttpClient>(); }
    void TearDown() override { client_.reset(); }

    // The configuration is given at construction, so changing it means replacing the client. The
    // new client is built before the assignment destroys the old one, and requests still pending
    // on the old one go with it, so call this before sending.
    void useConfig(const HttpClientConfig& config) { client_ = std::make_unique<HttpClient>(config); }

    // Steps frames until `done` holds; between frames it waits (a few ms at most) for the client's signal.
    bool runUntil(const std::function<bool()>& done) {
        // The bound turns a lost completion into a failed test instead of a hang: 3000 rounds of
        // at most 5 ms are about 15 s of waiting, plus the time the frames take. A condition that
        // already holds steps no frame.
        for (int i = 0; i < 3000 && !done(); ++i) {
            client_->waitForResponse(5ms);
            director_.step();
        }
        // Asked once more so that a completion delivered by the very last step still counts.
        return done();
    }

    // Sends one request and steps frames until its callback has run, checking on the way that it
    // runs on the engine thread and exactly once. The callback writes to locals of this call
    // through references.
    HttpResponse fetch(HttpRequest request) {
        std::optional<HttpResponse> got;
        int calls = 0;
        request.callback = [&](const HttpResponse& response) {
            ++calls;
            EXPECT_TRUE(engine::isEngineThread());
            got = response;
        };
        client_->send(std::move(request));
        EXPECT_TRUE(runUntil([&] { return got.has_value(); })) << "no completion";
        director_.step(); // a second completion would show here
        EXPECT_EQ(calls, 1);
        // After a time-out there is no response to unwrap; a default one lets the caller's own
        // checks run and report.
        return got.value_or(HttpResponse());
    }

    static HttpRequest get(const std::string& url) {
        HttpRequest request;
        request.url = url;
        return request;
    }

    testing_support::LogCapture log_; // first, so it outlives the client's worker thread, which logs too
    testing_support::HeadlessDirector director_;
    testing_support::LoopbackHttpServer server_;
    // Declared last and reset in TearDown, so the client is gone before the server, the director
    // and the log are destroyed.
    std::unique_ptr<HttpClient> client_;
};

// Works through the stages by hand rather than through fetch, because it must look at the moment
// between the end of the exchange and the frame that delivers it.
TEST_F(HttpClientTest, GetDeliversStatusBodyHeadersAndTagOnTheEngineThreadDuringAFrame) {
    std::optional<HttpResponse> got;
    HttpRequest request = get(server_.url("/ok"));
    request.tag = "{\"id\":7}";
    request.callback = [&](const HttpResponse& response) { got = response; };
    uint64_t id = client_->send(std::move(request));
    ASSERT_GT(id, 0u);
    EXPECT_EQ(client_->getPendingCount(), 1u);

    // A finished exchange waits for the next frame; it never runs inside send or on the worker.
    ASSERT_TRUE(client_->waitForResponse(5s));
    EXPECT_FALSE(got.has_value());
    director_.step();
    ASSERT_TRUE(got.has_value());

    EXPECT_EQ(got->requestId, id);
    EXPECT_EQ(got->statusCode, 200);
    EXPECT_TRUE(got->succeeded);
    EXPECT_EQ(got->bodyText(), "hello");
    EXPECT_EQ(got->tag, "{\"id\":7}");
    EXPECT_EQ(got->url, server_.url("/ok"));
    EXPECT_TRUE(got->errorText.empty());
    // The lower-case name must find the header as well as the mixed-case one below, so lookup
    // ignores case. A missing header gives null, hence the ASSERT before the pointer is
    // dereferenced.
    ASSERT_NE(got->findHeader("x-test-server"), nullptr);
    EXPECT_EQ(*got->findHeader("X-Test-Server"), "yes");
    EXPECT_EQ(got->findHeader("X-Missing"), nullptr);
    EXPECT_EQ(client_->getPendingCount(), 0u);
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].method, "GET");
}

TEST_F(HttpClientTest, PostSendsBodyAndHeadersByteForByte) {
    std::string body;
    for (int round = 0; round < 400; ++round) { // every byte value, zero and CR LF included, ~100 KB
        for (int byte = 0; byte < 256; ++byte) {
            // The XOR reorders the 256 values without losing one: in round 1 the bytes 0, 1, 2, 3
            // become 1, 0, 3, 2. Neighbouring rounds therefore differ, and a block that is lost,
            // repeated or swapped with its neighbour shows up in the comparison.
            body.push_back(static_cast<char>(byte ^ round));
        }
    }
    HttpRequest request = get(server_.url("/echo"));
    request.method = HttpRequest::Method::Post;
    // The trailing semicolon belongs to the value and must arrive unchanged, as the last check of
    // this test confirms.
    request.headers = {"Content-Type: application/octet-stream;"};
    request.setBody(body);

    HttpResponse response = fetch(std::move(request));
    EXPECT_EQ(response.statusCode, 200);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two binary
    // strings of 102400 bytes each.
    EXPECT_TRUE(response.bodyText() == body) << "echoed body differs";

    const std::vector<testing_support::LoopbackHttpServer::Request> received = server_.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_TRUE(received[0].body == body);
    EXPECT_EQ(received[0].header("content-type"), "application/octet-stream;");
}

// A POST for which setBody was never called must still go out as a POST and complete normally,
// with an empty body in the answer.
TEST_F(HttpClientTest, EmptyPostIsSent) {
    HttpRequest request = get(server_.url("/echo"));
    request.method = HttpRequest::Method::Post;
    HttpResponse response = fetch(std::move(request));
    EXPECT_TRUE(response.succeeded);
    EXPECT_TRUE(response.body.empty());
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].method, "POST");
}

TEST_F(HttpClientTest, FailuresCompleteOnceWithAnErrorTextAndNeverHang) {
    // A port with a bound socket that does not listen refuses connections.
    int closedFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(closedFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The port was left at zero, so bind let the kernel pick one, and getsockname reads it back
    // for the URL. The descriptor stays open until the end of the test to keep the port reserved.
    socklen_t length = sizeof address;
    getsockname(closedFd, reinterpret_cast<sockaddr*>(&address), &length);
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/ok";

    struct Case {
        const char* name;
        std::string url;
        double totalTimeout; // short only where the time-out is the failure, so a slow machine changes nothing
        long status;
        std::string body;
    };
    // Only the first row gets an answer, so its status 500 and its body are kept although the
    // request counts as failed. The other three end without a response and must report status 0
    // and an empty body.
    const Case cases[] = {
        {"server error", server_.url("/error"), 10.0, 500, "boom"},
        {"closed without answer", server_.url("/close"), 10.0, 0, ""},
        {"never answers", server_.url("/silent"), 0.3, 0, ""},
        {"connection refused", refusedUrl, 10.0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClientConfig config;
        config.totalTimeout = c.totalTimeout;
        // A new client for each row, since the time-out differs between rows.
        useConfig(config);
        HttpResponse response = fetch(get(c.url));
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_FALSE(response.succeeded);
        EXPECT_EQ(response.bodyText(), c.body);
        EXPECT_FALSE(response.errorText.empty());
    }
    EXPECT_TRUE(log_.contains("[network] GET http://127.0.0.1:"));
    close(closedFd);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsUrlsLeaveTheApp) {
    // The list includes an empty string, an address with no scheme, and "httpx", which would pass
    // a check that only compared the first four letters with "http".
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "127.0.0.1/ok", "gopher://x", "httpx://y"}) {
        SCOPED_TRACE(url);
        std::optional<HttpResponse> got;
        HttpRequest request = get(url);
        request.tag = "t";
        request.callback = [&](const HttpResponse& response) { got = response; };
        // An id of 0 marks the refusal, whereas accepted requests get ids above 0. The callback is
        // still kept and later receives the tag, so callers can handle a refusal in the same place
        // as a network failure.
        EXPECT_EQ(client_->send(std::move(request)), 0u);
        EXPECT_FALSE(got.has_value()); // the failure path runs on a frame, like every other completion
        ASSERT_TRUE(runUntil([&] { return got.has_value(); }));
        EXPECT_EQ(got->statusCode, 0);
        EXPECT_FALSE(got->succeeded);
        EXPECT_EQ(got->tag, "t");
        EXPECT_EQ(got->errorText, "unsupported URL scheme");
    }
    EXPECT_TRUE(log_.contains("[network] refused a request with URL scheme \"file\""));
    EXPECT_TRUE(server_.requests().empty());
}

// Sends six requests under a limit of two, so two are held at the server while four wait inside
// the client.
TEST_F(HttpClientTest, InFlightRequestsAreBoundedAndTheRestWaitInOrder) {
    HttpClientConfig config;
    config.maxInFlight = 2;
    useConfig(config);
    int done = 0;
    for (int i = 0; i < 6; ++i) {
        HttpRequest request = get(server_.url("/hold"));
        request.callback = [&](const HttpResponse& response) {
            EXPECT_EQ(response.bodyText(), "released");
            ++done;
        };
        client_->send(std::move(request));
    }
    ASSERT_TRUE(server_.waitForHeld(2, 5s));
    EXPECT_EQ(client_->getInFlightCount(), 2u);
    // Pending covers both kinds: the 2 in flight plus the 4 still queued.
    EXPECT_EQ(client_->getPendingCount(), 6u);

    for (int released = 1; released <= 6; ++released) {
        server_.releaseHeld();
        ASSERT_TRUE(runUntil([&] { return done == released; }));
        // After the fourth release two requests remain and both are held. After the fifth only one
        // is left, so waiting for two would time out.
        if (released <= 4) {
            ASSERT_TRUE(server_.waitForHeld(2, 5s)); // the next queued request took the free place
        }
    }
    // The peak covers the whole run, so it also catches a third request that was held only briefly
    // between the checks above.
    EXPECT_EQ(server_.peakHeld(), 2u);
    EXPECT_EQ(server_.requests().size(), 6u);
}

TEST_F(HttpClientTest, ManyQueuedRequestsEachGetTheirOwnAnswer) {
    std::vector<std::string> answers(20);
    int done = 0;
    for (int i = 0; i < 20; ++i) {
        HttpRequest request = get(server_.url("/echo"));
        request.method = HttpRequest::Method::Post;
        request.setBody("body " + std::to_string(i));
        request.tag = std::to_string(i);
        request.callback = [&](const HttpResponse& response) {
            // The tag carries the slot number, so answers may finish in any order and still be
            // matched to their request. Callbacks run inside director_.step(), so neither the
            // vector nor the counter needs a lock.
            answers[std::stoul(response.tag)] = response.bodyText();
            ++done;
        };
        client_->send(std::move(request));
    }
    ASSERT_TRUE(runUntil([&] { return done == 20; }));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(answers[i], "body " + std::to_string(i));
    }
}

TEST_F(HttpClientTest, ACallbackMaySendTheNextRequest) {
    int hops = 0;
    // The function captures itself by reference and hands a copy to each new request, so it must
    // stay alive until the last hop. The test sends the first request and the callback sends the
    // other two.
    std::function<void(const HttpResponse&)> next = [&](const HttpResponse& response) {
        EXPECT_TRUE(response.succeeded);
        if (++hops < 3) {
            HttpRequest request = get(server_.url("/ok"));
            request.callback = next;
            client_->send(std::move(request));
        }
    };
    HttpRequest first = get(server_.url("/ok"));
    first.callback = next;
    client_->send(std::move(first));
    ASSERT_TRUE(runUntil([&] { return hops == 3; }));
    EXPECT_EQ(client_->getPendingCount(), 0u);
}

TEST_F(HttpClientTest, ShutdownDropsQueuedInFlightAndUndeliveredRequests) {
    HttpClientConfig config;
    config.maxInFlight = 1;
    useConfig(config);
    // The callbacks hold an engine reference: shutdown must destroy them (no leak, no late call).
    engine::RefPtr<engine::Node> held(engine::Node::create());
    const unsigned base = held->getReferenceCount();
    int calls = 0;
    auto send = [&](const std::string& path) {
        HttpRequest request = get(server_.url(path));
        // Capturing held by value gives each stored callback one reference, which makes the
        // reference count a measure of how many callbacks still exist.
        request.callback = [&calls, held](const HttpResponse&) { ++calls; };
        client_->send(std::move(request));
    };

    // The order puts requests into three different states. With one place in flight, the first
    // must finish before "/silent" can take that place, and "/silent" then keeps the last two in
    // the queue.
    send("/ok");
    ASSERT_TRUE(client_->waitForResponse(5s)); // finished, not yet delivered
    send("/silent");                           // on the wire
    send("/ok");                               // queued
    send("/ok");
    EXPECT_EQ(client_->getPendingCount(), 4u);
    // Exactly one reference per request: the finished but undelivered one still holds its
    // callback, and no extra copy is left behind by the move into send.
    EXPECT_EQ(held->getReferenceCount(), base + 4);

    client_.reset();
    EXPECT_EQ(held->getReferenceCount(), base);
    // Gives a callback that wrongly survived the shutdown several frames in which to run.
    for (int i = 0; i < 10; ++i) {
        director_.step();
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpClientTest, SharedInstanceShutsDownTheSameWay) {
    int calls = 0;
    HttpRequest request = get(server_.url("/silent"));
    request.callback = [&](const HttpResponse&) { ++calls; };
    // The shared client is destroyed right after the send, while its request has no answer and can
    // never get one from "/silent".
    HttpClient::getInstance()->send(std::move(request));
    HttpClient::destroyInstance();
    director_.advance(0.5f);
    EXPECT_EQ(calls, 0);

    // A fresh shared client works after the old one is gone.
    std::optional<HttpResponse> got;
    HttpRequest again = get(server_.url("/ok"));
    again.callback = [&](const HttpResponse& response) { got = response; };
    HttpClient::getInstance()->send(std::move(again));
    // The same bounded loop as runUntil, written out because that helper waits on client_ and not
    // on the shared instance.
    for (int i = 0; i < 3000 && !got; ++i) {
        HttpClient::getInstance()->waitForResponse(5ms);
        director_.step();
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->succeeded);
    // The fixture does not own the shared client, so it is destroyed here, while the server and
    // the director still exist.
    HttpClient::destroyInstance();
}

} // namespace
