/*
 * Drives the request queue against a recorded host and a headless director's clock, so sends,
 * answers and time-outs can be checked exactly. A request enters through setRequestDataAndBegin,
 * the head of the queue goes out as a host call, and msgBack or ten seconds of director time ends
 * it; the head's callback then gets the answer and the next record is sent. The queue is a single
 * shared instance, so it is destroyed around every test and between the rows of tables that fill
 * it. Recorded calls and deliveries belong to the fixture and outlive a destroyed queue.
 */
#include "net/DownLoadUtil.h"

#include "engine/scene/Scheduler.h"
#include "host/RecordingHost.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using host::Call;
using host::Value;

constexpr const char* kUtil = "com/pelorin/main/util/JavaUtil";
// A JNI descriptor with no parameters that returns an Object: the expected calls name this
// accessor as the source of the object they are made on.
const host::Accessor kUtilObject{"getInstance", "()Ljava/lang/Object;"};
constexpr const char* kCommandSig = "(ILjava/lang/String;Ljava/lang/String;)V";
constexpr const char* kPathSig = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kDownloadSig = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// One callback run. The key comes from the record handed to the callback, not from the key the
// host sent with its answer, and the two can differ.
struct Delivery {
    std::string key;
    std::string answer;
    bool operator==(const Delivery& other) const { return key == other.key && answer == other.answer; }
};

// Lets gtest print a failed comparison as {key, answer} pairs instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Delivery& d) {
    return out << "{" << d.key << ", " << d.answer << "}";
}

class DownLoadUtilTest : public ::testing::Test {
protected:
    // Destroyed before as well as after, so an instance created outside this fixture can't bring
    // records or a running time-out into the test.
    void SetUp() override { DownLoadUtil::destoryInstance(); }
    void TearDown() override { DownLoadUtil::destoryInstance(); }

    // Looks the instance up on each call instead of keeping a pointer, because several tests
    // destroy the queue midway and then expect a new, empty one.
    DownLoadUtil* queue() { return DownLoadUtil::getInstance(); }

    /// A numbered command whose callback records its answer.
    DataInfo command(const std::string& key, int32_t priority = 10) {
        DataInfo info;
        info.type = DataInfo::kTypeCommand;
        info.key = key;
        info.code = 2001;
        // The key is repeated in the params, so command("A") twice gives the same request whatever
        // the priorities, while a different key differs in two identity fields.
        info.params = "{\"k\":\"" + key + "\"}";
        info.priority = priority;
        // The callback captures the fixture, which is sound because TearDown destroys the queue,
        // and the stored callbacks with it, while delivered still exists.
        info.callback = [this](const DataInfo& record, const std::string& answer) {
            delivered.push_back({record.key, answer});
        };
        return info;
    }

    /// The keys of the requests sent to the host so far (every request operation takes the key last).
    std::vector<std::string> sentKeys() const {
        std::vector<std::string> keys;
        for (const Call& call : host.calls()) {
            keys.push_back(call.args.back().asString());
        }
        return keys;
    }

    // The first key belongs to the record in flight and the rest are waiting, in the order they
    // will be sent.
    std::vector<std::string> queuedKeys() {
        std::vector<std::string> keys;
        for (const DataInfo& info : queue()->getDownLoadQueue()) {
            keys.push_back(info.key);
        }
        return keys;
    }

    testing_support::HeadlessDirector director;
    host::RecordingHost host;
    // Declared after host, so it is destroyed first and the bridge never refers to a recorder that
    // is already gone.
    host::ScopedBridge bridge{host};
    std::vector<Delivery> delivered;
};

// --- ordering ------------------------------------------------------------------------------------------------

struct Submission {
    std::string key;
    int32_t priority;
};

struct OrderCase {
    const char* name;
    std::vector<Submission> submissions;
    std::vector<std::string> expectedQueue;
};

