/*
 * Keeps one shared panel and moves it between the lesson buttons of the course line.
 * updateDataAndPos decides whether to move, refresh, hide or leave it, and updateByData fills it
 * through the TaskItem inside. The parent and button_ together say where the panel sits; detach
 * clears both, after which the next show takes the full path again. A tap travels from the item
 * through itemClick to the callback stored at the last move.
 */
#include "course/tasks/TaskPanel.h"

#include "course/line/LinePictures.h"
#include "course/tasks/TaskItem.h"
#include "effects/OverShootAction.h"
#include "engine/base/Log.h"
#include "engine/sprites/Sprite.h"

engine::RefPtr<TaskPanel> TaskPanel::instance_;

namespace {

constexpr const char* kPanelPicture = "task_panel.png";

} // namespace

TaskPanel* TaskPanel::getIntance() {
    if (!instance_) {
        auto* panel = new TaskPanel();
        panel->init();
        instance_ = panel;
        panel->release(); // the singleton holds the only reference
    }
    return instance_.get();
}

TaskPanel* TaskPanel::current() {
    return instance_.get();
}

// Empties instance_ before detaching, so current() already answers null while the panel is taken
// down. The local reference keeps the panel alive until the function ends.
void TaskPanel::destoryTaskPanel() {
    if (!instance_) {
        return;
    }
    engine::RefPtr<TaskPanel> panel = std::move(instance_);
    instance_ = nullptr;
    panel->stopAllActions();
    panel->detach();
}

bool TaskPanel::init() {
    if (!Node::init()) {
        return false;
    }
    setVisible(false);
    return true;
}

// The panel can lose its parent without detach being called, for instance when its cell drops its
// children. button_ is then still set, and the parent test makes the panel count as detached.
engine::Node* TaskPanel::getButton() const {
    return getParent() ? button_.get() : nullptr;
}

TaskItem* TaskPanel::getItem() const {
    engine::Node* picture = getChildByTag(kPictureTag);
    return picture ? static_cast<TaskItem*>(picture->getChildByTag(kItemTag)) : nullptr;
}

// Removes without cleanup, so running actions are not stopped here; callers that want them ended
// call stopAllActions themselves. Removal may release the last reference, which is why
// updateDataAndPos and destoryTaskPanel hold one.
void TaskPanel::detach() {
    button_ = nullptr;
    if (getParent()) {
        removeFromParentAndCleanup(false);
    }
}

void TaskPanel::updateDataAndPos(const LineCourseItem& lesson, engine::Node* button, const engine::Vec2& point,
                                 bool fromCell, bool /*showDefault*/, const StartCallBack& onStart) {
    if (!button || !button->getParent()) {
        return;
    }
    const bool onThisButton = getButton() == button && getParent() == button->getParent();
    if (fromCell) {
        if (!onThisButton) {
            return;
        }
        // Hiding leaves the panel attached and lesson_ unchanged, so a later refresh of this cell
        // with the old lesson shows it again. The refresh path also keeps the position and the
        // start callback of the last move.
        if (lesson_.courseId != lesson.courseId) {
            // The cell now shows another lesson: the panel would speak of a lesson that is not there.
            setVisible(false);
            return;
        }
        updateByData(lesson);
        setVisible(true);
        // The pulse scales around the scale it finds: caught mid-pulse it would grow or shrink the panel a little
        // with every refresh of the cell. It starts from the resting scale, as a first show does.
        stopAllActions();
        setScale(1.0f);
        OverShootAction::scaleActions(this, true);
        return;
    }
    if (onThisButton) {
        return;
    }
    engine::RefPtr<TaskPanel> hold(this);
    detach();
    button_ = button;
    button->getParent()->addChild(this, kPanelZOrder, kPanelTag);
    startCallBack_ = onStart;
    updateByData(lesson);
    // `point` is in the space of the button's parent, which has just become the panel's parent
    // too. At scale 1 a point at y = 300 puts the panel's bottom edge at 240.
    setPosition(point.x, point.y - getScale() * kDrop);
    setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    setVisible(true);
    stopAllActions();
    setScale(1.0f);
    OverShootAction::scaleActions(this, true);
}

void TaskPanel::updateByData(const LineCourseItem& lesson) {
    lesson_ = lesson;
    engine::Node* picture = getChildByTag(kPictureTag);
    if (!picture) {
        picture = linepictures::createSprite(linepictures::newlinePicture(kPanelPicture));
        const engine::Size size = picture->getContentSize();
        picture->setPosition(size.width * 0.5f, size.height * 0.5f);
        addChild(picture, 0, kPictureTag);
        setContentSize(size);
    }
    // The item lives inside the picture, so getItem can find it only once the picture exists. If
    // creating the item fails, the picture stays and the next call tries again.
    if (TaskItem* item = getItem()) {
        item->updateItem(lesson);
        return;
    }
    TaskItem* item = TaskItem::create(lesson, kPanelPicture, kPanelPicture);
    if (!item) {
        engine::logWarning("[course] the task panel's item could not be built for lesson %d", lesson.courseId);
        return;
    }
    const engine::Size size = picture->getContentSize();
    item->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    item->setPosition(size.width * 0.5f, size.height * 0.5f);
    item->addClickEventListener([this](engine::Ref*) { itemClick(); });
    picture->addChild(item, 0, kItemTag);
}

bool TaskPanel::isRedFlag() const {
    const TaskItem* item = getItem();
    return item && item->isRedFlag();
}

void TaskPanel::redFlagEffectStart() {
    if (TaskItem* item = getItem()) {
        item->redFlagEffectStart();
    }
}

void TaskPanel::updateCover() {
    if (TaskItem* item = getItem()) {
        item->updateCover();
    }
}

void TaskPanel::hide() {
    stopAllActions();
    setVisible(false);
    detach();
}

void TaskPanel::itemClick() {
    if (startCallBack_) {
        // Works on copies, because the callback may destroy this panel or give it another lesson
        // while it still uses the one it was handed.
        const StartCallBack callback = startCallBack_;
        const LineCourseItem lesson = lesson_;
        callback(lesson, 0);
    }
}
