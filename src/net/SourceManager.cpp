/*
 * Turns a channel id and a relative name into a path, a help text or the name of an audio folder.
 * Control narrows to one place: getPathByType calls getDirByName, and that, like
 * getChannelDisibleById, asks getCurChannelFilePathByName, which alone decides between the
 * downloaded package and the packaged files. Names are checked before they are joined to a folder.
 * The two lookups that read file contents remember only non-empty results, so a failed lookup is
 * tried again on the next call.
 */
#include "net/SourceManager.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "util/FileHelpers.h"
#include "util/TextHelpers.h"

namespace {

const char kTodayAudio[] = "todayaudio";
const char kTomorrowAudio[] = "tomorrowaudio";

int32_t resolveChannel(int32_t channelId) {
    // The session is asked on every call, so 0 or a negative id follows a change of the current
    // channel; an id of 1 or more is returned as given.
    return channelId < 1 ? pelStaticData::shareData()->getCurChannelInfo().channelId : channelId;
}

bool existsAsFileOrFolder(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files->isFileExist(path) || files->isDirectoryExist(path);
}

// Names may come from server data: refuse any that could leave the folder they are joined to.
bool isSafeName(const std::string& name, const char* what) {
    if (engine::FileUtils::isNameInsideFolder(name)) {
        return true;
    }
    engine::logWarning("[net] %s \"%s\" would leave its folder; refused", what, name.c_str());
    return false;
}

// Shipped for the first channels, whose packages predate their description files.
const char* builtInDisible(int32_t channelId) {
    switch (channelId) {
    case 1:
        return "英语主题乐园：\n"
               "1.少儿英语会话基础，适合3 - 12岁的孩子学习，精选156个日常生活主题，每课25分钟\n"
               "2.分为【新课】和【复习课】，每天只能上一门新课，科学掌握新知识；同时可以自由选择复习，有效巩固吸收\n"
               "3.上完一节课后，会奖励一面小红旗";
    case 2:
        return "魔力词汇秀：\n"
               "1.幼儿英语单词启蒙，适合2 - 5岁的孩子学习，精选80个高频必学词汇，每课10分钟\n"
               "2.分为【新课】和【复习课】，每天只能上一门新课，科学掌握新知识；同时可以自由选择复习，有效巩固吸收\n"
               "3.上完一节课后，会奖励一面小红旗";
    case 3:
        return "墨墨星绘世界：\n"
               "1.墨墨星自主研发的少儿美术类课程，通过绘画和手工制作，锻炼孩子的想象力和动手能力\n"
               "2.每天都可解锁一门新课；同时设有【课程复习】，可以自由选择观看\n"
               "3.上完一节课后，会奖励一面小红旗";
    case 4:
        return "英语暑假班：\n"
               "1.精选好未来旗下ABC Time的12门英语基础课程，适合2 - "
               "12岁的孩子学习，单词课每节10分钟，主题课每节25分钟\n"
               "2.每天上一门新课，科学掌握新知识；同时设有【课程复习】，可以自由选择回放，有效巩固吸收\n"
               "3.上完一节课后，会奖励一面小红旗";
    case 6:
        return "英语训练营：\n"
               "1.精选【好未来】出品的优质少儿英语课程，从易到难、循序渐进，成为孩子学习英语的敲门砖；\n"
               "2.每天上一节【新课】，可以根据自身学习情况，安排随时【复习】；\n"
               "3.每期训练营都开设有【微信班级群】，可以通过每日群内跟读英语、专业老师纠音等附加服务，提高孩子学习效率";
    default:
        return "";
    }
}

} // namespace

SourceManager* SourceManager::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    static SourceManager* instance = new SourceManager(); // lives for the process
    return instance;
}

// Seeded once here; later picks all advance this one generator, so calls that follow each other
// closely do not restart the same sequence.
SourceManager::SourceManager() : random_(std::random_device{}()) {}

std::string SourceManager::getLocalFilePath(const std::string& base, const std::string& name) const {
    if (!isSafeName(name, "file name")) {
        return "";
    }
    return base + name;
}