TEST_F(DownLoadUtilTest, QueuesByPriorityBehindTheRunningHeadKeepingArrivalOrder) {
    const std::vector<OrderCase> cases = {
        {"higher priority goes between the running head and the rest",
         {{"A", 10}, {"B", 10}, {"C", 11}},
         {"A", "C", "B"}},
        {"equal priorities keep arrival order", {{"A", 10}, {"B", 10}, {"C", 10}}, {"A", "B", "C"}},
        {"lower priority goes last", {{"A", 10}, {"B", 12}, {"C", 5}}, {"A", "B", "C"}},
        {"waiting records sorted larger first", {{"A", 10}, {"B", 5}, {"C", 7}, {"D", 9}}, {"A", "D", "C", "B"}},
        {"the running head stays first whatever its priority", {{"A", 1}, {"B", 20}, {"C", 20}}, {"A", "B", "C"}},
    };
    for (const OrderCase& c : cases) {
        DownLoadUtil::destoryInstance();
        host.clearCalls();
        // The first submission finds an empty queue, is sent at once and keeps the front. Later
        // ones are sorted among themselves: with A running, B 5, C 7 and D 9 end up as D, C, B.
        for (const Submission& s : c.submissions) {
            queue()->setRequestDataAndBegin(command(s.key, s.priority));
        }
        EXPECT_EQ(queuedKeys(), c.expectedQueue) << c.name;
        EXPECT_EQ(sentKeys(), std::vector<std::string>{c.submissions.front().key}) << c.name << ": one in flight";
    }
}

TEST_F(DownLoadUtilTest, ServesTheQueueInOrderOneAtATime) {
    queue()->setRequestDataAndBegin(command("A", 10));
    queue()->setRequestDataAndBegin(command("B", 10));
    queue()->setRequestDataAndBegin(command("C", 11));
    // The answers are listed in serving order: C at 11 has overtaken B at 10, so it is the second
    // to be answered. The key passed to msgBack plays no part in choosing the record.
    for (const char* answer : {"a", "c", "b"}) {
        DownLoadUtil::msgBack("ignored", answer);
    }
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "a"}, {"C", "c"}, {"B", "b"}}));
    EXPECT_TRUE(queue()->getDownLoadQueue().empty());
}

// --- de-duplication ------------------------------------------------------------------------------------------

struct DedupCase {
    const char* name;
    std::vector<Submission> submissions;
    std::vector<Submission> expectedQueue; // key and priority
};

// What happens to a repeat depends on where its twin stands. At the head or second place it is
// dropped whatever its priority; from the third place on, a higher priority replaces the old
// record. In the last row the queue is A, B, D, C before C returns with 8, which removes the old C
// and puts the new one ahead of D at 6.
TEST_F(DownLoadUtilTest, DropsOrReplacesTheSameRequest) {
    const std::vector<DedupCase> cases = {
        {"identical to the head is dropped even with higher priority", {{"A", 10}, {"A", 20}}, {{"A", 10}}},
        {"identical to the second is dropped even with higher priority",
         {{"A", 10}, {"B", 10}, {"B", 20}},
         {{"A", 10}, {"B", 10}}},
        {"further back with at least its priority is dropped",
         {{"A", 10}, {"B", 10}, {"C", 5}, {"C", 5}},
         {{"A", 10}, {"B", 10}, {"C", 5}}},
        {"further back with a lower priority is replaced",
         {{"A", 10}, {"B", 10}, {"C", 5}, {"D", 6}, {"C", 8}},
         {{"A", 10}, {"B", 10}, {"C", 8}, {"D", 6}}},
    };
    for (const DedupCase& c : cases) {
        DownLoadUtil::destoryInstance();
        for (const Submission& s : c.submissions) {
            queue()->setRequestDataAndBegin(command(s.key, s.priority));
        }
        std::vector<DataInfo> records = queue()->getDownLoadQueue();
        // Stops here on a size mismatch, since the loop below indexes the expected rows by the
        // position of the actual ones.
        ASSERT_EQ(records.size(), c.expectedQueue.size()) << c.name;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].key, c.expectedQueue[i].key) << c.name << " at " << i;
            EXPECT_EQ(records[i].priority, c.expectedQueue[i].priority) << c.name << " at " << i;
        }
    }
}

