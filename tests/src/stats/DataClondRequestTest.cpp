/*
 * Drives the collector's requests against a loopback server and checks what arrives there, what
 * the callbacks hear and what stays in the keep files. A kept request is written to the file named
 * by its key, leaves it once the server accepts it, and is otherwise posted again on background
 * ticks. The ticks run on scheduler time, so a test calls advance to trigger resends and
 * waitForHttp to let the exchanges finish without moving that time. The second fixture adds
 * another server to check which origins a kept request may be resent to.
 */
#include "DataClondFixture.h"

#include "support/LogCapture.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>

namespace statstest {
namespace {

using Mode = testing_support::LoopbackHttpServer::Mode;

// One callback call as it was heard; owner tells which registration heard it.
struct Received {
    const void* owner;
    int32_t id;
    std::string key;
    std::string url;
    std::string answer;
    bool success;
};

class DataClondRequestTest : public DataClondFixture {
protected:
    void SetUp() override {
        // The base has to run first: it checks that the server is listening and points the
        // settings at it.
        DataClondFixture::SetUp();
        server_.setAnswerBody("pong");
        url_ = server_.baseUrl() + "/api/report";
    }

    // The callback appends to this fixture's list, so it must not outlive the fixture; the base
    // TearDown destroys the collector before the members go.
    DataClond::ReceiveDataCallBack recorder(const void* owner) {
        return [this, owner](int32_t id, const std::string& key, const std::string& url, const std::string& answer,
                             bool success) {
            received_.push_back({owner, id, key, url, answer, success});
            return true;
        };
    }

    std::vector<DataCloudNormalInfo> keepFile(const std::string& key) {
        std::vector<DataCloudNormalInfo> entries;
        // Keep files are scrambled with key A, whereas request bodies use key B.
        EXPECT_TRUE(readKeepList(scrambledA(readBytes(clond() + "keep/" + key)), entries));
        return entries;
    }

    /// The request body unscrambled and parsed.
    static rapidjson::Document body(const testing_support::LoopbackHttpServer::Request& request) {
        rapidjson::Document doc;
        doc.Parse(scrambledB(request.body).c_str());
        return doc;
    }

    std::string url_;
    std::vector<Received> received_;
};

TEST_F(DataClondRequestTest, ARequestCarriesTheIdentityAndReachesEveryCallbackInOwnerOrder) {
    DataClond* stats = DataClond::shareMgr();
    // Elements of one array have ordered addresses, which gives the owner order a definite
    // meaning. Owner 1 registers before owner 0, yet owner 0 has to be called first.
    const int owners[3] = {};
    stats->addReceiveDataCallBack(recorder(&owners[1]), &owners[1]);
    stats->addReceiveDataCallBack(
        [](int32_t, const std::string&, const std::string&, const std::string&, bool) { return false; }, &owners[0]);
    stats->addReceiveDataCallBack(recorder(&owners[0]), &owners[0]); // replaces
    stats->addReceiveDataCallBack(recorder(&owners[2]), &owners[2]);
    stats->removeReceiveDataCallBack(&owners[2]);

    stats->uploadData("", "", 1, true, "k", 1); // no URL: nothing
    stats->uploadData("{\"x\":1}", url_, 12, false, "", 3);
    // The request counts as in flight as soon as uploadData returns, before any frame has run.
    EXPECT_TRUE(stats->isRequestInFlight());
    ASSERT_TRUE(waitForHttp());
    EXPECT_FALSE(stats->isRequestInFlight());

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/report");
    // The identity holds the ids, user id and version that the host reports, and ends with the
    // fixture's wall clock of 1000. The caller's text travels as a JSON string, so its quotes are
    // escaped, and "av" carries the id 12.
    EXPECT_EQ(scrambledB(requests[0].body), R"({"h":["udid-1","dev-1",42,"7.1.0",1,1000],"n":"{\"x\":1}","av":12})");
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0].owner, &owners[0]);
    EXPECT_EQ(received_[1].owner, &owners[1]);
    EXPECT_EQ(received_[0].id, 12);
    EXPECT_EQ(received_[0].key, "");
    EXPECT_EQ(received_[0].url, url_);
    EXPECT_EQ(received_[0].answer, "pong");
    EXPECT_TRUE(received_[0].success);
    EXPECT_TRUE(stats->getKeepMap().empty());