std::string SourceManager::getLocalFilePath(const std::string& base, const std::string& name, int32_t id,
                                            int32_t fallbackId) const {
    if (!isSafeName(name, "file name")) {
        return "";
    }
    const std::string own = base + __toString(id) + "/" + name;
    // Only a file counts here, not a folder. With base "a/", name "x.png", id 3 and fallbackId 1,
    // the answer is "a/3/x.png" if that file exists, else "a/1/x.png".
    if (engine::FileUtils::getInstance()->isFileExist(own)) {
        return own;
    }
    return base + __toString(fallbackId) + "/" + name;
}

std::string SourceManager::getCurChannelFilePathByName(const std::string& name, int32_t channelId,
                                                       bool useFallback) const {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (!isSafeName(name, "channel file name")) {
        return "";
    }
    const std::string rel = __toString(resolveChannel(channelId)) + "/" + name;
    const std::string downloadRoot = Utils::GetInstance()->getDownLoadFilePath();
    // Without the host's download folder the relative name would be looked up in the package instead.
    if (!downloadRoot.empty() && existsAsFileOrFolder(downloadRoot + rel)) {
        return downloadRoot + rel;
    }
    if (useFallback && existsAsFileOrFolder(kFallbackFolder + rel)) {
        return kFallbackFolder + rel;
    }
    return "";
}

std::string SourceManager::getChannelDisibleById(int32_t channelId) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Resolved before the cache is searched, so 0 and the current channel's own id share one
    // entry, and a change of the current channel leads to a different entry.
    const int32_t id = resolveChannel(channelId);
    const std::string idText = __toString(id);
    auto cached = disibleTexts_.find(idText);
    if (cached != disibleTexts_.end()) {
        return cached->second;
    }
    const std::string file = getCurChannelFilePathByName(kDisibleFileName, id, true);
    std::string text;
    if (!file.empty()) {
        text = GetFileData(file);
        string_replace(text, "\r", "");
    } else {
        text = builtInDisible(id);
    }
    if (!text.empty()) {
        disibleTexts_[idText] = text;
    }
    return text;
}

std::string SourceManager::getDirByName(const std::string& name, const std::string& cacheKey, int32_t channelId) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // A hit looks at neither `name` nor `channelId`, so the caller must build a key that tells
    // both apart.
    auto cached = folderLists_.find(cacheKey);
    if (cached == folderLists_.end()) {
        std::vector<std::string> folders;
        // The trailing "/" lets file and folder names be appended directly. The folder is chosen
        // as a whole: once the downloaded one exists, its own setting file is used and the
        // packaged folder is not consulted.
        const std::string base = isSafeName(name, "audio folder name")
                                     ? getCurChannelFilePathByName(name + "/", channelId, true)
                                     : std::string();
        if (!base.empty()) {
            std::string setting = GetFileData(base + kSettingFileName);
            string_replace(setting, "\r", "");
            // A line break ends the list; it never belongs to a folder name.
            string_replace(setting, "\n", "");
            // Listed folders that do not exist are dropped here: "a|b|c" without a folder "b"
            // gives a and c.
            for (const std::string& piece : splitComponents(setting, "|", true)) {
                if (isSafeName(piece, "setting.cfg folder") &&
                    engine::FileUtils::getInstance()->isDirectoryExist(base + piece + "/")) {
                    folders.push_back(piece);
                }
            }
        }
        // Leaving before the insert keeps every cached list non-empty, which the pick below relies
        // on: size() - 1 would wrap around for an empty list.
        if (folders.empty()) {
            return "";
        }
        cached = folderLists_.emplace(cacheKey, std::move(folders)).first;
    }
    const std::vector<std::string>& folders = cached->second;
    // Both bounds are inclusive: three folders give an index from 0 to 2.
    std::uniform_int_distribution<size_t> pick(0, folders.size() - 1);
    return folders[pick(random_)];
}

std::string SourceManager::getPathByType(int32_t type, int32_t channelId) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const char* folder = type == 1 ? kTodayAudio : type == 2 ? kTomorrowAudio : nullptr;
    if (!folder) {
        return "";
    }
    // The key needs the real channel id, or all channels reached through 0 would share one list.
    // Type 1 on channel 3 gives "sourcemag1_3".
    const int32_t id = resolveChannel(channelId);
    return getDirByName(folder, "sourcemag" + __toString(type) + "_" + __toString(id), id);
}

// The random generator keeps its state; only the file results are dropped.
void SourceManager::clearCaches() {
    disibleTexts_.clear();
    folderLists_.clear();
}