TEST_F(DownLoadUtilTest, SameRequestIsJudgedByItsIdentityFields) {
    const std::vector<std::pair<const char*, std::function<void(DataInfo&)>>> distinct = {
        {"key", [](DataInfo& d) { d.key = "other"; }},
        {"path", [](DataInfo& d) { d.path = "/other"; }},
        {"localPath", [](DataInfo& d) { d.localPath = "/tmp/other"; }},
        {"params", [](DataInfo& d) { d.params = "{}"; }},
        {"code", [](DataInfo& d) { d.code = 7; }},
        {"channelId", [](DataInfo& d) { d.channelId = 3; }},
        {"param1", [](DataInfo& d) { d.param1 = 3; }},
        {"courseId", [](DataInfo& d) { d.courseId = 3; }},
        {"param2", [](DataInfo& d) { d.param2 = 3; }},
    };
    // These fields take no part in the comparison. A repeat that differs just in its callback
    // therefore counts as the same request and can be dropped.
    const std::vector<std::pair<const char*, std::function<void(DataInfo&)>>> same = {
        {"priority", [](DataInfo& d) { d.priority = 30; }},
        {"retries", [](DataInfo& d) { d.retries = 4; }},
        {"activityId", [](DataInfo& d) { d.activityId = 3; }},
        {"callback", [](DataInfo& d) { d.callback = nullptr; }},
    };
    const DataInfo base = command("A");
    for (const auto& [field, change] : distinct) {
        // Every row starts from a new copy of the base, so exactly one field differs and a failure
        // names the field at fault.
        DataInfo other = base;
        change(other);
        EXPECT_FALSE(base.isSameRequest(other)) << field;
    }
    for (const auto& [field, change] : same) {
        DataInfo other = base;
        change(other);
        EXPECT_TRUE(base.isSameRequest(other)) << field;
    }
}

// --- sending -------------------------------------------------------------------------------------------------

TEST_F(DownLoadUtilTest, EachTypeSendsItsHostOperation) {
    // One record per type, each with just the fields its host call needs. In the expected calls
    // the key comes last, which sentKeys relies on.
    DataInfo file;
    file.type = DataInfo::kTypeDownloadFile;
    file.key = "channeluisource";
    file.path = "http://cdn/x/ui_2.zip";
    file.localPath = "/sdcard/dl/2.zip";
    DataInfo cmd;
    cmd.type = DataInfo::kTypeCommand;
    cmd.key = "banzhureninfo";
    cmd.code = 2007;
    cmd.params = "{\"channelId\":5}";
    DataInfo request;
    request.type = DataInfo::kTypePathRequest;
    request.key = "taskprogress";
    request.path = "/course/task";
    request.params = "{\"c\":1}";

    // The "menuinfo" argument comes from no field of the record; the download call passes it as a
    // fixed second argument.
    const std::vector<std::pair<DataInfo, Call>> cases = {
        {file,
         {kUtil,
          "startDownloadFile",
          kDownloadSig,
          {"http://cdn/x/ui_2.zip", "menuinfo", "/sdcard/dl/2.zip", "channeluisource"},
          kUtilObject}},
        {cmd, {kUtil, "sendRequestCommand", kCommandSig, {2007, "{\"channelId\":5}", "banzhureninfo"}, kUtilObject}},
        {request, {kUtil, "nativeReqCommand", kPathSig, {"/course/task", "{\"c\":1}", "taskprogress"}, kUtilObject}},
    };
    for (const auto& [info, expected] : cases) {
        DownLoadUtil::destoryInstance();
        host.clearCalls();
        queue()->setRequestDataAndBegin(info);
        // Compares the whole list of calls, so an extra or repeated send fails as well as a wrong
        // one.
        EXPECT_EQ(host.calls(), std::vector<Call>{expected}) << info.key;
        ASSERT_EQ(queue()->getDownLoadQueue().size(), 1u);
        EXPECT_TRUE(queue()->getDownLoadQueue().front().running) << info.key;
    }
}

