/*
 * Shows the child's picture and name at the top left, the coin count at the top right and the
 * operate button beside the coins, and answers taps with host calls, course messages or a tip
 * bubble. The parts are built in dependency order, since the coin panel takes its height from the
 * head panel and the operate button its place from the coin panel. A new name is measured,
 * shortened if necessary and then used to resize the head panel. Content sizes are in unscaled
 * panel points while positions are in this node's points, hence the kButtonScale factors. A touch
 * listener registered from onEnter to onExit tells coinClick whether the bubble was up when the
 * finger landed.
 */
#include "course/transfer/UserInfoNode.h"

#include "app/JavaUtil.h"
#include "app/SceneHooks.h"
#include "course/LineData.h"
#include "course/voraScene.h"
#include "course/widgets/ScaleButton.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/files/FileUtils.h"
#include "engine/label/Label.h"
#include "engine/label/LabelAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/sprites/Sprite.h"
#include "net/SourceManager.h"
#include "scenes/TipNode.h"
#include "session/Utils.h"
#include "util/Utf8Helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kPressRatio = 0.9f;
/// Ahead of every scene-graph listener, the tip bubble's included.
constexpr int kTipWatcherPriority = -1;
const engine::Color4B kNameColor(28, 199, 250, 255);
const engine::Color4B kNameOutline(255, 255, 255, 255);
constexpr float kNameOutlineWidth = 2.0f;

engine::Size windowSize() {
    return engine::Director::getInstance()->getWinSize();
}

/// The decimal integer part of `value`; a value without one (not finite) reads 0.
std::string integerText(float value) {
    // Reads 1234.9 as "1234" and -0.4 as "0". The largest float has 39 digits before the point, so
    // the 64-byte buffer below holds any finite value.
    if (!std::isfinite(value)) {
        return "0";
    }
    const double whole = std::trunc(double(value));
    if (whole == 0.0) {
        return "0"; // not "-0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", whole);
    return text;
}

engine::Label* makeNameLabel(const std::string& text) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "", UserInfoNode::kNameFontSize);
    label->setTextColor(kNameColor);
    label->enableOutline(kNameOutline, kNameOutlineWidth);
    return label;
}

ScaleButton* makeButton(const std::string& normal, const std::string& pressed) {
    ScaleButton* button = ScaleButton::create(normal, pressed);
    // The result can be null, so the build methods test it before use, and initWithProfile fails
    // if one of the three buttons is absent.
    if (button) {
        button->setScaleRat(kPressRatio, -1.0f);
        button->setScale(UserInfoNode::kButtonScale);
    }
    return button;
}

} // namespace

