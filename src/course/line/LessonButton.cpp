/*
 * Draws a numbered station and turns touches on it into clicks. Pictures are resolved to cached
 * frames, which are kept so that a reused cell reloads only on a real change. The touch handlers
 * share isTap_: a touch begins as a tap, a long enough move revokes that, and the end of the touch
 * runs the callback if it still holds.
 */
#include "course/line/LessonButton.h"

#include "course/LineData.h"
#include "course/line/LinePictures.h"
#include "engine/events/Touch.h"
#include "engine/label/LabelAtlas.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "session/pelStaticData.h"

#include <cstdio>

LessonButton* LessonButton::create(const LineCourseItem& lesson, const std::string& normal,
                                   const std::string& pressed) {
    auto* button = new LessonButton();
    // Frames of the line's sheet where it has them: every station then draws with one texture.
    if (!button->init(linepictures::framePicture(normal), linepictures::framePicture(pressed), "",
                      TextureResType::PLIST)) {
        delete button;
        return nullptr;
    }
    button->lesson_ = lesson;
    // Recorded from the start so that the first setPictures call has something to compare with.
    button->normalFrame_ = linepictures::pictureFrame(normal);
    button->pressedFrame_ = linepictures::pictureFrame(pressed);
    button->autorelease();
    return button;
}

void LessonButton::setPictures(const std::string& normal, const std::string& pressed) {
    // Found by name in the frame cache and compared as frames, so a reused cell allocates nothing, whether its
    // glass changes or not.
    engine::SpriteFrame* normalFrame = linepictures::pictureFrame(normal);
    engine::SpriteFrame* pressedFrame = linepictures::pictureFrame(pressed);
    if (normalFrame == normalFrame_.get() && pressedFrame == pressedFrame_.get()) {
        return;
    }
    // Holding references keeps the pointer comparison valid: a released frame's address could be
    // reused by a different one.
    normalFrame_ = normalFrame;
    pressedFrame_ = pressedFrame;
    static const std::string none;
    // A picture without a frame is passed as an empty name.
    loadTextures(normalFrame ? normal : none, pressedFrame ? pressed : none, none, TextureResType::PLIST);
}

std::string LessonButton::indexText(int index) {
    IndexText text;
    return std::string(formatIndex(index, text));
}

const char* LessonButton::formatIndex(int index, IndexText& text) {
    // 7 gives "07" and 12 gives "12". The longest result, "0-2147483648", takes 13 bytes with its
    // terminator and fits the 16 of IndexText.
    std::snprintf(text.data(), text.size(), index <= 9 ? "0%d" : "%d", index);
    return text.data();
}

void LessonButton::setIndexIcon(int index) {
    // Cells refresh as they scroll in: the number is written into a buffer of the button's own, and the label
    // keeps its text only when it changes.
    const char* text = formatIndex(index, indexText_);
    if (indexLabel_) {
        if (indexLabel_->getString() != text) {
            indexLabel_->setString(text);
        }
        return;
    }
    indexPicture_ = linepictures::createSprite(linepictures::newlinePicture("lesson.png"));
    indexLabel_ = engine::LabelAtlas::create(
        text, linepictures::pictureFrame(linepictures::newlinePicture("glass_number.png")), 20, 30, '0');
    indexLabel_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const engine::Size size = getContentSize();
    const float pictureWidth = indexPicture_->getContentSize().width;
    const float labelWidth = indexLabel_->getContentSize().width;
    // Centres picture and digits as one group. In a 200-point button, a 60-point picture and a
    // 40-point label start at 50, with centres at 80 and 130. This runs once; later numbers keep
    // these positions.
    const float left = (size.width - pictureWidth - labelWidth) * 0.5f;
    const float y = size.height * 0.5f - kIndexDrop;
    indexPicture_->setPosition(left + pictureWidth * 0.5f, y);
    indexLabel_->setPosition(left + pictureWidth + labelWidth * 0.5f, y);
    addChild(indexPicture_, 1, kIndexPictureTag);
    addChild(indexLabel_, 1, kIndexLabelTag);
}

LineCourseItem LessonButton::getCurLineCourseInfo() const {
    const int32_t channelId = pelStaticData::shareData()->getCurChannelInfo().channelId;
    const LineChannelItem line = LineData::getInstance()->getChannelCourse(channelId);
    for (const LineCourseItem& item : line.courses) {
        if (item.courseId == lesson_.courseId) {
            LineCourseItem fresh = item;
            // Set on a copy, so neither the model's record nor lesson_ changes.
            fresh.isCurrent = lesson_.isCurrent;
            return fresh;
        }
    }
    return lesson_;
}

bool LessonButton::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    isTap_ = true;
    return ScaleButton::onTouchBegan(touch, event);
}

void LessonButton::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // Measured from the start of the touch, not from the last move: from (100, 100) to (112, 116)
    // is exactly 20 and ends the tap.
    if (touch->getLocation().distance(touch->getStartLocation()) >= kTapDistance) {
        isTap_ = false;
    }
    ScaleButton::onTouchMoved(touch, event);
}

void LessonButton::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // The callback may move the task panel or rebuild the cell holding this button.
    engine::RefPtr<LessonButton> hold(this);
    ScaleButton::onTouchEnded(touch, event);
    if (isTap_ && clickCallBack_) {
        // Called through a copy, since the callback may replace clickCallBack_ while it is
        // running.
        const ClickCallBack callback = clickCallBack_;
        callback(this);
    }
    isTap_ = true;
}

// A cancelled touch runs no callback; the flag just returns to its resting value.
void LessonButton::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    ScaleButton::onTouchCancelled(touch, event);
    isTap_ = true;
}