TEST_F(DownLoadUtilTest, UnknownTypeIsRefusedWithALogLine) {
    testing_support::LogCapture log;
    DataInfo info = command("odd");
    // Overrides the command type with one the queue doesn't know. The record must be turned away
    // before it is stored, since as a head that can't be sent it would hold up everything behind
    // it.
    info.type = 3;
    queue()->setRequestDataAndBegin(info);
    EXPECT_TRUE(queue()->getDownLoadQueue().empty());
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(log.count(engine::LogLevel::Warning, "[net] request key=odd"), 1u) << log.text();
}

// --- answers, retry and time-out -----------------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    int32_t retries;
    std::vector<std::string> answers;
    size_t expectedSends;
    std::vector<std::string> expectedDelivered;
};

// expectedSends counts the first send too. With two retries, the first and second errors each
// cause a resend, and the third is delivered after three sends. The match is on the exact text, so
// "Error" and an empty answer go straight to the callback.
TEST_F(DownLoadUtilTest, ErrorIsSentAgainWhileRetriesLastThenDelivered) {
    const std::vector<AnswerCase> cases = {
        {"an answer is delivered at once", 1, {"{\"ok\":1}"}, 1, {"{\"ok\":1}"}},
        {"error twice reaches the callback after one resend", 1, {"error", "error"}, 2, {"error"}},
        {"error then an answer delivers the answer", 1, {"error", "done"}, 2, {"done"}},
        {"no retries delivers the first error", 0, {"error"}, 1, {"error"}},
        {"two retries resend twice", 2, {"error", "error", "error"}, 3, {"error"}},
        {"only exactly error is retried", 1, {"Error"}, 1, {"Error"}},
        {"an empty answer is delivered", 1, {""}, 1, {""}},
    };
    for (const AnswerCase& c : cases) {
        DownLoadUtil::destoryInstance();
        host.clearCalls();
        // The deliveries belong to the fixture, not the queue, so destroying the queue doesn't
        // empty them between rows.
        delivered.clear();
        DataInfo info = command("A");
        info.retries = c.retries;
        queue()->setRequestDataAndBegin(info);
        for (const std::string& answer : c.answers) {
            DownLoadUtil::msgBack("A", answer);
        }
        EXPECT_EQ(host.callsTo("sendRequestCommand").size(), c.expectedSends) << c.name;
        std::vector<Delivery> expected;
        for (const std::string& answer : c.expectedDelivered) {
            expected.push_back({"A", answer});
        }
        EXPECT_EQ(delivered, expected) << c.name;
        EXPECT_TRUE(queue()->getDownLoadQueue().empty()) << c.name;
    }
}

TEST_F(DownLoadUtilTest, TheAnswerIsTheHeadsWhateverItsKey) {
    queue()->setRequestDataAndBegin(command("A"));
    DownLoadUtil::msgBack("B", "x");
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "x"}}));
    // The last key stays readable after delivery while the text is emptied, so the key alone
    // doesn't mean that an answer is pending.
    EXPECT_EQ(queue()->getMsgBackKey(), "B");
    EXPECT_EQ(queue()->getMsgBackText(), "") << "a used answer is cleared";
}

TEST_F(DownLoadUtilTest, NoAnswerFor10SecondsDeliversErrorAndSendsTheNext) {
    queue()->setRequestDataAndBegin(command("A"));
    queue()->setRequestDataAndBegin(command("B"));
    director.advance(9.9f);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"A"});

    director.advance(0.2f);
    // The record has the default retries, with which an "error" answer is sent again in the next
    // test. A time-out skips that and ends the request at once.
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "error"}})) << "delivered without a retry";
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(queuedKeys(), std::vector<std::string>{"B"});

    // B's ten seconds began when it was sent, near the 10 s mark, so they have run out by 20.1 s
    // on the clock.
    director.advance(10.0f);
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "error"}, {"B", "error"}}));
}