UserInfoNode* UserInfoNode::create(const BabyInfo& profile) {
    auto* node = new UserInfoNode();
    if (!node->initWithProfile(profile)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

UserInfoNode::~UserInfoNode() {
    // The watcher's callback captures this node, so it must not stay registered after the node is
    // gone. After a normal onExit the pointer is already null and nothing happens here.
    if (tipWatcher && getEventDispatcher()) {
        getEventDispatcher()->removeEventListener(tipWatcher.get());
    }
}

std::string UserInfoNode::picture(const char* name) {
    return SourceManager::getInstance()->getLocalFilePath(kPictureFolder, name);
}

bool UserInfoNode::initWithProfile(const BabyInfo& profile) {
    if (!Node::init()) {
        return false;
    }
    // The order matters: buildCoinPanel reads headPanel's position and buildOperateButton reads
    // coinPanel's. A false result makes create delete the node and return null.
    buildHead(profile);
    if (!headPanel) {
        engine::logWarning("[course] user panel: the head panel cannot be built");
        return false;
    }
    buildCoinPanel(profile);
    buildOperateButton();
    // The name goes last: how far it may widen the head panel depends on where the buttons on its right stand.
    setUserName(profile.name);
    return coinPanel && operateButton;
}

void UserInfoNode::buildHead(const BabyInfo& profile) {
    const std::string panelPicture = picture("head_portrait_panel.png");
    headPanel = makeButton(panelPicture, panelPicture);
    if (!headPanel) {
        return;
    }
    headPanel->setScale9Enabled(true);
    // Taken before any name widens the panel. nameRoom and updateHeadWidth measure against this
    // width, and a short name brings the panel back to it.
    headBaseWidth = headPanel->getContentSize().width;
    const engine::Size panel = headPanel->getContentSize();
    const float windowHeight = windowSize().height;
    // Puts the scaled panel's left and top edges kHeadMargin from the window's edges.
    // updateHeadWidth repeats this formula after a resize, so change both together.
    headPanel->setPosition(panel.width * kButtonScale * 0.5f + kHeadMargin,
                           windowHeight - kHeadMargin - panel.height * kButtonScale * 0.5f);
    headPanel->addClickEventListener([this](engine::Ref*) { openSetting(); });
    addChild(headPanel);

    headMask = engine::Sprite::create(picture("headmask.png"));
    headClip = engine::ClippingNode::create(headMask);
    headClip->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    headClip->setInverted(false);
    headClip->setAlphaThreshold(0.0f);
    headClip->setPosition(headMask->getContentSize().width * 0.5f + 17.0f, panel.height * 0.5f);
    headPanel->addChild(headClip);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    engine::Texture2D* head = nullptr;
    if (!profile.headpath.empty() && files->isFileExist(profile.headpath)) {
        head = cache->addImage(profile.headpath); // a file that is no picture is reported there
    }
    if (!head) {
        head = cache->addImage(picture("head_portrait.png"));
    }
    // Falls back in steps: the profile's picture, the default portrait, then an empty sprite.
    // headSprite therefore exists even when no picture loads, and setUserIcon can still fill it
    // later.
    headSprite = head ? engine::Sprite::createWithTexture(head) : engine::Sprite::create();
    // The stencil is centred on the clipping node's origin; the picture sits 1 point left of and above it.
    headSprite->setPosition(-1.0f, 1.0f);
    headClip->addChild(headSprite);
    applyHeadFit();
}

void UserInfoNode::buildCoinPanel(const BabyInfo& profile) {
    const std::string panelPicture = picture("icon_panle.png");
    coinPanel = makeButton(panelPicture, panelPicture);
    if (!coinPanel) {
        return;
    }
    const engine::Size panel = coinPanel->getContentSize();
    // Leaves 20 panel points, scaled, between the panel's right edge and the window's.
    const engine::Vec2 at(windowSize().width - (panel.width * 0.5f + 20.0f) * kButtonScale, headPanel->getPositionY());
    coinPanel->setPosition(at);
    coinPanel->addClickEventListener([this](engine::Ref*) { coinClick(); });
    // The watcher from onEnter runs first and sets tipShownAtTouch, and this copies it when the
    // press lands on the coin panel. The click comes only at the end of the touch, when the bubble
    // may already have closed itself. A cancelled press clears the copy so that it cannot affect a
    // later click.
    coinPanel->addTouchEventListener([this](engine::Ref*, engine::Widget::TouchEventType type) {
        if (type == engine::Widget::TouchEventType::BEGAN) {
            tipShownAtCoinPress = tipShownAtTouch;
        } else if (type == engine::Widget::TouchEventType::CANCELED) {
            tipShownAtCoinPress = false;
        }
    });
    addChild(coinPanel);

    engine::Sprite* icon = engine::Sprite::create(picture("icon_money.png"));
    const float iconWidth = icon->getContentSize().width;
    // The icon's right edge stands 120 points inside the panel's. With a panel 300 wide and an
    // icon 40 wide, iconX is 300 - 120 - 20 = 160.
    const float iconX = panel.width - 120.0f - iconWidth * 0.5f;
    icon->setPosition(iconX, panel.height * 0.5f);
    coinPanel->addChild(icon, 1, kCoinIconTag);

    // The digit strip is cut into cells of 18 by 28 starting at '0'. A decimal point sorts before
    // '0' and has no cell, so the count goes through integerText.
    coinLabel = engine::LabelAtlas::create(integerText(float(profile.wiseCoin)), picture("number.png"), 18, 28, '0');
    coinLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Midway between the icon's right edge and the panel's, then 20 points to the left. For the
    // same 300 and 40, that is (300 + 160 + 20) / 2 - 20 = 220.
    coinLabel->setPosition((panel.width + iconX + iconWidth * 0.5f) * 0.5f - 20.0f, panel.height * 0.5f);
    coinPanel->addChild(coinLabel, 1);

    // Below the coin icon, on the panel's lower edge.
    coinTipAnchor =
        engine::Vec2(at.x - (panel.width * 0.5f - iconX) * kButtonScale, at.y - panel.height * 0.5f * kButtonScale);
}

void UserInfoNode::buildOperateButton() {
    operateButton = makeButton(picture("yunying_panel.png"), "");
    if (!operateButton || !coinPanel) {
        return;
    }
    operateButton->setSwallowTouches(false);
    operateButton->setVisible(LineData::getInstance()->operateState);
    const engine::Size button = operateButton->getContentSize();
    const float coinWidth = coinPanel->getContentSize().width;
    // Keeps 10 unscaled points between the two scaled panels. With widths of 300 and 200 the
    // centres are 250 * kButtonScale + 10 apart.
    operateButton->setPosition(coinPanel->getPositionX() -
                                   ((coinWidth * 0.5f + button.width * 0.5f) * kButtonScale + 10.0f),
                               coinPanel->getPositionY());
    operateButton->addClickEventListener([this](engine::Ref*) { operateClick(); });
    addChild(operateButton, 1);

    engine::Sprite* icon = engine::Sprite::create(picture("icon_rank_list.png"));
    icon->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
    icon->setPosition(button.width - 140.0f, button.height * 0.5f);
    operateButton->addChild(icon);
}

float UserInfoNode::fitScale(const engine::Size& mask, const engine::Size& picture) {
    // An empty sprite has no size, and the divisions below need positive sides.
    if (picture.width <= 0.0f || picture.height <= 0.0f) {
        return 1.0f;
    }
    const float sx = mask.width / picture.width;
    const float sy = mask.height / picture.height;
    // A picture larger than the mask both ways is shrunk until it just covers it: 200x400 on a
    // 100x100 mask takes 0.5 and becomes 100x200. Otherwise it is scaled to lie inside the mask:
    // 50x80 takes 1.25, and 200x80 takes 0.5.
    if (picture.width > mask.width && picture.height > mask.height) {
        return std::max(sx, sy);
    }
    return std::min(sx, sy);
}

void UserInfoNode::applyHeadFit() {
    if (headSprite && headMask) {
        headSprite->setScale(fitScale(headMask->getContentSize(), headSprite->getContentSize()));
    }
}

void UserInfoNode::setUserName(const std::string& name) {
    if (nameLabel) {
        nameLabel->removeFromParent();
        nameLabel = nullptr;
    }
    nameLabel = makeNameLabel(name);
    const float room = nameRoom();
    // The whole name is measured first, and only one that is too wide gets the ellipsis. The text
    // must be final before updateHeadWidth, which sizes the panel from this label.
    if (nameLabel->getContentSize().width > room) {
        nameLabel->setString(fitName(name, room));
    }
    nameLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    headPanel->addChild(nameLabel);
    updateHeadWidth();
}

float UserInfoNode::nameRoom() const {
    const float maskWidth = headMask ? headMask->getContentSize().width : 0.0f;
    // A name that fits the panel as loaded is never cut.
    const float unwidened = headBaseWidth - 30.0f - maskWidth;
    // The recommendation button's place counts while it is hidden, so the name does not change when it shows.
    float right = windowSize().width;
    if (operateButton) {
        right = operateButton->getPositionX() - operateButton->getContentSize().width * kButtonScale * 0.5f;
    } else if (coinPanel) {
        right = coinPanel->getPositionX() - coinPanel->getContentSize().width * kButtonScale * 0.5f;
    }
    // Solves updateHeadWidth for the name: a widened panel is mask + name + 50 wide, starts at
    // kHeadMargin and must end kNameGap before `right`. The 50 here and the 30 above must match
    // the constants there. The larger limit wins, even if the neighbouring button leaves less
    // space.
    const float widest = (right - kNameGap - kHeadMargin) / kButtonScale - 50.0f - maskWidth;
    return std::max(widest, unwidened);
}

std::string UserInfoNode::fitName(const std::string& name, float room) {
    // Whole characters only, as the text helpers cut, measured in the label's own font: widths of the mixed
    // Chinese and Latin names parents type are not a fixed share of the font size.
    const std::vector<std::string> characters = parseUTF8(name);
    engine::RefPtr<engine::Label> probe(makeNameLabel(""));
    const auto widthOf = [&probe](size_t count, const std::vector<std::string>& chars) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            text += chars[i];
        }
        probe->setString(text + kNameEllipsis);
        return probe->getContentSize().width;
    };
    // Binary search for the longest prefix that fits together with the ellipsis. `tooMany` starts
    // at the full length because the caller has already found the whole name too wide. With 10
    // characters of which 6 fit, it tries 5, 7 and 6 and ends at 6. If not even one fits, or the
    // name is empty, the result is the ellipsis alone.
    size_t fits = 0;
    size_t tooMany = characters.size();
    while (tooMany - fits > 1) {
        const size_t middle = fits + (tooMany - fits) / 2;
        if (widthOf(middle, characters) <= room) {
            fits = middle;
        } else {
            tooMany = middle;
        }
    }
    std::string cut;
    for (size_t i = 0; i < fits; ++i) {
        cut += characters[i];
    }
    return cut + kNameEllipsis;
}

