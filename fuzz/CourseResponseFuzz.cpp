// The course data model's answer callback and its cover-file rule over arbitrary bytes: no crash, no file named
// outside the download folder, and the invariants the course screens rely on. The first byte picks the answer key,
// the rest is the answer.
#include "course/LineData.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "session/Utils.h"
#include "util/JsonRead.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kKeys[] = {"channellist",     "getonechannelinfo",    "taskprogress",  "courseTipInfo",
                                 "coverDownloadok", "downloadchannelcover", "operatercover", "channeluisource",
                                 "banzhureninfo",   "operatedata",          "getcoinexp"};
constexpr size_t kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);

/// A private writable and download folder, removed when the run ends.
struct Sandbox {
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-fuzz-course-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern + "/";
        download = path + "download/";
        std::filesystem::create_directories(download);
        engine::markEngineThread();
        engine::setLogLevel(engine::LogLevel::Error);
        engine::FileUtils::getInstance()->setWritablePath(path);
        Utils::GetInstance()->downloadDir = download;
    }
    ~Sandbox() {
        LineData::destoryLineData();
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
    std::string download;
};

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string cover = LineData::getCoverLocalPath(text);
    if (!cover.empty()) {
        check(cover.compare(0, sandbox.download.size(), sandbox.download) == 0);
        const std::string name = cover.substr(sandbox.download.size());
        check(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
              name.find('\\') == std::string::npos);
    }

    LineData* model = LineData::getInstance();
    DataInfo record;
    record.key = kKeys[data[0] % kKeyCount];
    record.channelId = 5 + data[0] / kKeyCount % 3;
    record.courseId = 502;
    record.localPath = std::to_string(record.channelId);
    model->waitToLive = (data[0] & 0x80) != 0;
    model->pendingChannelId = (data[0] & 0x40) != 0 ? record.channelId : 0;
    model->downLoadCallBack(record, text);

    check(model->taskProgress.size() <= 1);
    check(model->pendingChannelId == 0 || record.key != "getonechannelinfo");
    for (const auto& [key, details] : model->courseDetailsText) {
        rapidjson::Document doc;
        check(parseJsonObject(doc, details));
    }
    // Bounded memory across runs: the model is made afresh now and then.
    if (model->channelInfos.size() > 64) {
        LineData::destoryLineData();
    }
    return 0;
}