TEST_F(DownLoadUtilTest, EachSendRestartsTheTimeOut) {
    queue()->setRequestDataAndBegin(command("A"));
    director.advance(6.0f);
    DownLoadUtil::msgBack("A", "error"); // resent; the clock starts again
    director.advance(6.0f);
    EXPECT_TRUE(delivered.empty()) << "12 s after the first send, 6 s after the resend";
    // The resend at 6 s moved the limit to 16 s, and this reaches 16.1 s. The time-out then
    // delivers without a third send.
    director.advance(4.1f);
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "error"}}));
    EXPECT_EQ(host.callsTo("sendRequestCommand").size(), 2u);
}

TEST_F(DownLoadUtilTest, AnAnswerStopsTheTimeOut) {
    queue()->setRequestDataAndBegin(command("A"));
    director.advance(5.0f);
    DownLoadUtil::msgBack("A", "ok");
    // Runs far past the ten-second limit: a timer left behind would add a second delivery for A.
    director.advance(20.0f);
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "ok"}}));
}

TEST_F(DownLoadUtilTest, RequestQueuedFromACallbackIsSentRightAfterTheHeadIsRemoved) {
    std::vector<std::string> sentDuringCallback;
    std::vector<std::string> queueDuringCallback;
    DataInfo a = command("A");
    // Captures locals by reference, which works because msgBack runs the callback before it
    // returns.
    a.callback = [&](const DataInfo& record, const std::string& answer) {
        delivered.push_back({record.key, answer});
        queue()->setRequestDataAndBegin(command("C", 10));
        sentDuringCallback = sentKeys();
        queueDuringCallback = queuedKeys();
    };
    queue()->setRequestDataAndBegin(a);
    // B waits with priority 5, so C, queued from the callback with 10, goes in front of it. C is
    // still not sent until A has been removed, which the copies taken inside the callback show.
    queue()->setRequestDataAndBegin(command("B", 5));
    DownLoadUtil::msgBack("A", "ok");

    EXPECT_EQ(sentDuringCallback, std::vector<std::string>{"A"}) << "the head is still in flight";
    EXPECT_EQ(queueDuringCallback, (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(queuedKeys(), (std::vector<std::string>{"C", "B"}));
}

TEST_F(DownLoadUtilTest, TheSameRequestAsTheHeadQueuedFromItsCallbackIsDropped) {
    DataInfo a = command("A");
    // The head is still in the queue while its callback runs, so an identical request counts as a
    // repeat of it and is dropped. A callback can't repeat its own request this way.
    a.callback = [&](const DataInfo& record, const std::string&) { queue()->setRequestDataAndBegin(record); };
    queue()->setRequestDataAndBegin(a);
    DownLoadUtil::msgBack("A", "ok");
    EXPECT_TRUE(queue()->getDownLoadQueue().empty());
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"A"});
}

TEST_F(DownLoadUtilTest, ClearingOrDestroyingFromACallbackIsSafe) {
    DataInfo a = command("A");
    // C joins A and B, the clear removes all three, and D becomes the front. The removal that
    // follows the callback must therefore recognise the answered record and not simply take
    // whatever is first, or D would be lost.
    a.callback = [&](const DataInfo&, const std::string&) {
        queue()->setRequestDataAndBegin(command("C"));
        queue()->clearQueue();
        queue()->setRequestDataAndBegin(command("D"));
    };
    queue()->setRequestDataAndBegin(a);
    queue()->setRequestDataAndBegin(command("B"));
    DownLoadUtil::msgBack("A", "ok");
    EXPECT_EQ(queuedKeys(), std::vector<std::string>{"D"}) << "D queued after the clear survives the head's removal";
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"A", "D"}));

    DataInfo d = command("E");
    // The instance disappears while msgBack is still working on it, so nothing of the old queue
    // may be used after the callback returns. F is dropped unsent; A and D in the list below come
    // from the first half, as the host's calls weren't cleared.
    d.callback = [](const DataInfo&, const std::string&) { DownLoadUtil::destoryInstance(); };
    DownLoadUtil::destoryInstance();
    queue()->setRequestDataAndBegin(d);
    queue()->setRequestDataAndBegin(command("F"));
    DownLoadUtil::msgBack("E", "ok");
    EXPECT_TRUE(queue()->getDownLoadQueue().empty()) << "a new, empty queue";
    EXPECT_EQ(sentKeys(), (std::vector<std::string>{"A", "D", "E"}));
}