void UserInfoNode::updateHeadWidth() {
    const float maskWidth = headMask ? headMask->getContentSize().width : 0.0f;
    const float wanted = maskWidth + nameLabel->getContentSize().width;
    const float height = headPanel->getContentSize().height;
    // With a base of 400 and a mask of 100, a name of 270 keeps the width at 400, while one of 300
    // gives 400 + 50 = 450.
    const float width = wanted > headBaseWidth - 30.0f ? wanted + 50.0f : headBaseWidth;
    headPanel->setContentSize(engine::Size(width, height));
    // The position is the panel's centre, so it has to move with the width to hold the left edge
    // in place.
    headPanel->setPosition(width * kButtonScale * 0.5f + kHeadMargin,
                           windowSize().height - kHeadMargin - height * kButtonScale * 0.5f);
    // Centres the name 55 points right of the panel's middle, clear of the portrait: at width 450
    // that is 180 + 100 = 280.
    nameLabel->setPosition((width - 90.0f) * 0.5f + 100.0f, height * 0.5f);
}

void UserInfoNode::setUserIcon(const std::string& path) {
    if (!headSprite || path.empty() || !engine::FileUtils::getInstance()->isFileExist(path)) {
        return;
    }
    // Read again: the host stores a new picture under the same path.
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    // If the file cannot be read again, the picture already on show stays.
    if (!cache->reloadTexture(path)) {
        return;
    }
    engine::Texture2D* texture = cache->addImage(path);
    if (!texture) {
        return;
    }
    headSprite->setTexture(texture);
    // The new picture may differ in size from the old one. The rectangle must be renewed before
    // applyHeadFit, which scales from the sprite's content size.
    headSprite->setTextureRect(engine::Rect(engine::Vec2(), texture->getContentSize()));
    applyHeadFit();
}