    received_.clear();
    server_.setMode(Mode::Error);
    stats->removeAllReiceveDataCallBack();
    stats->addReceiveDataCallBack(recorder(&owners[0]), &owners[0]);
    stats->uploadData("y", url_, 13, false, "", 3);
    ASSERT_TRUE(waitForHttp());
    ASSERT_EQ(received_.size(), 1u);
    // A failed request still reaches the callbacks, with an empty answer in place of the server's
    // "pong".
    EXPECT_EQ(received_[0].answer, "");
    EXPECT_FALSE(received_[0].success);
}

TEST_F(DataClondRequestTest, WithCntOneTwoKeptRequestsLeaveOneEntryUntilTheResendIsAccepted) {
    server_.setMode(Mode::Error);
    DataClond* stats = DataClond::shareMgr();
    stats->uploadData("first", url_, 1, true, "k", 1);
    // The count of 1 limits the entries under this key, so the second request pushes the first out
    // of the file although neither has been accepted.
    stats->uploadData("second", url_, 2, true, "k", 1);
    ASSERT_TRUE(waitForHttp());
    std::vector<DataCloudNormalInfo> kept = keepFile("k");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].info, "second");
    EXPECT_EQ(kept[0].url, url_);
    EXPECT_EQ(kept[0].id, 2);
    EXPECT_EQ(kept[0].cnt, 1);

    server_.setMode(Mode::Ok);
    const size_t before = server_.requestCount();
    advance(2); // one background tick
    ASSERT_TRUE(waitForHttp());
    ASSERT_EQ(server_.requestCount(), before + 1);
    const rapidjson::Document resent = body(server_.requests().back());
    ASSERT_TRUE(resent.IsObject());
    EXPECT_STREQ(resent["n"].GetString(), "second");
    // Accepting the last entry removes the file itself and does not leave an empty list behind.
    EXPECT_FALSE(exists(clond() + "keep/k"));
    EXPECT_TRUE(stats->getKeepMap().empty());
    // With nothing kept, further ticks must post nothing.
    advance(5);
    EXPECT_EQ(server_.requestCount(), before + 1);
}

TEST_F(DataClondRequestTest, AnAcceptedRequestRemovesItselfNotANewerOne) {
    DataClond* stats = DataClond::shareMgr();
    std::vector<std::string> keptAtFirstAnswer;
    stats->addReceiveDataCallBack(
        [&](int32_t, const std::string&, const std::string&, const std::string&, bool) {
            // Only the first answer takes a snapshot. The "|" makes the list non-empty even if no
            // entry was kept, and it keeps the second answer from calling at("k") when that key
            // may already be gone, which would throw.
            if (keptAtFirstAnswer.empty()) {
                for (const DataCloudNormalInfo& entry : DataClond::shareMgr()->getKeepMap().at("k")) {
                    keptAtFirstAnswer.push_back(entry.info);
                }
                keptAtFirstAnswer.push_back("|");
            }
            return true;
        },
        this);
    stats->uploadData("older", url_, 1, true, "k", 5);
    // The older request has to reach the server before the newer one is sent, otherwise the order
    // of the answers would be open.
    ASSERT_TRUE(server_.waitForRequests(1, std::chrono::seconds(5)));
    stats->uploadData("newer", url_, 2, true, "k", 5);
    ASSERT_TRUE(waitForHttp());
    // The first answer is the older request's: only the newer one is still kept then.
    EXPECT_EQ(keptAtFirstAnswer, (std::vector<std::string>{"newer", "|"}));
    EXPECT_FALSE(exists(clond() + "keep/k"));
}

