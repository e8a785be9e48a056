/*
 * Builds and refreshes the button that presents one lesson. create initialises the button states
 * and hands the lesson to updateItem, which builds the children on its first call and reuses them
 * on later ones. The stored lesson feeds getCover, and updateCover puts the picture chosen there
 * into the mask. The completion flag can appear in two ways: updateItem sets it straight from the
 * lesson's tasks, while redFlagEffectStart and redFlagEffectEnd raise it after an animation.
 * Children are found again by tag, so a tag has to stay tied to one kind of node.
 */
#include "course/tasks/TaskItem.h"

#include "app/SceneHooks.h"
#include "characters/TouchArmature.h"
#include "course/LineData.h"
#include "course/line/LinePictures.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/label/Label.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "util/FileHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>

namespace {

constexpr const char* kLessonCoverKey = "coverDownloadok";

} // namespace

// Initialises before filling, because updateItem places the children by the button's content size.
// Until autorelease the item belongs to this function alone, hence the plain delete on failure.
TaskItem* TaskItem::create(const LineCourseItem& lesson, const std::string& normal, const std::string& pressed) {
    auto* item = new TaskItem();
    const std::string normalPath = linepictures::newlinePicture(normal);
    const std::string pressedPath = linepictures::newlinePicture(pressed);
    // Frames of the line's sheet where it has them, so the panel batches with the stations. A missing picture is
    // reported once, also when both states name it.
    const std::string normalFrame = linepictures::framePicture(normalPath);
    const std::string pressedFrame = pressedPath == normalPath ? normalFrame : linepictures::framePicture(pressedPath);
    if (!item->init(normalFrame, pressedFrame, "", TextureResType::PLIST)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    item->updateItem(lesson);
    return item;
}

// Creates the child only when the tag is not taken yet, so `name` counts on the first call alone.
// The cast is unchecked: the tag must belong to a sprite. Positioning is left to the caller.
engine::Sprite* TaskItem::placeSprite(int tag, int zOrder, const std::string& name) {
    auto* sprite = static_cast<engine::Sprite*>(getChildByTag(tag));
    if (!sprite) {
        sprite = linepictures::createSprite(linepictures::newlinePicture(name));
        addChild(sprite, zOrder, tag);
    }
    return sprite;
}

// A further field that changes the look has to be compared here too, or updateItem returns early
// and the panel keeps its old appearance.
bool TaskItem::looksAlike(const LineCourseItem& a, const LineCourseItem& b) {
    return a.courseId == b.courseId && a.channelId == b.channelId && a.isCurrent == b.isCurrent &&
           a.tasks.isTaskComplete() == b.tasks.isTaskComplete() && a.name == b.name && a.nameZh == b.nameZh &&
           a.cover == b.cover;
}

void TaskItem::updateItem(const LineCourseItem& lesson) {
    // The panel is refilled whenever its station's cell is refreshed, mostly with the same lesson as it scrolls
    // back into sight: then there is nothing to build again.
    const bool same = nameZh_ && looksAlike(lesson_, lesson);
    // Stored even when nothing is redrawn, so getLesson returns the newest record, including
    // fields looksAlike does not compare. The test on nameZh_ makes the first call build the
    // children whatever the lesson holds. The early return also skips updateCover, so a cover that
    // has arrived since needs its own updateCover call.
    lesson_ = lesson;
    if (same) {
        return;
    }
    const engine::Size size = getContentSize();
    const bool complete = lesson.tasks.isTaskComplete();

    if (!nameZh_) {
        nameZh_ = engine::Label::createWithSystemFont(lesson.nameZh, "", kFontSize);
        nameZh_->setTextColor(engine::Color4B(153, 153, 153, 255));
        nameZh_->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        addChild(nameZh_, 1, kNameZhTag);
        name_ = engine::Label::createWithSystemFont(lesson.name, "", kFontSize);
        name_->setTextColor(engine::Color4B(83, 83, 83, 255));
        name_->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        addChild(name_, 1, kNameTag);
    } else {
        nameZh_->setString(lesson.nameZh);
        name_->setString(lesson.name);
    }
    const float zhHeight = nameZh_->getContentSize().height;
    // Both labels are anchored at their left middle, so half a height is added to fix their lower
    // edges: the Chinese name starts at 92 and the other name directly on top of it. With both 48
    // high, the centres are at 116 and 164.
    nameZh_->setPosition(55.0f, zhHeight * 0.5f + 92.0f);
    name_->setPosition(55.0f, zhHeight + 92.0f + name_->getContentSize().height * 0.5f);

    const std::string icon = linepictures::newlinePicture(!complete && !lesson.isCurrent ? "slock.png" : "splay.png");
    if (!stateIcon_) {
        stateIcon_ = linepictures::createSprite(icon);
        addChild(stateIcon_, 1, kStateIconTag);
    } else if (engine::SpriteFrame* frame = linepictures::pictureFrame(icon)) {
        // Reached only when a frame is found for the new state; without one the icon keeps its
        // former picture. The position is worked out afterwards from whatever size the icon then
        // has.
        stateIcon_->setSpriteFrame(frame);
    }
    const engine::Size iconSize = stateIcon_->getContentSize();
    stateIcon_->setPosition(size.width - iconSize.width * 0.5f - 35.0f, iconSize.height * 0.5f + 75.0f);

    // Built once. maskSize_ is what updateCover scales and centres by, and updateCover does
    // nothing while mask_ is null, so this block has to come before that call.
    if (!mask_) {
        engine::Sprite* stencil = engine::Sprite::create(linepictures::newlinePicture("cover_mask.png"));
        maskSize_ = stencil->getContentSize();
        stencil->setPosition(maskSize_.width * 0.5f, maskSize_.height * 0.5f);
        mask_ = engine::ClippingNode::create(stencil);
        mask_->setInverted(false);
        mask_->setAlphaThreshold(0.0f);
        mask_->setContentSize(maskSize_);
        mask_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        addChild(mask_, 1, kMaskTag);
    }
    // Centred across the panel with the mask's top edge 45 below the panel's. For a panel of 600 x
    // 500 and a mask of 300 x 200 this gives (300, 355).
    const engine::Vec2 maskPosition(size.width * 0.5f, size.height - maskSize_.height * 0.5f - 45.0f);
    mask_->setPosition(maskPosition);
    updateCover();

    engine::Sprite* flag = placeSprite(kFlagTag, 4, "coverFlag.png");
    engine::Sprite* line = placeSprite(kLineTag, 2, "cover_pic_line.png");
    engine::Sprite* coverMask = placeSprite(kCoverMaskTag, 3, "cover_pic_mask.png");
    // All three share the mask's centre and are told apart by z-order: the line (2) lies over the
    // masked cover (1), the cover mask (3) over the line and the flag (4) on top.
    for (engine::Sprite* sprite : {flag, line, coverMask}) {
        sprite->setPosition(maskPosition);
    }
    flag->setVisible(complete);
    coverMask->setVisible(complete);
    line->setVisible(true);
}

// Tries the cheap refusals first: a URL that names no picture, then one without a permitted local
// path. Only a valid local file replaces the default picture. The default is returned at once even
// when a download starts, so the caller has to ask again later to get the real cover.
std::string TaskItem::getCover() const {
    const std::string fallback = linepictures::newlinePicture("cover_defalut.png");
    if (!isPngImgUrl(lesson_.cover)) {
        return fallback;
    }
    const std::string local = LineData::getCoverLocalPath(lesson_.cover);
    if (local.empty()) {
        return fallback;
    }
    if (isImgLicit(local)) {
        return local;
    }
    // A lesson with courseId 0 keeps the default cover and requests nothing.
    if (lesson_.courseId != 0) {
        // Refused when the file is there already (then it is no usable picture) or the URL is no picture.
        LineData::getInstance()->downLoadCover(lesson_.cover, kLessonCoverKey, lesson_.channelId);
    }
    return fallback;
}

// Scales evenly so that no part of the mask stays bare; the overhang is clipped. For a mask of 200
// x 100, a 400 x 300 picture gets max(0.5, 0.33) = 0.5 and a 100 x 300 one gets max(2, 0.33) = 2.
// The remaining case, at least as large with one side equal, such as 200 x 150, needs 1. The first
// test also prevents a division by zero.
float TaskItem::coverScale(const engine::Size& picture, const engine::Size& mask) {
    if (picture.width <= 0.0f || picture.height <= 0.0f) {
        return 1.0f;
    }
    const bool larger = picture.width > mask.width && picture.height > mask.height;
    const bool smaller = picture.width < mask.width || picture.height < mask.height;
    if (larger || smaller) {
        return std::max(mask.width / picture.width, mask.height / picture.height);
    }
    return 1.0f;
}

void TaskItem::updateCover() {
    if (!mask_) {
        return;
    }
    // The old cover goes first, so the mask holds a single child under kCoverTag however often
    // this runs.
    mask_->removeChildByTag(kCoverTag);
    engine::Sprite* cover = engine::Sprite::create(getCover());
    cover->setScale(coverScale(cover->getContentSize(), maskSize_));
    cover->setPosition(maskSize_.width * 0.5f, maskSize_.height * 0.5f);
    mask_->addChild(cover, 0, kCoverTag);
}

// The flag node's own visibility is the only record of this state, so the answer stays false
// during the red-flag animation of a flag that was hidden, until the delayed action shows it.
bool TaskItem::isRedFlag() const {
    const engine::Node* flag = getChildByTag(kFlagTag);
    return flag && flag->isVisible();
}

void TaskItem::redFlagEffectStart() {
    engine::Node* flag = getChildByTag(kFlagTag);
    if (!flag) {
        return;
    }
    // A restart drops the armature of an earlier run, so two never play on top of each other.
    removeChildByTag(kRedFlagTag);
    linepictures::playSound(kRedFlagSound);
    // The cover mask shows from the start of the effect, while the flag itself waits for
    // redFlagEffectEnd.
    if (engine::Node* coverMask = getChildByTag(kCoverMaskTag)) {
        coverMask->setVisible(true);
    }
    TouchArmature* armature = TouchArmature::create("flag_a", 0);
    if (!armature) {
        // Without the animation the flag still goes up and the rewards still follow.
        redFlagEffectEnd(nullptr);
        return;
    }
    armature->setPosition(flag->getPosition());
    addChild(armature, 100, kRedFlagTag);
    armature->playByIndex(0, 0, this, static_cast<engine::SEL_CallFuncO>(&TaskItem::redFlagEffectEnd), nullptr);
}

void TaskItem::redFlagEffectEnd(engine::Ref*) {
    // The same tag serves the child and the action, which are looked up separately. Dropping a
    // pending action first leaves one delayed show, even when the effect ends twice within the
    // delay.
    stopActionByTag(kRedFlagTag);
    engine::Action* show =
        engine::Sequence::create(engine::DelayTime::create(kFlagDelay), engine::CallFunc::create([this]() {
                                     // Runs after the delay, so the armature is not removed from
                                     // inside its own end callback. The flag is looked up again
                                     // and may be absent by then.
                                     if (engine::Node* flag = getChildByTag(kFlagTag)) {
                                         flag->setVisible(true);
                                     }
                                     removeChildByTag(kRedFlagTag);
                                 }));
    show->setTag(kRedFlagTag);
    runAction(show);
    SceneHooks::sendCourseMsg("redFlagOver");
}
