// Every reader of the course platform over arbitrary bytes: the three course documents, the task progress,
// operator and one-channel answers, both stores (as scrambled files), the lottery and line layout tables. No crash,
// and the line invariants the course screens rely on.
#include "course/CourseAssetTables.h"
#include "course/CourseDocuments.h"
#include "course/LineData.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "session/pelStaticData.h"
#include "util/ScrambleHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// A private writable folder for the stores, removed when the run ends.
struct Sandbox {
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-fuzz-course-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path = pattern + "/";
        engine::setLogLevel(engine::LogLevel::Error);
        engine::FileUtils::getInstance()->setWritablePath(path);
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(path);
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

void writeScrambled(const std::string& path, std::string bytes) {
    EncodeString(bytes);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// Every line: at most one current lesson, the head item only in front, and one there when the line has lessons.
void checkLines(const LineData& data) {
    for (const auto& [key, line] : data.lineChannels) {
        size_t current = 0;
        for (size_t i = 0; i < line.courses.size(); ++i) {
            current += line.courses[i].isCurrent ? 1 : 0;
            check(i == 0 || line.courses[i].kind != LineCourseItem::kKindHead);
        }
        check(current <= 1);
        check(line.courses.empty() || line.courses.front().kind == LineCourseItem::kKindHead);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static Sandbox sandbox;
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    // The plain readers.
    CourseLineDocument line;
    const int32_t lineCode = readCourseLineDocument(text, "fuzz", line);
    check(lineCode == 1 || lineCode == 2 || lineCode == 3);
    std::map<std::string, TaskItemInfo> items;
    check(readTaskItemDocument(text, "fuzz", items) != 8 || items.empty());
    std::optional<std::vector<TaskInfo>> templates;
    readChannelTaskDocument(text, "fuzz", items, templates);
    if (templates) {
        for (size_t i = 0; i < templates->size(); ++i) {
            check((*templates)[i].position == static_cast<int32_t>(i) + 1);
            check((*templates)[i].taskItems.size() <= (*templates)[i].taskIds.size());
        }
    }
    std::optional<std::vector<TaskHadCompleteInfo>> progress;
    readTaskProgressDocument(text, "fuzz", progress);
    std::vector<OperaterInfo> operators;
    std::vector<OperaterInfo> featured;
    readOperatorDocument(text, "fuzz", operators, featured);
    std::optional<NewChannelInfo> channel;
    readOneChannelDocument(text, "fuzz", channel);
    LotteryGroups groups;
    if (readLotteryTable(text, "fuzz", groups)) {
        for (const auto& [id, prizes] : groups) {
            for (const LotteryInfo& prize : prizes) {
                check(prize.image.empty() || engine::FileUtils::isNameInsideFolder(prize.image));
                check(prize.prizeImage.empty() || engine::FileUtils::isNameInsideFolder(prize.prizeImage));
            }
        }
    }
    LineLayoutTable layout;
    if (readLineLayoutTable(text, "fuzz", layout)) {
        size_t indexed = 0;
        for (const auto& [name, indices] : layout.index) {
            for (size_t index : indices) {
                check(index < layout.positions.size() && layout.positions[index].name == name);
            }
            indexed += indices.size();
        }
        check(indexed == layout.positions.size());
    }

    // The same bytes as both stores of a new process, then as every document the model reads.
    writeScrambled(sandbox.path + LineData::kCommonStoreName, text);
    writeScrambled(sandbox.path + LineData::kUserStoreName, text);
    LineData::destoryLineData();
    pelStaticData::destroyShareData();
    LineData* data = LineData::getInstance();
    data->loadUserDataInfo();
    checkLines(*data);
    data->ansyicTaskItemContent(text);
    data->ansyicChannelTaskContent(5, text);
    const int32_t code = data->ansyicLineData(5, text);
    check(code == 1 || code == 2 || code == 3 || code == 9);
    check(code != 9 || data->getChannelCourse(5).courses.empty());
    data->ansyicTaskProgress(5, text);
    data->curCourse.courseId = line.courses.empty() ? 0 : line.courses.front().courseId;
    data->updateHadCompleteForAllLineCourseData(5, false);
    checkLines(*data);
    data->updateHadCompleteForAllLineCourseData(0, true);
    checkLines(*data);
    LineData::destoryLineData();
    pelStaticData::destroyShareData();
    return 0;
}