TEST_F(DataClondRequestTest, AKeptRequestStillWaitingForItsAnswerIsNotPostedAgain) {
    DataClond* stats = DataClond::shareMgr();
    stats->addReceiveDataCallBack(recorder(this), this);
    stats->uploadData("slow", server_.url("/hold"), 1, true, "k", 5);
    ASSERT_TRUE(server_.waitForHeld(1, std::chrono::seconds(5)));
    stats->uploadData("quick", url_, 2, false, "", 5);
    // Waiting steps frames of 0 s, so no resend tick can fall in here; the quick answer arrives
    // while the held request stays open.
    ASSERT_TRUE(waitUntil([&] { return received_.size() == 1; }));
    EXPECT_EQ(received_[0].id, 2);
    // One finished request must not clear the state while another is still waiting.
    EXPECT_TRUE(stats->isRequestInFlight());

    advance(3); // resend ticks while the kept request has not answered
    // Only the original post is pending; a resend would make this 2.
    EXPECT_EQ(engine::HttpClient::getInstance()->getPendingCount(), 1u);

    server_.releaseHeld(2); // a second post, if one was made, is answered too
    ASSERT_TRUE(waitForHttp());
    // The two are the slow request and the quick one, each posted once.
    EXPECT_EQ(server_.requestCount(), 2u);
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[1].id, 1);
    EXPECT_TRUE(received_[1].success);
    EXPECT_FALSE(stats->isRequestInFlight());
    EXPECT_TRUE(stats->getKeepMap().empty());
    EXPECT_FALSE(exists(clond() + "keep/k"));
}

TEST_F(DataClondRequestTest, KeepFilesOfAnEarlierRunAreResentAndBadOnesDropped) {
    std::vector<DataCloudNormalInfo> entries(1);
    entries[0].info = "kept";
    entries[0].url = url_;
    entries[0].key = "bubble";
    entries[0].id = 4;
    entries[0].cnt = 5;
    writeBytes(clond() + "keep/bubble", scrambledA(writeKeepList(entries)));
    writeBytes(clond() + "keep/bad", "\x13\x37 not a list");
    // The file name is harmless but the key inside is not: used as a path below "clond/keep/", it
    // would lead to "sd/escape".
    entries[0].key = "../../escape";
    writeBytes(clond() + "keep/evil", scrambledA(writeKeepList(entries)));

    DataClond* stats = DataClond::shareMgr(); // loads "evil" (ignored) at once
    advance(3);                               // "bubble", then "bad"
    ASSERT_TRUE(waitForHttp());
    advance(2);
    ASSERT_TRUE(waitForHttp());
    // Only the entry in "bubble" was sent, and the later ticks did not send it again.
    ASSERT_EQ(server_.requestCount(), 1u);
    EXPECT_STREQ(body(server_.requests()[0])["n"].GetString(), "kept");
    EXPECT_FALSE(exists(clond() + "keep/bubble"));
    EXPECT_FALSE(exists(clond() + "keep/bad"));
    EXPECT_TRUE(stats->getKeepMap().empty());
    // The walk starts at the parent of "clond/", which is the folder where the escaping key would
    // have put its file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(clond() + "..")) {
        EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
    }
}

TEST_F(DataClondRequestTest, ARequestThatCannotNameAKeepFileIsSentButNotKept) {
    DataClond* stats = DataClond::shareMgr();
    stats->uploadData("a", url_, 1, true, "", 3);
    // Both calls ask to be kept, but an empty key and one with a separator cannot name a file, so
    // the requests go out once without being recorded.
    stats->uploadData("b", url_, 2, true, "../x", 3);
    ASSERT_TRUE(waitForHttp());
    EXPECT_EQ(server_.requestCount(), 2u);
    EXPECT_TRUE(stats->getKeepMap().empty());
    // is_empty throws for a missing folder, so this line also relies on the collector having
    // created it.
    EXPECT_TRUE(std::filesystem::is_empty(clond() + "keep"));
}

