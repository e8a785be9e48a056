#pragma once

#include "course/LineCourseItem.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <functional>

class TaskItem;

/// The task panel that pops up above a lesson of the course line: the panel picture "task_panel.png" (tag
/// kPictureTag) and in it the TaskItem (tag kItemTag) of the lesson; a tap on the item hands the lesson to the start
/// callback.
///
/// A process-wide singleton, built hidden on first use and retained by the singleton; while shown it is a child of
/// the cell that holds its lesson button (tag kPanelTag, z-order kPanelZOrder), placed in that cell's space above the
/// button. destoryTaskPanel removes it and lets it go; the course line view calls it when it leaves the scene.
/// Engine thread only.
class TaskPanel : public engine::Node {
public:
    static constexpr int kPictureTag = 1;
    static constexpr int kItemTag = 100;
    static constexpr int kPanelTag = 666;
    static constexpr int kPanelZOrder = 100;
    /// Points (times the panel's scale) between the point above the button and the panel's bottom.
    static constexpr float kDrop = 60.0f;

    using StartCallBack = std::function<void(const LineCourseItem& lesson, int n)>;

    static TaskPanel* getIntance();
    /// The panel held now, or null; builds nothing.
    static TaskPanel* current();
    static void destoryTaskPanel();

    /// Shows the panel for `lesson` on `button` at `point` (the point above the button, in the button's parent's
    /// space). With `fromCell` (a cell was refreshed) only a panel already on this button changes: it is refreshed
    /// and popped again when it shows the same lesson, hidden otherwise. Without it, a panel already on this
    /// button stays as it is; otherwise it moves here and pops. Nothing happens without a button or a parent.
    void updateDataAndPos(const LineCourseItem& lesson, engine::Node* button, const engine::Vec2& point, bool fromCell,
                          bool showDefault, const StartCallBack& onStart);
    /// Fills the panel with `lesson`, building the picture and the item on first use.
    void updateByData(const LineCourseItem& lesson);
    const LineCourseItem& getLesson() const { return lesson_; }
    /// The button the panel sits on, or null when it is detached.
    engine::Node* getButton() const;
    TaskItem* getItem() const;
    bool isRedFlag() const;
    void redFlagEffectStart();
    void updateCover();
    /// Hides the panel and takes it off its button, so the next show on any button pops it there.
    void hide();
    /// The start callback with the lesson and 0.
    void itemClick();

protected:
    TaskPanel() = default;
    bool init() override;

    void detach();

    LineCourseItem lesson_;
    StartCallBack startCallBack_;
    engine::RefPtr<engine::Node> button_;

    static engine::RefPtr<TaskPanel> instance_;
};
