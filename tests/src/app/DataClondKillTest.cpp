#include "DataClondFixture.h"

#include <rapidjson/document.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace statstest {
namespace {

constexpr int kEventsPerRun = 4;
constexpr int kEventLength = 31; // each event spans one 30-second save

/// Kills child processes that record statistics at every file change they make, then checks that the next start
/// uploads every event exactly once.
class DataClondKillTest : public DataClondFixture {
protected:
    struct ChildReport {
        std::vector<std::string> begun;    ///< beginEvent returned
        std::vector<std::string> finished; ///< endEvent returned
        bool reachedEnd = false;
    };

    /// Runs one app process in a child: starts recording (packing the run before it), records events across save
    /// cycles and leaves one open. With `killAt` > 0 it dies by SIGKILL right after its killAt-th file change;
    /// otherwise by SIGKILL after its last step.
    ChildReport runChild(int run, int killAt) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            recordInChild(run, killAt, fds[1]);
            raise(SIGKILL);
        }
        close(fds[1]);
        std::string text;
        char chunk[512];
        for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<size_t>(n));
        }
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended otherwise";

        ChildReport report;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            if (line == "END") {
                report.reachedEnd = true;
            } else if (line.rfind("B ", 0) == 0) {
                report.begun.push_back(line.substr(2));
            } else if (line.rfind("E ", 0) == 0) {
                report.finished.push_back(line.substr(2));
            }
        }
        return report;
    }

    void recordInChild(int run, int killAt, int out) {
        auto say = [out](const std::string& line) {
            const std::string text = line + "\n";
            [[maybe_unused]] ssize_t written = write(out, text.data(), text.size());
        };
        useServer(""); // the child never touches the network
        int changes = 0;
        DataClond::setFileChangeObserver([&changes, killAt](const std::string&) {
            if (++changes == killAt) {
                raise(SIGKILL);
            }
        });
        director_->setWallClock(10000 + run * 1000);
        DataClond* stats = DataClond::shareMgr();
        stats->startRecode();
        for (int i = 0; i < kEventsPerRun; ++i) {
            const std::string pid = "r" + std::to_string(run) + "e" + std::to_string(i);
            stats->beginEvent(i, pid, i);
            say("B " + pid);
            stats->addOneControlToEvent("btn", pid, i, 0, 0, 0);
            advance(kEventLength);
            stats->endEvent();
            say("E " + pid);
        }
        const std::string open = "r" + std::to_string(run) + "open";
        stats->beginEvent(99, open, 0);
        say("B " + open);
        advance(35);
        say("END");
    }

    /// pid -> (start, end) of every event in the uploads the server received from request `first` on, counting
    /// repeats.
    std::multimap<std::string, std::pair<int64_t, int64_t>> uploadedEvents(size_t first) {
        std::multimap<std::string, std::pair<int64_t, int64_t>> events;
        const auto requests = server_.requests();
        for (size_t i = first; i < requests.size(); ++i) {
            const auto& request = requests[i];
            rapidjson::Document doc;
            doc.Parse(scrambledB(request.body).c_str());
            EXPECT_TRUE(doc.IsArray() && doc.Size() == 7 && doc[6].IsArray()) << request.body.size();
            if (!doc.IsArray() || doc.Size() != 7 || !doc[6].IsArray()) {
                continue;
            }
            for (const auto& event : doc[6].GetArray()) {
                events.emplace(event[0].GetString(), std::make_pair(event[2].GetInt64(), event[3].GetInt64()));
            }
        }
        return events;
    }
};

TEST_F(DataClondKillTest, EveryEventArrivesExactlyOnceWhereverTheRunsAreKilled) {
    int killAt = 1;
    for (bool killed = true; killed; ++killAt) {
        SCOPED_TRACE("killed at file change " + std::to_string(killAt));
        std::filesystem::remove_all(clond());
        const size_t before = server_.requestCount();

        const ChildReport first = runChild(0, 0);
        ASSERT_TRUE(first.reachedEnd);
        const ChildReport second = runChild(1, killAt);
        killed = !second.reachedEnd;

        // A fresh start in this process uploads what the children left; one more packs that start's own session,
        // so anything a kill left behind for it shows up too.
        for (int64_t clock : {20000, 21000}) {
            restart();
            director_->setWallClock(clock);
            DataClond::shareMgr()->startRecode();
            ASSERT_TRUE(waitForHttp());
            EXPECT_TRUE(uploadFiles().empty());
        }
        DataClond::destroyDataClond();

        const auto thisRound = uploadedEvents(before);
        for (const auto& entry : thisRound) {
            EXPECT_EQ(thisRound.count(entry.first), 1u) << entry.first << " uploaded twice";
        }
        for (const ChildReport* report : {&first, &second}) {
            for (const std::string& pid : report->begun) {
                EXPECT_EQ(thisRound.count(pid), 1u) << pid << " missing";
            }
            for (const std::string& pid : report->finished) {
                auto found = thisRound.find(pid);
                if (found != thisRound.end()) {
                    EXPECT_EQ(found->second.second - found->second.first, kEventLength) << pid << " lost its end";
                }
            }
        }
    }
    EXPECT_GT(killAt, 20); // the loop walked through the whole run
}

} // namespace
} // namespace statstest