TEST_F(DataClondRequestTest, TheBubbleGoesToItsEndpoint) {
    DataClond::shareMgr()->startUploadPopPaoPao(3, "hi \"you\"");
    ASSERT_TRUE(waitForHttp());
    ASSERT_EQ(server_.requestCount(), 1u);
    const auto request = server_.requests()[0];
    EXPECT_EQ(request.path, "/log/bubble.php");
    const rapidjson::Document doc = body(request);
    // The payload is a JSON array carried as text inside a JSON string; parsing the body removes
    // one level of escaping and leaves the array's own.
    EXPECT_STREQ(doc["n"].GetString(), "[3,\"hi \\\"you\\\"\"]");
    EXPECT_EQ(doc["av"].GetInt(), 1);
    EXPECT_TRUE(DataClond::shareMgr()->getKeepMap().empty());
}

TEST_F(DataClondRequestTest, DestroyingTheCollectorDropsAnswersStillOnTheWire) {
    server_.setMode(Mode::Silent);
    // A silent server means the request ends only by time-out. At the usual 10 s it would run up
    // against waitUntil's own 10 s limit, so 0.3 s is used.
    resetClient(0.3);
    DataClond* stats = DataClond::shareMgr();
    stats->addReceiveDataCallBack(recorder(this), this);
    stats->uploadData("lost", url_, 1, true, "k", 2);
    ASSERT_TRUE(server_.waitForRequests(1, std::chrono::seconds(5)));
    DataClond::destroyDataClond();
    // The time-out completes after the collector is gone and must not call the registered
    // callback.
    ASSERT_TRUE(waitForHttp());
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(keepFile("k").size(), 1u); // still kept for the next run
}

/// A second server that no setting names, standing for the one a planted keep file would send device ids to.
class DataClondResendOriginTest : public DataClondRequestTest {
protected:
    void SetUp() override {
        DataClondRequestTest::SetUp();
        ASSERT_TRUE(foreign_.isListening());
    }

    // Writes a keep file as an earlier run would have left it. Each entry's key equals the file
    // name, since a file whose entries name another key is ignored, and its text names its URL so
    // that a test can tell which entries were sent.
    void plantKeepFile(const std::string& name, const std::vector<std::string>& urls) {
        std::vector<DataCloudNormalInfo> entries;
        for (const std::string& url : urls) {
            DataCloudNormalInfo entry;
            entry.info = "to " + url;
            entry.url = url;
            entry.key = name;
            entry.id = static_cast<int32_t>(entries.size() + 1);
            entry.cnt = 5;
            entries.push_back(entry);
        }
        writeBytes(clond() + "keep/" + name, scrambledA(writeKeepList(entries)));
    }

    /// Runs background ticks until every planted file is loaded and every allowed entry has been accepted.
    void resendAll() {
        // Six ticks of 2 s give the collector several turns to load files one after another. Each
        // turn waits for its answers, because an entry still in flight is not posted again. A
        // failed ASSERT leaves only this helper, not the calling test.
        for (int tick = 0; tick < 6; ++tick) {
            advance(2);
            ASSERT_TRUE(waitForHttp());
        }
    }

    testing_support::LogCapture log_;
    testing_support::LoopbackHttpServer foreign_;
};

