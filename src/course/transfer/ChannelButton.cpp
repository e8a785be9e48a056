/*
 * Shows one channel's cover and turns a tap on it into entering that channel. initWithChannel
 * stores the record first, since getCover reads the URL and channel id from it; showCover then
 * loads the picture and gives the node its size. Touches arrive from outside: touchBegan claims
 * one, touchEnded checks the claim and passes a tap to clickCallBack. A cover still missing is
 * requested while the default shows, and updateCover looks again later.
 */
#include "course/transfer/ChannelButton.h"

#include "app/SceneHooks.h"
#include "course/LineData.h"
#include "course/voraScene.h"
#include "engine/base/RefPtr.h"
#include "engine/events/Touch.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "net/SourceManager.h"
#include "session/Utils.h"
#include "util/FileHelpers.h"
#include "util/TextHelpers.h"

ChannelButton* ChannelButton::create(const NewChannelInfo& channel, bool isFirst, int rowKind) {
    auto* button = new ChannelButton();
    button->initWithChannel(channel, isFirst, rowKind);
    button->autorelease();
    return button;
}

bool ChannelButton::initWithChannel(const NewChannelInfo& channel, bool first, int row) {
    if (!Node::init()) {
        return false;
    }
    channelInfo = channel;
    isFirst = first;
    rowKind = row;
    setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    coverButton = engine::Button::create();
    coverButton->setSwallowTouches(false);
    coverButton->setZoomScale(kPressedZoom);
    addChild(coverButton);
    showCover(getCover());
    return true;
}

// Checks in order whether the URL names a picture, whether a local path is permitted and whether
// the file there is valid. Only a failure of the last check starts a download. Each call repeats
// the checks, so calling it again while the file is still not valid asks for the download again.
std::string ChannelButton::getCover() {
    const std::string fallback = SourceManager::getInstance()->getLocalFilePath(kCoverFolder, kDefaultCover);
    const std::string& url = channelInfo.cover;
    if (!isPngImgUrl(url)) {
        return fallback;
    }
    const std::string local = LineData::getCoverLocalPath(url); // refuses names that leave the folder, logged
    if (local.empty()) {
        return fallback;
    }
    if (isImgLicit(local)) {
        return local;
    }
    // A broken file is remembered by the cache as failed; forget it, so the downloaded one is read.
    engine::Director::getInstance()->getTextureCache()->removeTextureForKey(local);
    LineData::getInstance()->startDownLoadFile(url, local, kCoverDownloadKey, LineData::kCoverPriority,
                                               channelInfo.channelId);
    return fallback;
}

// The size follows the loaded picture, so a cover of other dimensions changes the node's size and
// with it the area isContain accepts. Neighbouring buttons are not moved by this; their places
// were worked out when the row was built.
void ChannelButton::showCover(const std::string& path) {
    shownCover = path;
    coverButton->loadTextureNormal(path);
    const engine::Size size = coverButton->getContentSize();
    coverButton->setPosition(size.width * 0.5f, size.height * 0.5f);
    setContentSize(size);
}

void ChannelButton::updateCover() {
    showCover(getCover());
}

bool ChannelButton::isContain(const engine::Touch* touch) const {
    const engine::Vec2 local = convertToNodeSpace(touch->getLocation());
    return engine::Rect(0.0f, 0.0f, contentSize_.width, contentSize_.height).containsPoint(local);
}

// Assigned rather than only set, so a touch beginning elsewhere clears a claim left from before.
void ChannelButton::touchBegan(engine::Touch* touch, engine::Event*) {
    touchClaimed = isContain(touch);
}

void ChannelButton::touchMoved(engine::Touch*, engine::Event*) {}

void ChannelButton::touchEnded(engine::Touch* touch, engine::Event*, bool isTap) {
    const bool claimed = touchClaimed;
    // The claim is dropped before any exit and before the click, so one touch can lead to one
    // click at most.
    touchClaimed = false;
    if (!claimed || !isTap || !isContain(touch)) {
        return;
    }
    Utils::GetInstance()->playEffect(kClickSound);
    clickCallBack(this);
}

void ChannelButton::touchCancelled(engine::Touch*, engine::Event*) {
    touchClaimed = false;
}

// The message goes out before the scene changes; the transfer screen answers "clearSpeak" by
// stopping its speech. A tap passes the button as `sender`, which makes the second argument of
// gotoChannel true.
void ChannelButton::clickCallBack(engine::Ref* sender) {
    if (!LineData::getInstance()->isChannelEntryEnabled()) {
        return;
    }
    // Entering may take the transfer screen, and this button with it, off the scene.
    engine::RefPtr<ChannelButton> keep(this);
    const NewChannelInfo channel = channelInfo;
    SceneHooks::sendCourseMsg("clearSpeak");
    if (voraScene* scene = voraScene::getInstance()) {
        scene->gotoChannel(channel, sender != nullptr);
    }
}
