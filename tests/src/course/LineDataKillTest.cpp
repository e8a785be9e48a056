// A process killed while it saves the course stores leaves, for each store, the last state it saved or the one it
// was saving, whole: never a broken store, never a killed writer's temporary taken for one, and no lesson progress
// that was saved before the kill lost.

#include "LineDataFixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace coursetest {
namespace {

/// How many random kills run by default; PELORIN_COURSE_KILLS sets another count (1000 for the full run). Each
/// kill costs a fork of this process, which under the sanitizers takes most of the time.
constexpr int kDefaultKills = 250;

/// A progress answer long enough that writing it is not over at once.
std::string progressText(int32_t round) {
    return R"({"result":{"round":)" + std::to_string(round) + R"(,"pad":")" + std::string(8000, 'p') + "\"}}";
}

/// One round of progress: every member of both stores carries the round, so a store mixing two rounds shows.
void setRound(LineData* model, int32_t round) {
    HadPlayCourseItem played;
    played.courseId = 501;
    played.watchedOver = 1;
    played.watchTime = round;
    model->hadPlayLists["5"] = {played};
    model->hadPlayText["5"] = "played " + std::to_string(round);
    model->preLoginTime = round;
    model->watchTimes["5_501"] = round;
    model->taskProgressText["5"] = progressText(round);
    model->updateTimes["5"] = round;
    model->studentCounts["5_501"] = round;
}

/// The round the user store gave the model, -1 when it gave none or mixed rounds.
int32_t userRound(LineData* model) {
    const int32_t round = model->preLoginTime;
    const auto& played = model->hadPlayLists["5"];
    const bool whole = round > 0 && played.size() == 1 && played[0].watchTime == round &&
                       model->hadPlayText["5"] == "played " + std::to_string(round) &&
                       model->watchTimes["5_501"] == round && model->taskProgressText["5"] == progressText(round);
    return whole ? round : -1;
}

/// The round the common store gave the model, -1 when it gave none or mixed rounds.
int32_t commonRound(LineData* model) {
    auto update = model->updateTimes.find("5");
    auto count = model->studentCounts.find("5_501");
    if (update == model->updateTimes.end() || count == model->studentCounts.end() || update->second != count->second) {
        return -1;
    }
    return update->second;
}

int killCount() {
    const char* value = std::getenv("PELORIN_COURSE_KILLS");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : kDefaultKills;
}

/// What a child reported saved: the last round of each store.
struct Saved {
    int32_t user = 0;
    int32_t common = 0;
    /// Takes one report: +round once the user store is saved, -round once the common store is.
    void take(int32_t report) { (report > 0 ? user : common) = report > 0 ? report : -report; }
};

class LineDataKillTest : public LineDataFixture {
protected:
    void SetUp() override {
        LineDataFixture::SetUp();
        setHostUser(42);
        ship("vora/lottery.data", "1\n1,2,a.png\n");
        ship("vora/linepos.cfg", "1,2\n");
    }

    /// The rounds the stores hold as a new process reads them: {user, common}.
    std::pair<int32_t, int32_t> storedRounds() {
        dropSingletons();
        LineData* model = data();
        model->loadUserDataInfo();
        const std::pair<int32_t, int32_t> rounds{userRound(model), commonRound(model)};
        dropSingletons();
        return rounds;
    }

    /// The child: saves the user store then the common store of each round and reports each save once it
    /// returned. With `killAtWrite` above 0 it dies inside that write, once its temporary is complete and before the
    /// rename. Never returns.
    [[noreturn]] void saveUntilKilled(int report, int32_t firstRound, int32_t lastRound, int killAtWrite) {
        if (killAtWrite > 0) {
            static int writes;
            static int deadline;
            writes = 0;
            deadline = killAtWrite;
            engine::FileUtils::setWriteHook([](const std::string&) {
                if (++writes == deadline) {
                    raise(SIGKILL);
                }
                return 0;
            });
        }
        LineData* model = data(); // the parent dropped its own, so this one starts from the files
        auto say = [report](int32_t value) {
            if (write(report, &value, sizeof value) != sizeof value) {
                _exit(2);
            }
        };
        for (int32_t round = firstRound; round <= lastRound; ++round) {
            setRound(model, round);
            if (!model->saveUserDataInfo()) {
                _exit(3);
            }
            say(round);
            if (!model->saveDataInfo()) {
                _exit(3);
            }
            say(-round);
        }
        _exit(0);
    }