TEST_F(DataClondResendOriginTest, KeptEntriesNamingAnotherServerAreDroppedUnsentAndTheOthersStillGo) {
    const std::string foreignOrigin = requestOrigin(foreign_.baseUrl());
    const std::string mainHostPort = server_.baseUrl().substr(std::string("http://").size());
    // The last URL begins with the configured server's host and port, but everything before the
    // "@" is user info, so the request would go to the foreign server.
    plantKeepFile("planted", {foreign_.url("/collect"), server_.url("/api/kept"), "file:///etc/passwd",
                              "http://" + mainHostPort + "@" + foreign_.baseUrl().substr(7) + "/x"});
    plantKeepFile("bubble", {url_});

    DataClond* stats = DataClond::shareMgr();
    resendAll();

    EXPECT_EQ(foreign_.requestCount(), 0u);
    std::vector<std::string> sent;
    for (const auto& request : server_.requests()) {
        sent.push_back(body(request)["n"].GetString());
    }
    // The order in which the files are loaded is not under test, so the texts are sorted before
    // comparing.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"to " + server_.url("/api/kept"), "to " + url_}));
    EXPECT_TRUE(stats->getKeepMap().empty());
    EXPECT_FALSE(exists(clond() + "keep/planted"));
    EXPECT_FALSE(exists(clond() + "keep/bubble"));
    EXPECT_TRUE(log_.contains("dropped unsent: " + foreignOrigin, engine::LogLevel::Warning)) << log_.text();
    // One warning for each refused entry: the foreign URL, the file URL and the one with user
    // info.
    EXPECT_EQ(log_.count(engine::LogLevel::Warning, "dropped unsent"), 3u) << log_.text();
}

TEST_F(DataClondResendOriginTest, ADroppedEntryIsGoneFromItsFileEvenWhenTheResendFails) {
    // The allowed entry fails and stays kept, so the file is not simply removed and its contents
    // can be checked.
    server_.setMode(Mode::Error);
    plantKeepFile("mixed", {url_, foreign_.url("/collect")});
    // Creating the collector loads a keep file and posts its entries at once, so no tick is
    // needed.
    DataClond::shareMgr();
    ASSERT_TRUE(waitForHttp());
    std::vector<DataCloudNormalInfo> kept = keepFile("mixed");
    // The refused entry has to leave the file when it is dropped, not when another entry of that
    // file is accepted.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].url, url_);
    EXPECT_EQ(foreign_.requestCount(), 0u);
}

TEST_F(DataClondResendOriginTest, TheSettingAndThisRunsKeptRequestsAllowMoreOrigins) {
    DataClond* stats = DataClond::shareMgr();
    const std::string foreignUrl = foreign_.url("/collect");
    // Only the origin is compared, so path and query make no difference.
    EXPECT_TRUE(stats->mayResendTo(server_.url("/any/path?q")));
    EXPECT_FALSE(stats->mayResendTo(foreignUrl));
    EXPECT_FALSE(stats->mayResendTo(""));

    // Starting from the current settings keeps the server address and changes the origin list
    // alone.
    DataClondSettings settings = getDataClondSettings();
    // The listed value is reduced to its origin before comparing: the upper-case scheme and
    // trailing slash still match.
    settings.resendOrigins = {"HTTP://" + foreign_.baseUrl().substr(7) + "/"};
    setDataClondSettings(settings);
    // The collector already exists, so a changed setting takes effect without a restart.
    EXPECT_TRUE(stats->mayResendTo(foreignUrl));

    // A kept file for a listed origin survives a restart and is sent there.
    restart();
    // The file must be in place before shareMgr creates the collector, which starts loading then.
    plantKeepFile("partner", {foreignUrl});
    DataClond::shareMgr();
    resendAll();
    ASSERT_EQ(foreign_.requestCount(), 1u);
    EXPECT_EQ(body(foreign_.requests()[0])["n"].GetString(), "to " + foreignUrl);

    // Without the setting, a request a caller keeps during this run makes its origin one this run sends to.
    restart();
    // This builds fresh settings, which clears the origin list set above and leaves only the main
    // server.
    useServer(server_.baseUrl());
    stats = DataClond::shareMgr();
    EXPECT_FALSE(stats->mayResendTo(foreignUrl));
    // The failure keeps the request in its file, so the last check can find it there.
    foreign_.setMode(Mode::Error);
    stats->uploadData("partner data", foreignUrl, 9, true, "partner", 2);
    ASSERT_TRUE(waitForHttp());
    // Keeping one request opens its whole origin for this run, including a path that was not used
    // before.
    EXPECT_TRUE(stats->mayResendTo(foreign_.url("/other")));
    EXPECT_EQ(keepFile("partner").size(), 1u);
}

} // namespace
} // namespace statstest
