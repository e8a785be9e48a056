#pragma once

#include "course/widgets/TouchNodeChild.h"
#include "engine/scene/Node.h"
#include "session/NewChannelInfo.h"

#include <string>

namespace engine {
class Button;
class Event;
class Touch;
} // namespace engine

/// One channel of the transfer screen's rows: the channel's cover on a pressable engine button, entering the
/// channel on a tap. The node's origin is the cover's lower-left corner and its size the cover's (0 while the
/// picture is missing).
///
/// Touches reach it from the TouchNode of the channel rows, which decides what is a tap: a touch that began and
/// ended on the button and never strayed TouchNode::kTapDistance points. The cover button itself neither
/// swallows touches nor reports clicks, so the scroll view around it still scrolls.
///
/// Built through `create` (autoreleased); keeps a copy of its channel record. Engine thread only.
class ChannelButton : public engine::Node, public TouchNodeChild {
public:
    static constexpr const char* kCoverFolder = "vora/img/main/0/";
    static constexpr const char* kDefaultCover = "defaultcover.png";
    static constexpr const char* kCoverDownloadKey = "downloadchannelcover";
    static constexpr const char* kClickSound = "vora/sounds/btnclick.mp3";
    /// Added to the normal scale while the cover is pressed.
    static constexpr float kPressedZoom = -0.15f;

    /// Autoreleased, never null. `isFirst`: the first button of the first row; `rowKind` 1 first row, 2 second.
    static ChannelButton* create(const NewChannelInfo& channel, bool isFirst, int rowKind);

    /// The picture to show: the downloaded cover when the record's cover URL names a PNG or JPG picture and the
    /// file in the host's download folder is a valid picture, else the default cover. A picture that is not there
    /// yet (or not valid) is downloaded, and the cover reloads on "update_channel_cover". A URL whose file name
    /// could leave the download folder keeps the default and downloads nothing.
    std::string getCover();
    /// Shows getCover again.
    void updateCover();

    /// Whether `touch` lies in (0, 0, width, height) of this node.
    bool isContain(const engine::Touch* touch) const;
    void touchBegan(engine::Touch* touch, engine::Event* event) override;
    void touchMoved(engine::Touch* touch, engine::Event* event) override;
    /// A tap on the button (it began there too): click sound and clickCallBack(this).
    void touchEnded(engine::Touch* touch, engine::Event* event, bool isTap) override;
    void touchCancelled(engine::Touch* touch, engine::Event* event);
    /// While channel entry is allowed: "clearSpeak" to the course scene and the scene enters the channel
    /// (`fromTransfer` when `sender` is given). Otherwise nothing.
    void clickCallBack(engine::Ref* sender);

    NewChannelInfo getChannelInfo() const { return channelInfo; }
    bool getIsFirst() const { return isFirst; }
    int getRowKind() const { return rowKind; }
    engine::Button* getCoverButton() const { return coverButton; }
    /// The picture shown now.
    const std::string& getShownCover() const { return shownCover; }

protected:
    ChannelButton() = default;
    bool initWithChannel(const NewChannelInfo& channel, bool first, int row);

private:
    void showCover(const std::string& path);

    NewChannelInfo channelInfo;
    bool isFirst = false;
    int rowKind = 1;
    engine::Button* coverButton = nullptr; ///< child
    std::string shownCover;
    bool touchClaimed = false;
};
