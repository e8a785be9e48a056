#pragma once

#include "net/DownLoadUtil.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Scene;
}

/// Where the course platform plugs into the app's signal and entry-point dispatch. The
/// dispatch reaches those screens only through here, so it works the same whether they exist or not: while nothing
/// is registered, a message is dropped with a debug line and nothing changes.
///
/// Nothing is retained: a screen registers itself while it exists and clears its slot (with the same pointer)
/// before it goes. Engine thread only, except the channel-entry flag.
class SceneHooks {
public:
    /// The course scene's side (`voraScene`).
    class CourseScene {
    public:
        virtual void updateMsg(const std::string& name) = 0;
        virtual void reload(int32_t what) = 0;

    protected:
        ~CourseScene() = default;
    };

    /// What the course data model (`LineData`) offers; any member may be empty.
    struct CoursePlatform {
        /// A new course scene, autoreleased (`voraScene::scene`); null when it cannot be made.
        std::function<engine::Scene*()> createScene;
        /// `LineData::setCurUserInfo` with the host's user JSON.
        std::function<void(const std::string& json)> setCurUserInfo;
        /// The answer to a channel package download ("channeluisource"), after the app has dropped the package's
        /// record on "error".
        DataInfo::Callback packageDownloaded;
    };

    /// Replaces the slot; null empties it. `clear*` empties it only when it still holds `scene`, so a scene going
    /// late does not unregister its successor.
    static void setCourseScene(CourseScene* scene);
    static void clearCourseScene(CourseScene* scene);
    static CourseScene* getCourseScene();
    static void setCoursePlatform(CoursePlatform platform);
    /// A copy of the slot, so one side of the platform can replace its members and leave the others'.
    static CoursePlatform getCoursePlatform();

    /// `updateMsg` on the course scene; false (with a debug line naming the message) when there is none.
    static bool sendCourseMsg(const std::string& name);
    /// `reload` on the course scene; false (with a debug line) when there is none.
    static bool reloadCourseScene(int32_t what);
    /// Replaces the running scene with a new course scene; false (with a log line) when the course platform is
    /// not available or makes no scene, and then nothing changes.
    static bool openCourseScene();
    /// Hands the user JSON to the course data model; false when there is none.
    static bool passCourseUserInfo(const std::string& json);
    /// Hands a package download answer to the course data model; false (with a debug line) when there is none.
    static bool passPackageAnswer(const DataInfo& record, const std::string& answer);

    /// Channel entry was allowed by the host (signal 1017); never cleared. Any thread.
    static void enableChannelEntry();
    static bool isChannelEntryEnabled();
    /// Empties every slot and clears the flag, as a new process would (tests).
    static void reset();
};
