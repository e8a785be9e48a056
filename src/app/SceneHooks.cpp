/*
 * Keeps one process-wide set of slots through which the app reaches the course scene and the
 * course platform without depending on either. Screens fill the slots; the message functions look
 * up the current receiver, forward the call and return whether there was one to take it. Slot
 * access is bound to the engine thread by assertions instead of a lock, while the channel-entry
 * flag is atomic and stands apart.
 */
#include "app/SceneHooks.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <atomic>
#include <utility>

namespace {

// A default-built Slots is the empty state, which reset relies on when it assigns a fresh one.
struct Slots {
    SceneHooks::CourseScene* courseScene = nullptr;
    SceneHooks::CoursePlatform platform;
};

// Leaked on purpose: the dispatch may run while static objects are torn down at exit.
Slots& slots() {
    static auto* instance = new Slots();
    return *instance;
}

// Kept outside Slots because it is set and read without the engine-thread assertion; reset
// therefore has to clear it separately.
std::atomic<bool> channelEntryEnabled{false};

} // namespace

void SceneHooks::setCourseScene(CourseScene* scene) {
    ENGINE_ASSERT_ENGINE_THREAD();
    slots().courseScene = scene;
}

void SceneHooks::clearCourseScene(CourseScene* scene) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // If scene B registers before scene A has gone, A's late call finds B in the slot and leaves
    // it there.
    if (slots().courseScene == scene) {
        slots().courseScene = nullptr;
    }
}

SceneHooks::CourseScene* SceneHooks::getCourseScene() {
    ENGINE_ASSERT_ENGINE_THREAD();
    return slots().courseScene;
}

void SceneHooks::setCoursePlatform(CoursePlatform platform) {
    ENGINE_ASSERT_ENGINE_THREAD();
    slots().platform = std::move(platform);
}

SceneHooks::CoursePlatform SceneHooks::getCoursePlatform() {
    ENGINE_ASSERT_ENGINE_THREAD();
    return slots().platform;
}

bool SceneHooks::sendCourseMsg(const std::string& name) {
    ENGINE_ASSERT_ENGINE_THREAD();
    CourseScene* scene = slots().courseScene;
    if (!scene) {
        engine::logDebug("[app] no course scene for message %s; dropped", name.c_str());
        return false;
    }
    // True means that the message was delivered, not that the scene knew its name.
    scene->updateMsg(name);
    return true;
}

bool SceneHooks::reloadCourseScene(int32_t what) {
    ENGINE_ASSERT_ENGINE_THREAD();
    CourseScene* scene = slots().courseScene;
    if (!scene) {
        engine::logDebug("[app] no course scene to reload with %d; dropped", what);
        return false;
    }
    scene->reload(what);
    return true;
}

bool SceneHooks::openCourseScene() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // A copy: making the scene may register a new platform.
    const auto create = slots().platform.createScene;
    // Calling an empty std::function throws, so the factory is tested first; a missing factory and
    // a factory that returns null then share the failure path below.
    engine::Scene* scene = create ? create() : nullptr;
    if (!scene) {
        engine::logInfo("[app] the course platform is not available; the course scene is not opened");
        return false;
    }
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

bool SceneHooks::passCourseUserInfo(const std::string& json) {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Copied for the same reason as in openCourseScene: a receiver that registers a new platform
    // would otherwise destroy the function while it runs.
    const auto sink = slots().platform.setCurUserInfo;
    if (!sink) {
        return false;
    }
    sink(json);
    return true;
}

bool SceneHooks::passPackageAnswer(const DataInfo& record, const std::string& answer) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const auto sink = slots().platform.packageDownloaded;
    if (!sink) {
        engine::logDebug("[app] no course data model for the package answer of channel %d; dropped", record.channelId);
        return false;
    }
    sink(record, answer);
    return true;
}

void SceneHooks::enableChannelEntry() {
    channelEntryEnabled = true;
}

bool SceneHooks::isChannelEntryEnabled() {
    return channelEntryEnabled;
}

void SceneHooks::reset() {
    ENGINE_ASSERT_ENGINE_THREAD();
    slots() = Slots();
    channelEntryEnabled = false;
}