    /// Forks a saver; `beforeKill` runs in the parent with the report pipe and decides when to kill (it may let the
    /// child end on its own). The reports come back in `saved`.
    void runSaver(int32_t firstRound, int32_t lastRound, int killAtWrite,
                  const std::function<void(pid_t, int)>& beforeKill, int* status, Saved* saved = nullptr) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            saveUntilKilled(fds[1], firstRound, lastRound, killAtWrite);
        }
        close(fds[1]);
        beforeKill(child, fds[0]);
        waitpid(child, status, 0);
        int32_t report = 0;
        while (read(fds[0], &report, sizeof report) == sizeof report) {
            if (saved != nullptr) {
                saved->take(report);
            }
        }
        close(fds[0]);
    }

    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(writablePath())) {
            if (engine::FileUtils::isWriteTemporary(entry.path().filename().string())) {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    }
};

TEST_F(LineDataKillTest, KillsAtRandomPointsNeverLoseSavedProgress) {
    const int kills = killCount();
    int status = 0;
    runSaver(
        1, 1, 0, [](pid_t, int) {}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::mt19937 random(20261223);
    Saved onDisk{1, 1};    // what the stores held after the last kill
    int betweenStores = 0; // kills that left the user store a round ahead of the common one
    const auto start = std::chrono::steady_clock::now();
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // The child waits for nothing, so where the kill lands depends on when the parent sends it: after a
        // random number of saves, and a random amount of work after that.
        const int reports = static_cast<int>(random() % 4);
        const unsigned spins = random() % 100000;
        Saved saved = onDisk;
        runSaver(
            onDisk.user + 1, INT32_MAX / 2, 0,
            [&](pid_t child, int pipe) {
                int32_t report = 0;
                for (int r = 0; r < reports && read(pipe, &report, sizeof report) == sizeof report; ++r) {
                    saved.take(report);
                }
                for (volatile unsigned s = 0; s < spins; s = s + 1) {
                }
                ::kill(child, SIGKILL);
            },
            &status, &saved);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";

        const auto [user, common] = storedRounds();
        ASSERT_NE(user, -1) << "a broken or mixed user store";
        ASSERT_NE(common, -1) << "a broken or mixed common store";
        // Each store holds the last round saved or, when the kill came after its rename but before the report,
        // the round under way; never anything older.
        ASSERT_GE(user, saved.user) << "saved lesson progress was lost";
        ASSERT_LE(user, saved.user + 1);
        ASSERT_GE(common, saved.common);
        ASSERT_LE(common, user) << "the user store of a round is saved first";
        betweenStores += common < user ? 1 : 0;
        onDisk = Saved{user, common};
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figures  ] %d kills in %.2f s; %d rounds saved; %d kills between the two stores of a round; "
                "%zu temporaries left by kills before a rename\n",
                kills, seconds, onDisk.user, betweenStores, leftovers().size());
}

TEST_F(LineDataKillTest, AKillBetweenEveryTemporaryAndItsRenameLeavesThePreviousStores) {
    int status = 0;
    runSaver(
        1, 2, 0, [](pid_t, int) {}, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(storedRounds(), std::make_pair(2, 2));

    // Rounds 3 and 4 write four times: user, common, user, common. Write n dies between its temporary and its
    // rename, so writes 1 to n - 1 are done and the n-th store keeps its previous state.
    int write = 1;
    for (;; ++write) {
        SCOPED_TRACE("killed in write " + std::to_string(write));
        const size_t leftBefore = leftovers().size();
        runSaver(
            3, 4, write, [](pid_t, int) {}, &status);
        if (!WIFSIGNALED(status)) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(storedRounds(), std::make_pair(4, 4)) << "no write left to kill";
            break;
        }
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        EXPECT_EQ(leftovers().size(), leftBefore + 1) << "the killed write left its temporary";
        const int done = write - 1;
        EXPECT_EQ(storedRounds(), std::make_pair(2 + (done + 1) / 2, 2 + done / 2));
        // Back to round 2 for the next step; the temporaries stay, as a killed process leaves them.
        runSaver(
            2, 2, 0, [](pid_t, int) {}, &status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(write, 5) << "four writes, each killed once";
}

} // namespace
} // namespace coursetest
