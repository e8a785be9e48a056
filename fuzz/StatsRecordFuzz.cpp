// The statistics collector's record-file readers over arbitrary bytes, as stored (scrambled) and as plain text:
// no crash, and whatever a reader accepts survives being written and read again.
#include "engine/base/Log.h"
#include "stats/DataClondFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Ends the process on failure whatever the build type, which assert would not do once NDEBUG is
// set.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Tests each reader against its own writer, so no expected values are needed: refused bytes pass,
// but accepted ones must come back equal.
void readAll(const std::string& bytes) {
    DataClondSession session;
    if (readTempRecord(bytes, session)) {
        DataClondSession again;
        check(readTempRecord(writeTempRecord(session), again));
        check(again.uid == session.uid && again.st == session.st && again.event.pid == session.event.pid &&
              again.event.controlList == session.event.controlList);
    }

    size_t skipped = 0;
    const std::vector<DataClondItem> events = readEventList(bytes, &skipped);
    // The list is rebuilt from the kept events alone, so lines skipped in the first reading are
    // gone and the second must skip none.
    std::string list;
    for (const DataClondItem& event : events) {
        list += storedEventLine(event);
    }
    size_t skippedAgain = 0;
    const std::vector<DataClondItem> reread = readEventList(list, &skippedAgain);
    check(skippedAgain == 0 && reread.size() == events.size());
    // Reached even if the temp record was refused, so the writer must cope with that session and
    // with an empty event list.
    check(isUploadArray(writeUploadArray(session, events)));

    std::vector<DataCloudNormalInfo> entries;
    if (readKeepList(bytes, entries)) {
        std::vector<DataCloudNormalInfo> again;
        check(readKeepList(writeKeepList(entries), again) && again == entries);
    }
    isUploadArray(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::setLogLevel(engine::LogLevel::Error);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readAll(bytes);
    std::string unscrambled = bytes;
    scrambleWithKeyA(unscrambled);
    readAll(unscrambled);
    // Key B starts from the input again; otherwise it would work on key A's output.
    unscrambled = bytes;
    scrambleWithKeyB(unscrambled);
    readAll(unscrambled);
    return 0;
}