void UserInfoNode::setCoin(float coins) {
    if (coinLabel) {
        coinLabel->setString(integerText(coins));
    }
}

void UserInfoNode::setLevel(float level) {
    // Ten levels make one tier: 25 gives LV3, 100 and above give LV11, and a negative or
    // non-finite level gives LV1. Clamping before the cast to int keeps huge values within its
    // range. The badge is only loaded into the texture cache; the panel's nodes stay as they are.
    float tier = std::isfinite(level) ? std::trunc(level / 10.0f) + 1.0f : 1.0f;
    tier = std::min(std::max(tier, 1.0f), 11.0f);
    const std::string badge = "vora/img/channel/LV" + std::to_string(int(tier)) + ".png";
    engine::Director::getInstance()->getTextureCache()->addImage(badge);
}

void UserInfoNode::setOperateBtnVisible() {
    if (operateButton) {
        // Reads the state again, since buildOperateButton saw only its value at build time. The
        // button's place does not change, so the name needs no new fitting.
        operateButton->setVisible(LineData::getInstance()->operateState);
    }
}

void UserInfoNode::openSetting() {
    Utils::GetInstance()->playEffect(kClickSound);
    SceneHooks::sendCourseMsg("clearSpeak");
    JavaUtil::getInstance()->startSetting();
}