TEST_F(DownLoadUtilTest, AnAnswerWithNothingInFlightIsIgnored) {
    DownLoadUtil::msgBack("A", "early"); // no queue yet
    // Creates an empty instance, so the next answer meets a queue without records, where the one
    // above met no queue at all.
    queue();
    DownLoadUtil::msgBack("A", "early");
    queue()->startDoMsg();
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(host.calls().empty());

    // An answer that came too early isn't kept: the request now sent gets "ok", not "early". The
    // late second answer finds the queue empty again.
    queue()->setRequestDataAndBegin(command("A"));
    DownLoadUtil::msgBack("A", "ok");
    DownLoadUtil::msgBack("A", "late");
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "ok"}}));
}

TEST_F(DownLoadUtilTest, ClearQueueCallsNoCallbackAndStopsTheTimeOut) {
    queue()->setRequestDataAndBegin(command("A"));
    queue()->setRequestDataAndBegin(command("B"));
    // B is waiting, not sent, and still counts as running.
    ASSERT_TRUE(queue()->isServerRequestRunning("B"));
    queue()->clearQueue();
    EXPECT_TRUE(queue()->getDownLoadQueue().empty());
    EXPECT_FALSE(queue()->isServerRequestRunning("A"));
    DownLoadUtil::msgBack("A", "ok");
    // Passes the ten-second limit of the cleared head; a timer that survived the clear would
    // deliver an error or send B.
    director.advance(11.0f);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(sentKeys(), std::vector<std::string>{"A"});
}

TEST_F(DownLoadUtilTest, IsServerRequestRunningCoversWaitingAndInFlightRecords) {
    queue()->setRequestDataAndBegin(command("A"));
    queue()->setRequestDataAndBegin(command("B"));
    const std::vector<std::pair<std::string, bool>> cases = {{"A", true}, {"B", true}, {"C", false}, {"", false}};
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(queue()->isServerRequestRunning(key), expected) << key;
    }
}

TEST_F(DownLoadUtilTest, DestroyDropsTheQueueWithoutCallbacks) {
    queue()->setRequestDataAndBegin(command("A"));
    DownLoadUtil::destoryInstance();
    // The time-out must end with the instance; otherwise it would fire here for a queue that no
    // longer exists.
    director.advance(11.0f);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(queue()->getDownLoadQueue().empty());
}

// --- hand-over from the host's threads -------------------------------------------------------------------------

TEST_F(DownLoadUtilTest, PostedAnswerTravelsWithItsTaskAndRunsOnAFrame) {
    queue()->setRequestDataAndBegin(command("A"));
    queue()->setRequestDataAndBegin(command("B"));
    // Fetched on the test's own thread and handed over, so the host thread uses the scheduler
    // alone and doesn't look up the director.
    engine::Scheduler* scheduler = director.director()->getScheduler();
    std::thread hostThread([scheduler]() {
        DownLoadUtil::postMsgBack(*scheduler, "A", "first");
        DownLoadUtil::postMsgBack(*scheduler, "B", "second");
    });
    // Waiting for the thread makes sure both answers are posted before the checks, so an empty
    // result means they are held for a frame and not merely late.
    hostThread.join();
    EXPECT_TRUE(delivered.empty()) << "nothing runs before the next frame";
    EXPECT_EQ(queue()->getMsgBackKey(), "") << "the caller's thread stores nothing";

    // A single frame runs both tasks in posting order. The first answers A, which sends B, so the
    // second finds B at the head; had the answers shared one stored slot, "second" would have
    // overwritten "first".
    director.step();
    EXPECT_EQ(delivered, (std::vector<Delivery>{{"A", "first"}, {"B", "second"}}));
    EXPECT_EQ(queue()->getMsgBackKey(), "B");
}

} // namespace
