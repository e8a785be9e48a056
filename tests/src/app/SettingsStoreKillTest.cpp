// A process killed while it writes the settings store leaves a file that parses and holds a state the store really
// had: every setter writes the whole store, so keys set in order show a prefix of the new round over the old one.

#include "AppStateFixture.h"
#include "engine/files/UserDefault.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kKeys = 6;

std::string keyName(int index) {
    return "record" + std::to_string(index);
}

// Rounds alternate between two fills, large enough that a write takes several system calls.
std::string valueOf(int round) {
    return std::string(16384, round % 2 ? 'B' : 'A') + "#" + std::to_string(round);
}

/// The round whose value `value` is, or -1 when it is no such value.
int roundOf(const std::string& value) {
    const size_t mark = value.rfind('#');
    if (mark == std::string::npos || mark + 1 == value.size()) {
        return -1;
    }
    const int round = std::stoi(value.substr(mark + 1));
    return valueOf(round) == value ? round : -1;
}

/// How far the writes have come: `round` on every key is round * kKeys, and each key already at round + 1 adds one.
int positionOf(const std::vector<int>& rounds) {
    const int oldest = *std::min_element(rounds.begin(), rounds.end());
    return oldest * kKeys + static_cast<int>(std::count(rounds.begin(), rounds.end(), oldest + 1));
}

/// The child: continues the writes from where the file stands, one key at a time, and reports one byte before
/// each write, so that the parent knows how many writes had started when it killed.
[[noreturn]] void writeUntilKilled(int progress) {
    engine::UserDefault* store = engine::UserDefault::getInstance();
    std::vector<int> rounds;
    for (int i = 0; i < kKeys; ++i) {
        rounds.push_back(roundOf(store->getStringForKey(keyName(i).c_str())));
    }
    for (int position = positionOf(rounds) + kKeys;; ++position) {
        const char starting = 1;
        if (write(progress, &starting, 1) != 1) {
            _exit(2);
        }
        store->setStringForKey(keyName(position % kKeys).c_str(), valueOf(position / kKeys));
    }
}

/// The rounds of the keys in a settings document; -1 for a missing key or a value no round writes. Empty when the
/// text does not parse or has no root element.
std::vector<int> roundsIn(const std::string& text) {
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        return {};
    }
    std::map<std::string, std::string> entries;
    for (const tinyxml2::XMLElement* e = document.RootElement()->FirstChildElement("entry"); e;
         e = e->NextSiblingElement("entry")) {
        entries[e->Attribute("key") ? e->Attribute("key") : ""] = e->Attribute("value") ? e->Attribute("value") : "";
    }
    std::vector<int> rounds;
    for (int i = 0; i < kKeys; ++i) {
        rounds.push_back(entries.count(keyName(i)) ? roundOf(entries[keyName(i)]) : -1);
    }
    return rounds;
}

/// Keys are written in order, so a whole state shows round r + 1 for a prefix of the keys and round r for the rest.
bool isWholeState(const std::vector<int>& rounds) {
    return rounds.size() == kKeys && std::count(rounds.begin(), rounds.end(), -1) == 0 &&
           std::is_sorted(rounds.rbegin(), rounds.rend()) && rounds.front() - rounds.back() <= 1;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using SettingsStoreKillTest = statetest::AppStateFixture;

TEST_F(SettingsStoreKillTest, KilledWriterLeavesTheOldOrTheNewValueOfEveryKey) {
    for (int i = 0; i < kKeys; ++i) {
        store()->setStringForKey(keyName(i).c_str(), valueOf(0));
    }
    const std::string path = engine::UserDefault::getXMLFilePath();
    int lastPosition = 0;
    // The parent reads the file a growing number of times before it kills, so the kill lands at a different place
    // of the child's write cycle each time; every read must find a whole state as well.
    for (int readsBeforeKill : {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89}) {
        SCOPED_TRACE("killed after " + std::to_string(readsBeforeKill) + " reads");
        // The child reads the file afresh, as a new process would.
        engine::UserDefault::destroyInstance();
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            writeUntilKilled(progress[1]);
        }
        close(progress[1]);
        char byte = 0;
        int started = read(progress[0], &byte, 1) == 1 ? 1 : 0;
        for (int r = 0; r < readsBeforeKill; ++r) {
            const std::vector<int> seen = roundsIn(readWhole(path));
            EXPECT_TRUE(isWholeState(seen)) << "a reader saw " << testing::PrintToString(seen);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(progress[0], &byte, 1) == 1) {
            ++started;
        }
        close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const std::vector<int> rounds = roundsIn(readWhole(path));
        ASSERT_TRUE(isWholeState(rounds)) << testing::PrintToString(rounds);
        // Every write but the one under way when the kill came has finished.
        const int position = positionOf(rounds);
        EXPECT_GE(position, lastPosition + started - 1) << "finished writes were lost";
        lastPosition = position;
    }
    // The store reads the last state back whole.
    engine::UserDefault::destroyInstance();
    std::vector<int> rounds;
    for (int i = 0; i < kKeys; ++i) {
        rounds.push_back(roundOf(store()->getStringForKey(keyName(i).c_str())));
    }
    EXPECT_EQ(positionOf(rounds), lastPosition);
}

} // namespace
