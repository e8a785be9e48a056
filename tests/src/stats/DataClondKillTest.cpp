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
constexpr int kEarlyEvents = 2;  // finished before recording starts
constexpr int kEarlyEventLength = 3;

/// Kills child processes that record statistics at every step that changes their files (inside each write, once
/// its temporary is complete and before it replaces the file, and after every write or removal), then checks that
/// the next start uploads every event exactly once and leaves no temporary files behind.
class DataClondKillTest : public DataClondFixture {
protected:
    struct ChildReport {
        std::vector<std::string> early;    ///< endEvent returned before startRecode
        bool recording = false;            ///< startRecode returned
        std::vector<std::string> begun;    ///< beginEvent returned after startRecode
        std::vector<std::string> finished; ///< endEvent returned after startRecode
        bool reachedEnd = false;
    };
    using Say = std::function<void(const std::string&)>;

    /// Makes the child die by SIGKILL at its killAt-th step (never with 0).
    static void killAtStep(int killAt) {
        static int steps;
        static int deadline;
        steps = 0;
        deadline = killAt;
        engine::FileUtils::setWriteHook([](const std::string&) {
            if (++steps == deadline) {
                raise(SIGKILL);
            }
            return 0;
        });
        DataClond::setFileChangeObserver([](const std::string&) {
            if (++steps == deadline) {
                raise(SIGKILL);
            }
        });
    }

    /// Runs `body` as one app process in a child, which ends by SIGKILL; its lines on `say` come back parsed.
    ChildReport runChild(const std::function<void(const Say&)>& body) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const int out = fds[1];
            body([out](const std::string& line) {
                const std::string text = line + "\n";
                [[maybe_unused]] ssize_t written = write(out, text.data(), text.size());
            });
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
            } else if (line == "REC") {
                report.recording = true;
            } else if (line.rfind("P ", 0) == 0) {
                report.early.push_back(line.substr(2));
            } else if (line.rfind("B ", 0) == 0) {
                report.begun.push_back(line.substr(2));
            } else if (line.rfind("E ", 0) == 0) {
                report.finished.push_back(line.substr(2));
            }
        }
        return report;
    }

    /// One app run: finishes events before recording starts, starts recording (packing the run before it),
    /// records events across save cycles and leaves one open. With `killAt` > 0 it dies at its killAt-th step.
    ChildReport runRecorder(int run, int killAt) {
        return runChild([this, run, killAt](const Say& say) { recordInChild(run, killAt, say); });
    }

    void recordInChild(int run, int killAt, const Say& say) {
        useServer(""); // the child never touches the network
        killAtStep(killAt);
        director_->setWallClock(10000 + run * 1000);
        DataClond* stats = DataClond::shareMgr();
        for (int i = 0; i < kEarlyEvents; ++i) {
            const std::string pid = "r" + std::to_string(run) + "early" + std::to_string(i);
            stats->beginEvent(50 + i, pid, i);
            advance(kEarlyEventLength);
            stats->endEvent();
            say("P " + pid);
        }
        stats->startRecode();
        say("REC");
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

    /// The pids of the events in the list file as it stands.
    std::vector<std::string> listedEvents() const {
        std::vector<std::string> pids;
        for (const DataClondItem& event : readEventList(readBytes(clond() + "temp/list"))) {
            pids.push_back(event.pid);
        }
        return pids;
    }

    /// Every file under "clond/" that a write left as its temporary.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(clond())) {
            const std::string name = entry.path().filename().string();
            if (engine::FileUtils::isWriteTemporary(name) || name.find(".tmp") != std::string::npos) {
                found.push_back(entry.path().string());
            }
        }
        return found;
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
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        std::filesystem::remove_all(clond());
        const size_t before = server_.requestCount();

        const ChildReport first = runRecorder(0, 0);
        ASSERT_TRUE(first.reachedEnd);
        const ChildReport second = runRecorder(1, killAt);
        killed = !second.reachedEnd;
        // An event is safe once a file holds it; one finished before recording started is safe at the latest when
        // startRecode returns.
        const std::vector<std::string> listed = listedEvents();

        // A fresh start in this process uploads what the children left; one more packs that start's own session,
        // so anything a kill left behind for it shows up too.
        for (int64_t clock : {20000, 21000}) {
            restart();
            director_->setWallClock(clock);
            DataClond::shareMgr()->startRecode();
            ASSERT_TRUE(waitForHttp());
            EXPECT_TRUE(uploadFiles().empty());
            EXPECT_EQ(leftovers(), std::vector<std::string>{});
        }
        DataClond::destroyDataClond();
        const auto left = engine::FileUtils::getInstance()->listFilesInPackage(clond() + "temp/");
        EXPECT_EQ(left, std::vector<std::string>{"temp"}) << "the files of the last start only";

        const auto thisRound = uploadedEvents(before);
        for (const auto& entry : thisRound) {
            EXPECT_EQ(thisRound.count(entry.first), 1u) << entry.first << " uploaded twice";
        }
        for (const std::string& pid : listed) {
            EXPECT_EQ(thisRound.count(pid), 1u) << pid << " was in the list file but did not arrive once";
        }
        for (const ChildReport* report : {&first, &second}) {
            for (const std::string& pid : report->early) {
                auto found = thisRound.find(pid);
                if (report->recording) {
                    EXPECT_EQ(thisRound.count(pid), 1u) << pid << " finished before recording and missing";
                }
                if (found != thisRound.end()) {
                    EXPECT_EQ(found->second.second - found->second.first, kEarlyEventLength) << pid;
                }
            }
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
    EXPECT_GT(killAt, 40); // the loop walked through the whole run
}

// A kept request is kept once its keep file holds it; a temporary left by a write killed before its rename holds
// nothing that is kept.
TEST_F(DataClondKillTest, AKeepWriteKilledBeforeItsRenameIsNeverSent) {
    const std::string url = server_.url("/api/kept");
    const ChildReport child = runChild([url](const Say&) {
        engine::FileUtils::setWriteHook([](const std::string& target) {
            if (target.find("/keep/") != std::string::npos) {
                raise(SIGKILL);
            }
            return 0;
        });
        DataClond::shareMgr()->uploadData("half kept", url, 3, true, "report", 5);
    });
    ASSERT_FALSE(child.reachedEnd);
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        restart();
        DataClond* stats = DataClond::shareMgr();
        for (int tick = 0; tick < 3; ++tick) {
            advance(2);
            ASSERT_TRUE(waitForHttp());
        }
        EXPECT_TRUE(stats->getKeepMap().empty());
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
    EXPECT_EQ(server_.requestCount(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(clond() + "keep"));
}

} // namespace
} // namespace statstest
