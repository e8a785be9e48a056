#include "course/line/LessonButton.h"

#include "course/LineData.h"
#include "course/line/LinePictures.h"
#include "engine/events/Touch.h"
#include "engine/label/LabelAtlas.h"
#include "engine/sprites/Sprite.h"
#include "session/pelStaticData.h"

LessonButton* LessonButton::create(const LineCourseItem& lesson, const std::string& normal,
                                   const std::string& pressed) {
    auto* button = new LessonButton();
    if (!button->init(presentPicture(normal), presentPicture(pressed), "", TextureResType::LOCAL)) {
        delete button;
        return nullptr;
    }
    button->lesson_ = lesson;
    button->normalPicture_ = normal;
    button->pressedPicture_ = pressed;
    button->autorelease();
    return button;
}

void LessonButton::setPictures(const std::string& normal, const std::string& pressed) {
    if (normal == normalPicture_ && pressed == pressedPicture_) {
        return;
    }
    normalPicture_ = normal;
    pressedPicture_ = pressed;
    loadTextures(presentPicture(normal), presentPicture(pressed));
}

std::string LessonButton::indexText(int index) {
    return (index <= 9 ? "0" : "") + std::to_string(index);
}

void LessonButton::setIndexIcon(int index) {
    const std::string text = indexText(index);
    if (indexLabel_) {
        indexLabel_->setString(text);
        return;
    }
    indexPicture_ = engine::Sprite::create(linepictures::newlinePicture("lesson.png"));
    indexLabel_ = engine::LabelAtlas::create(text, linepictures::newlinePicture("glass_number.png"), 20, 30, '0');
    indexLabel_->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    const engine::Size size = getContentSize();
    const float pictureWidth = indexPicture_->getContentSize().width;
    const float labelWidth = indexLabel_->getContentSize().width;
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
        const ClickCallBack callback = clickCallBack_;
        callback(this);
    }
    isTap_ = true;
}

void LessonButton::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    ScaleButton::onTouchCancelled(touch, event);
    isTap_ = true;
}
