// The session state's JSON setters and its record-file reader over arbitrary bytes: no crash, no unbounded
// growth, and the invariants the course screens rely on.
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "util/JsonRead.h"
#include "util/ScrambleHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// A private writable folder for the record file, removed when the run ends.
struct Sandbox {
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-fuzz-state-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern + "/";
        engine::setLogLevel(engine::LogLevel::Error);
        engine::FileUtils::getInstance()->setWritablePath(path);
    }
    ~Sandbox() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    const std::string text(reinterpret_cast<const char*>(data), size);

    pelStaticData* state = pelStaticData::shareData();
    state->setUserData(text);
    rapidjson::Document doc;
    check(!parseJsonObject(doc, text) || !state->getUserData().name.empty()); // a read profile always names the child

    const bool parsed = state->setNewChannelData(text);
    check(state->getNewChannelInfo().size() == state->getNewChannelInfo1().size() + state->getNewChannelInfo2().size());
    check(state->getNewChannelInfo1().size() == state->getNewChannelInfo().size() / 2);
    check(!parsed || state->channelDataText == text);

    state->setNewCourseData(text);
    size_t scheduled = 0;
    for (const DayInfo& day : state->getDayInfo()) {
        check(day.count >= 1 && day.weekday >= 0 && day.weekday <= 6);
        scheduled += static_cast<size_t>(day.count);
    }
    check(scheduled == state->courseList.size());

    state->setAppStartData(text);
    state->setRecomendData(text);
    Utils::GetInstance()->initCurChannelId(text);

    // The same bytes as a scrambled record file, read by a fresh session state; whatever it read survives a save.
    std::string record = text;
    EncodeString(record);
    std::ofstream(sandbox.path + pelStaticData::kRecordFileName, std::ios::binary | std::ios::trunc) << record;
    pelStaticData::destroyShareData();
    const auto loaded = pelStaticData::shareData()->channelUiSources;
    if (!loaded.empty()) {
        check(pelStaticData::shareData()->saveDataInfo());
        pelStaticData::destroyShareData();
        check(pelStaticData::shareData()->channelUiSources == loaded);
    }
    pelStaticData::destroyShareData();
    return 0;
}
