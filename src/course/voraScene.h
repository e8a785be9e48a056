#pragma once

#include "app/SceneHooks.h"
#include "engine/base/RefPtr.h"
#include "engine/events/EventKeyboard.h"
#include "engine/scene/Layer.h"
#include "session/NewChannelInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Scene;
} // namespace engine

/// The course platform's scene layer and the hub of its screens: it shows one of two full-screen layers (the
/// transfer screen, tag kTransferTag, and the course line screen of the current channel, tag kCourseLineTag), runs
/// the channel-entry sequence that makes sure a channel's course data is there before its line is shown, turns
/// unusable course data into error dialogs, and is the one mailbox (`updateMsg`) through which the data model,
/// the host signals and the screens tell each other what changed.
///
/// Screens that implement CourseScreen hear the messages. A screen that cannot be built leaves an empty named
/// layer in its place (one log line), so the scene's own sequence goes on.
///
/// While it exists the layer is the app's course scene (SceneHooks) and `getInstance`; it unregisters when it is
/// destroyed, so answers that arrive later find no scene and change nothing. Built through `scene()` or `create`
/// (autoreleased). Engine thread only.
class voraScene : public engine::Layer, public SceneHooks::CourseScene {
public:
    static constexpr int kTransferTag = 100;
    static constexpr int kCourseLineTag = 101;
    static constexpr const char* kTransferName = "TransferLayer";
    static constexpr const char* kCourseLineName = "CourseLineLayer";
    /// Priority of the package download a channel entry starts.
    static constexpr int32_t kPackagePriority = 11;

    /// Builds the screen of a tag (kTransferTag, kCourseLineTag), autoreleased; null leaves an empty named layer.
    using ScreenBuilder = std::function<engine::Layer*(int tag)>;
    /// Replaces what builds the screens for the scenes built from now on (a host embedding the platform, or a test
    /// of the scene's own sequence); an empty function restores the platform's screens.
    static void setScreenBuilder(ScreenBuilder builder);

    /// A new engine scene holding a new voraScene; autoreleased. Null when the layer cannot be built.
    static engine::Scene* scene();
    static voraScene* create();
    /// The layer built last, while it exists; null otherwise.
    static voraScene* getInstance();
    /// Makes `scene` the app's way to open the course platform (host signal 1001), keeping the platform's other
    /// members. Done at library load; again after SceneHooks::reset.
    static void registerWithApp();

    ~voraScene() override;

    /// Removes the layer tagged `oldTag` (or, when there is none, the one shown last) and builds the layer of
    /// `newTag` (any other tag builds nothing); `newTag` becomes the one shown last.
    void showLayer(int oldTag, int newTag);
    void createTransferLayer();
    void createCouirseLineLayer();
    /// showLayer(kTransferTag, kCourseLineTag).
    void updataLineCourseData();
    /// kCourseLineTag when the course line layer exists, else kTransferTag when the transfer layer does, else 0.
    int getCurShowLayerTag() const;
    void setCurShowLayerVisible(bool visible);
    int getLastShownTag() const { return lastShownTag; }
    /// The two tags of the latest showLayer.
    int getShowOldTag() const { return showOldTag; }
    int getShowNewTag() const { return showNewTag; }

    /// The platform's speech hook: to the course line screen with all four, to the transfer screen without onEnd.
    void pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>& onEnd, bool withMascot);

    /// True when the current channel's course data is usable; otherwise shows the error dialog of its code.
    bool checkCurChannelCourseData();
    /// Enters `channel`: makes it current, tells the host, and shows its line once its package, course data and
    /// task progress are there (fetching what is missing; the answers finish the entry).
    void gotoChannel(const NewChannelInfo& channel, bool fromTransfer);
    /// Enters the channel the session state knows by that id, or fetches its record first.
    void gotoChannel(int32_t channelId);
    /// Shows the current channel's line once the data the entry waited for has arrived.
    void gotoChannel();

    /// Handles "gotoChannel_noclick", "gotoLineTrainingChannel" and "get_course_info_error" here and hands every
    /// other name to the course line screen, then to the transfer screen (those open when the message arrives).
    void updateMsg(const std::string& name) override;
    /// Nothing to reload on this scene: one log line.
    void reload(int32_t what) override;

    /// The back key (released): hides the platform dialog; unless a lesson is being started, hides the plain
    /// dialog and leaves the line for the transfer screen, or, on the transfer screen, lets the host leave.
    void onKeyReleased(engine::EventKeyboard::KeyCode code);

    void onExit() override;

protected:
    voraScene();
    bool init() override;

private:
    void addScreen(int tag, const char* name);
    void removeListeners();

    int lastShownTag = kTransferTag;
    int showOldTag = 0;
    int showNewTag = 0;
    engine::RefPtr<engine::EventListenerKeyboard> keyListener;
    engine::RefPtr<engine::EventListenerTouchOneByOne> touchListener;

    static voraScene* instance_;
};
