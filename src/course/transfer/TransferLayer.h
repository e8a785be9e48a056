#pragma once

#include "course/CourseScreen.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

class ChannelButton;
class KwScrollView;
class Speak;
class TouchArmature;
class TouchNode;
class UserInfoNode;

/// The home screen of the course platform (the course scene's layer tagged voraScene::kTransferTag): the station
/// background, the mascot on the left, who greets the child once per visit and talks when tapped, the user panel
/// along the top and the channels of the session state in two horizontal rows of ChannelButtons inside a scroll
/// view. A tap on a channel asks the course scene to enter it.
///
/// Geometry in points of the window (W × H): the rows are laid out in the container's units and shown at
/// kRowScale; the second row at the bottom, the first above it, both starting at W / 4; the content is at least
/// one window wide.
///
/// The layer hears the scene's messages as a CourseScreen. The mascot is the character "zov_pel8z" when the
/// character implementation can make it; without it the screen works without a mascot. The speech controller
/// is made with the layer and dropped (its saying cancelled) when the layer leaves the scene.
///
/// Built through `create` (autoreleased). Engine thread only.
class TransferLayer : public engine::Layer, public CourseScreen {
public:
    static constexpr int kScrollViewTag = 666;
    static constexpr int kScrollViewZOrder = 99;
    static constexpr int kMascotZOrder = 100;
    static constexpr const char* kMascotArmature = "zov_pel8z";
    static constexpr float kMascotScale = 0.4207407f;
    static constexpr const char* kBackground = "vora/img/bg.png";
    static constexpr const char* kAudioFolder = "vora/audio/";
    static constexpr const char* kEnterEvent = "jr_zjm";
    /// The settings key of the day's first visit, followed by the user id.
    static constexpr const char* kPreLoginKey = "preLoginTime";
    static constexpr float kRowScale = 2.0f / 3.0f;
    /// Container points between two buttons of a row, and above the second row.
    static constexpr float kButtonGap = 10.0f;
    static constexpr float kRowGap = 21.0f;

    /// Autoreleased; null when the layer cannot be built. Builds the whole screen from the session state, greets
    /// the child (start) and asks for the operate state.
    static TransferLayer* create();
    ~TransferLayer() override;

    /// Notes the day's first visit in the settings store; on the scene's first entry the mascot says the greeting
    /// chosen by greetingFolders, then sayHello.
    void start();
    /// The course model notes today's visit and the first entry is over.
    void sayHello();
    /// The mascot (with `withMascot`, else no speaker) says the configured line of `audioFolder`, unless a line is
    /// playing (`interrupt` cancels it first). speakEnd runs at the end. A line that cannot start changes nothing.
    void pelSpeak(const std::string& audioFolder, bool interrupt, bool withMascot);
    /// The scene's hook; `onEnd` is never given to this screen and is not used.
    void pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>& onEnd,
                  bool withMascot) override;
    /// Cancels the line and runs speakEnd.
    void stopSpeak();
    /// No line plays; the mascot loops its idle movement again.
    void speakEnd();
    /// Rebuilds the channel rows from the session state's two channel lists.
    void createChannelScrollView() { createScrollView(); }
    void createScrollView();
    /// "updateUserInfo", "clearSpeak", "updateChannel", "closeUserRegistered", "operatercover",
    /// "update_channel_cover", "gotoChannel_clickchannel", "operate_result"; other names are ignored.
    void updateMsg(const std::string& name) override;
    /// The mascot's tap: one of its two tap lines, unless a line is playing.
    void onMascotClick(engine::Ref* sender);

    /// The folder names the greeting picks from at `serverTime` (seconds) and local `hour` (0-23): three festival
    /// days, then a just-registered child, then the time of day.
    static std::vector<std::string> greetingFolders(int64_t serverTime, int hour, bool justRegistered);

    // --- parts, for the scene and tests ----------------------------------------------------------------------
    TouchArmature* getMascot() const { return mascot; }
    Speak* getSpeak() const { return speak.get(); }
    UserInfoNode* getUserInfoNode() const { return userInfo; }
    engine::Sprite* getBackground() const { return background; }
    /// The scroll view of the rows (tag kScrollViewTag), or null.
    KwScrollView* getScrollView() const;
    /// The rows' container, or null.
    TouchNode* getChannelContainer() const;
    const std::vector<engine::RefPtr<ChannelButton>>& getFirstRowButtons() const { return firstRowButtons; }
    const std::vector<engine::RefPtr<ChannelButton>>& getSecondRowButtons() const { return secondRowButtons; }
    bool isSpeaking() const { return speaking; }

    void onEnter() override;
    void onExit() override;

protected:
    TransferLayer() = default;
    bool init() override;

private:
    void buildMascot();
    /// Starts `audioFolder` through the speech controller; clears `speaking` again when it does not start.
    void say(const std::string& audioFolder, bool withMascot);

    engine::Sprite* background = nullptr; ///< child
    TouchArmature* mascot = nullptr;      ///< child, or null
    UserInfoNode* userInfo = nullptr;     ///< child
    bool speaking = false;
    engine::RefPtr<Speak> speak;
    std::vector<engine::RefPtr<ChannelButton>> firstRowButtons;
    std::vector<engine::RefPtr<ChannelButton>> secondRowButtons;
};