void UserInfoNode::coinClick() {
    engine::SimpleAudioEngine::getInstance()->playEffect(kClickSound, false, 1.0f, 0.0f, 1.0f);
    TipNode* tip = TipNode::current();
    // Makes the tap a toggle. If the bubble was up at the press but has closed since, the flag
    // still counts it as shown, so the same tap does not open it again.
    const bool shown = (tip && tip->isShown()) || tipShownAtCoinPress;
    // Cleared before the early returns, so that the next click relies on its own press.
    tipShownAtCoinPress = false;
    if (shown) {
        if (tip) {
            tip->setVisible(false);
        }
        return;
    }
    tip = TipNode::getIntance(voraScene::getInstance());
    if (!tip) {
        return;
    }
    engine::Vec2 target = coinTipAnchor;
    // The anchor is in this node's coordinates, while the bubble is placed in its parent's, so the
    // point goes through world space.
    if (engine::Node* parent = tip->getParent()) {
        target = parent->convertToNodeSpace(convertToWorldSpace(coinTipAnchor));
    }
    tip->showTips(kCoinTip, target, false, true, false);
}

void UserInfoNode::operateClick() {
    engine::SimpleAudioEngine::getInstance()->playEffect(kClickSound, false, 1.0f, 0.0f, 1.0f);
    SceneHooks::sendCourseMsg("clearSpeak");
    Utils::GetInstance()->startToWeb("", 1002);
}

void UserInfoNode::onEnter() {
    Node::onEnter();
    // Keeps a single watcher registered however often the node is entered; onExit clears the
    // pointer so that the next entry makes a new one.
    if (!tipWatcher) {
        tipWatcher = engine::EventListenerTouchOneByOne::create();
        tipWatcher->setSwallowTouches(false);
        tipWatcher->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            TipNode* tip = TipNode::current();
            tipShownAtTouch = tip && tip->isShown();
            // Declining the touch, together with not swallowing it, leaves it to the buttons and
            // the bubble.
            return false; // only looks
        };
        getEventDispatcher()->addEventListenerWithFixedPriority(tipWatcher.get(), kTipWatcherPriority);
    }
}

void UserInfoNode::onExit() {
    // A fixed-priority listener is not tied to a node, so it has to be removed by hand or it would
    // go on watching touches after the panel has left the scene.
    if (tipWatcher) {
        getEventDispatcher()->removeEventListener(tipWatcher.get());
        tipWatcher = nullptr;
    }
    Node::onExit();
}
