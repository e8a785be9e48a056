#pragma once

#include "course/LineCourseItem.h"
#include "engine/ui/Button.h"

#include <string>

namespace engine {
class ClippingNode;
class Label;
class Sprite;
} // namespace engine

/// The content of the task panel: a button (the panel picture) showing one lesson's two names, whether it can be
/// played, its cover inside a mask and, once the lesson is complete, the completion flag.
///
/// Children by tag: kNameZhTag and kNameTag the names, kStateIconTag the play-state icon ("splay.png" for the
/// current or a complete lesson, else "slock.png"), kMaskTag the clipping node of "cover_mask.png" holding the cover
/// (kCoverTag), kFlagTag "coverFlag.png", kLineTag "cover_pic_line.png", kCoverMaskTag "cover_pic_mask.png" and,
/// while it plays, the red-flag armature (kRedFlagTag). Pictures are channel resources of "vora/img/newline/"; a
/// missing one lays out with size 0.
///
/// The cover is the picture the lesson's cover URL names, kept in the host's download folder under the URL's last
/// path component (LineData::getCoverLocalPath refuses names that would leave it); while it is missing it is
/// downloaded and "cover_defalut.png" shows. Engine thread only.
class TaskItem : public engine::Button {
public:
    static constexpr int kNameZhTag = 1;
    static constexpr int kNameTag = 2;
    static constexpr int kStateIconTag = 3;
    static constexpr int kFlagTag = 5;
    static constexpr int kLineTag = 6;
    static constexpr int kCoverMaskTag = 7;
    static constexpr int kCoverTag = 10;
    static constexpr int kMaskTag = 20;
    static constexpr int kRedFlagTag = 100;
    static constexpr float kFontSize = 40.0f;
    static constexpr const char* kRedFlagSound = "vora/sounds/redflag.mp3";
    /// Seconds from the end of the red-flag animation to the flag showing.
    static constexpr float kFlagDelay = 0.3f;

    /// Autoreleased; null when the button cannot be initialised. `normal` and `pressed` are names of the channel
    /// folder.
    static TaskItem* create(const LineCourseItem& lesson, const std::string& normal, const std::string& pressed);

    /// Shows `lesson`: names, play-state icon, cover and flags. A lesson that looks as the one shown (looksAlike)
    /// changes nothing on screen.
    void updateItem(const LineCourseItem& lesson);
    /// Whether the item shows `a` and `b` alike: the same lesson, names, cover, current flag and completion.
    static bool looksAlike(const LineCourseItem& a, const LineCourseItem& b);
    const LineCourseItem& getLesson() const { return lesson_; }
    /// The picture to show as the cover (see the class note); may start the cover's download.
    std::string getCover() const;
    /// Replaces the cover inside the mask by getCover(), scaled so that it covers the mask.
    void updateCover();
    /// The cover's scale for a picture of `picture` size in a mask of `mask` size: the larger of the two ratios when
    /// the picture is larger in both directions or smaller in either, otherwise 1 (also for an empty picture).
    static float coverScale(const engine::Size& picture, const engine::Size& mask);
    /// The completion flag shows.
    bool isRedFlag() const;
    /// Plays the red-flag armature over the flag's place and its sound; its end (or at once, when the armature
    /// cannot be made) leads to redFlagEffectEnd. Nothing happens without the flag picture node.
    void redFlagEffectStart();
    /// Tells the course scene "redFlagOver" at once; 0.3 seconds later shows the flag and drops the armature.
    void redFlagEffectEnd(engine::Ref* sender);

protected:
    TaskItem() = default;

    engine::Sprite* placeSprite(int tag, int zOrder, const std::string& name);

    LineCourseItem lesson_;
    engine::Label* nameZh_ = nullptr;      ///< child once made
    engine::Label* name_ = nullptr;        ///< child once made
    engine::Sprite* stateIcon_ = nullptr;  ///< child once made
    engine::ClippingNode* mask_ = nullptr; ///< child once made
    engine::Size maskSize_;
};
