#pragma once

#include "course/LineCourseItem.h"
#include "course/widgets/ScaleButton.h"
#include "engine/base/RefPtr.h"
#include "engine/sprites/SpriteFrame.h"

#include <array>
#include <functional>
#include <string>

namespace engine {
class LabelAtlas;
class Sprite;
} // namespace engine

/// One glass station of the course line: a ScaleButton holding its lesson, with the lesson's number under the glass
/// ("lesson.png" and a digits label, tag kIndexLabelTag).
///
/// A touch is a tap until the finger has moved kTapDistance points or more from where it began, even if it comes
/// back; the click callback runs when a tap ends, so a drag of the line across the station opens nothing. The button
/// does not use the engine button's own click listener. Engine thread only.
class LessonButton : public ScaleButton {
public:
    static constexpr float kTapDistance = 20.0f;
    static constexpr int kIndexPictureTag = 30;
    static constexpr int kIndexLabelTag = 31;
    /// Points below the button's middle at which the number sits.
    static constexpr float kIndexDrop = 110.0f;

    using ClickCallBack = std::function<void(LessonButton*)>;

    /// Autoreleased; pictures are package paths, shown as frames of the line's sheet or as their files (a missing one
    /// leaves that state empty). Null when the button cannot be initialised.
    static LessonButton* create(const LineCourseItem& lesson, const std::string& normal, const std::string& pressed);

    void setData(const LineCourseItem& lesson) { lesson_ = lesson; }
    /// Shows other pictures (a reused cell); the same pictures again change nothing.
    void setPictures(const std::string& normal, const std::string& pressed);
    const LineCourseItem& getData() const { return lesson_; }
    /// The number shown: `index` in decimal, two digits at least ("01" for 1).
    void setIndexIcon(int index);
    /// The text setIndexIcon shows for `index`.
    static std::string indexText(int index);
    /// Room for the decimal text of any int.
    using IndexText = std::array<char, 16>;
    /// Writes indexText(index) into `text` without allocating; returns text.data().
    static const char* formatIndex(int index, IndexText& text);
    /// Replaces the callback (empty: none).
    void setClickCallBack(const ClickCallBack& callback) { clickCallBack_ = callback; }
    /// The model's record of this lesson (the same courseId on the current channel's line) with this button's own
    /// current flag; the button's copy when the model has none.
    LineCourseItem getCurLineCourseInfo() const;
    bool isTap() const { return isTap_; }

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

protected:
    LessonButton() = default;

    LineCourseItem lesson_;
    ClickCallBack clickCallBack_;
    bool isTap_ = true;
    engine::RefPtr<engine::SpriteFrame> normalFrame_; ///< shown, to tell a change of pictures
    engine::RefPtr<engine::SpriteFrame> pressedFrame_;
    engine::Sprite* indexPicture_ = nullptr;   ///< child once made
    engine::LabelAtlas* indexLabel_ = nullptr; ///< child once made
    IndexText indexText_{};
};
