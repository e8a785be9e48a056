/*
 * Fills a horizontal table with one station per course item and carries a tap through to the start
 * of a lesson. New data enters through reloadData, recount derives the counts and glass pictures
 * from it, and updateNewCell writes both into recycled cells, so recount has to run before cells
 * are filled. A tap goes from LessonNodeClick to the task panel, whose callback leads through
 * startTask to startLessonEnd. The lessonStarting flag in LineData blocks a second start until a
 * delayed action or clearClickInfo resets it.
 */
#include "course/line/SigleLineLayer.h"

#include "app/SceneHooks.h"
#include "characters/TouchArmature.h"
#include "course/LineData.h"
#include "course/line/LessonButton.h"
#include "course/line/LineDialogs.h"
#include "course/line/LinePictures.h"
#include "course/tasks/TaskPanel.h"
#include "course/voraScene.h"
#include "course/voraSceneDialogs.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/Sequence.h"
#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"

#include <algorithm>

namespace {

constexpr const char* kLessonClickFolderDone = "vora/audio/zov040/";

int32_t curChannelId() {
    return pelStaticData::shareData()->getCurChannelInfo().channelId;
}

/// The mascot of the course line screen says `folder`, interrupting what it says.
void mascotSays(const std::string& folder) {
    if (voraScene* scene = voraScene::getInstance()) {
        scene->pelSpeak(folder, true, nullptr, true);
    }
}

LessonButton* buttonOf(engine::Node* cell) {
    // Null for a null cell, for a cell not filled yet and for a child of another type, so callers
    // need only one test.
    return cell ? dynamic_cast<LessonButton*>(cell->getChildByTag(SigleLineLayer::kButtonTag)) : nullptr;
}

} // namespace

SigleLineLayer* SigleLineLayer::create(const LineChannelItem& line) {
    auto* layer = new SigleLineLayer(line);
    // The layer is not in the autorelease pool yet, so a failed one is deleted by hand; the
    // destructor copes with a table that was never made.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SigleLineLayer::SigleLineLayer(const LineChannelItem& line)
    : lessons(line), cellSize(kCellWidth, engine::Director::getInstance()->getWinSize().height) {}

SigleLineLayer::~SigleLineLayer() {
    // The table is reference counted and can outlive this layer if something else holds it, so it
    // is told to forget the layer as data source and delegate.
    if (tableView) {
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
    if (star_ && !star_->getParent()) {
        star_->cleanup(); // kept off the scene for the next current cell; nothing will show it again
    }
}

bool SigleLineLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    // Done before the table builds its first cells. The result is ignored because pictureFrame
    // falls back to single files.
    linepictures::loadLineSheet();
    createTableView();
    scheduleUpdate();
    return true;
}

void SigleLineLayer::createTableView() {
    // Can be called again: reloadData does so whenever there is no table, so a line that grows
    // from one item to two gets its table at that point.
    if (tableView || lessons.courses.size() < 2) {
        return;
    }
    recount();
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    // Without a data source until it scrolls sideways, so no cell is built for the default direction.
    tableView = engine::TableView::create(nullptr, engine::Size(win.width, cellSize.height));
    tableView->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    tableView->setPosition(0.0f, (win.height - cellSize.height) * 0.5f);
    addChild(tableView.get(), kTableZOrder);
    // reloadData overwrites lessons, so it is given a copy and not the member itself. tableView is
    // already set here, which keeps reloadData from calling back into this method, and the
    // negative duration makes it jump to the current lesson without animation.
    const LineChannelItem copy = lessons;
    reloadData(copy, true, true, -1.0f);
    showTaskDefault(0.0f);
}

// --- data ------------------------------------------------------------------------------------------------------

void SigleLineLayer::recount() {
    lessonCount = 0;
    // Starts as true, so a line without lesson items counts as complete. A head, a finished lesson
    // and an unfinished lesson give lessonCount 2 and allComplete false.
    allComplete = true;
    for (const LineCourseItem& item : lessons.courses) {
        if (item.kind == LineCourseItem::kKindLesson) {
            ++lessonCount;
            allComplete = allComplete && item.tasks.isTaskComplete();
        }
    }
    hasHead = !lessons.courses.empty() && lessons.courses.front().kind == LineCourseItem::kKindHead;
    // These paths depend on the current channel, so after a channel change the stations keep the
    // old glass until the next recount.
    glassCur_ = linepictures::newlinePicture("glass_cur.png");
    glassPre_ = linepictures::newlinePicture("glass_pre.png");
    glassLock_ = linepictures::newlinePicture("glass_lock.png");
}

bool SigleLineLayer::reloadData(const LineChannelItem& line, bool reloadCells, bool fullReload, float scrollDuration) {
    ENGINE_ASSERT_ENGINE_THREAD();
    lessons = line;
    // The current lesson may sit at another index in the new line, so the cached one is dropped
    // before anything below asks for it.
    curIndexCache = -1;
    if (!tableView) {
        createTableView();
    }
    recount();
    if (tableView) {
        // Cells in use get their new item even when reloadCells is false; their glass and star
        // change only in updateNewCell. The index test covers a line that has become shorter than
        // the cells still in use.
        for (const engine::RefPtr<engine::TableViewCell>& cell : tableView->getUsedCells()) {
            const ssize_t idx = cell->getIdx();
            LessonButton* button = buttonOf(cell.get());
            if (button && idx >= 0 && static_cast<size_t>(idx) < lessons.courses.size()) {
                button->setData(lessons.courses[static_cast<size_t>(idx)]);
            }
        }
    }
    if (!reloadCells) {
        return false;
    }
    if (tableView) {
        if (fullReload) {
            tableView->reloadData();
        } else {
            // The loop runs over its own list, which also holds references to the cells, so it
            // does not depend on the table's list while cells are being changed. This branch does
            // not make the table count its cells again; a line of another length needs fullReload.
            const std::vector<engine::RefPtr<engine::TableViewCell>> cells = tableView->getUsedCells();
            for (const engine::RefPtr<engine::TableViewCell>& cell : cells) {
                updateNewCell(cell.get(), static_cast<int>(cell->getIdx()));
            }
        }
    }
    return showScrollToIdx(getCurCourseIndex(), scrollDuration, false);
}

int SigleLineLayer::getCurCourseIndex() {
    // A negative value means not looked up yet. Index 0 is also the answer when no item is
    // current, so a caller that needs to tell the two apart must check isCurrent, as
    // isTodayCanLearn does.
    if (curIndexCache < 0) {
        curIndexCache = 0;
        for (size_t i = 0; i < lessons.courses.size(); ++i) {
            if (lessons.courses[i].isCurrent) {
                curIndexCache = static_cast<int>(i);
                break;
            }
        }
    }
    return curIndexCache;
}

LessonButton* SigleLineLayer::getCurCourseButton() {
    return tableView ? buttonOf(tableView->cellAtIndex(getCurCourseIndex())) : nullptr;
}

const LineCourseItem& SigleLineLayer::getCourseItemByNode(LessonButton* button) const {
    // Static, because the method returns a reference that must stay valid after the call.
    static const LineCourseItem none;
    if (!button) {
        return none;
    }
    // The button's own data comes first. A courseId of 0 counts as no data, and then the cell's
    // tag, set by updateNewCell, serves as the index: tag 3 gives lessons.courses[3]. A negative
    // tag or one past the end gives the default item.
    if (button->getData().courseId != 0) {
        return button->getData();
    }
    const engine::Node* cell = button->getParent();
    if (cell && cell->getTag() >= 0 && static_cast<size_t>(cell->getTag()) < lessons.courses.size()) {
        return lessons.courses[static_cast<size_t>(cell->getTag())];
    }
    return none;
}

engine::Vec2 SigleLineLayer::getBtnPosInLayer(const engine::Node* button) {
    const engine::Vec2 position = button->getPosition();
    // The content height is unscaled, so the scale is applied here: a button 300 high at scale 2/3
    // adds 100 to y.
    return engine::Vec2(position.x, position.y + button->getContentSize().height * button->getScaleY() * 0.5f);
}

std::string SigleLineLayer::getGlassCover(const LineCourseItem& item) {
    // updateNewCell follows the same rule with the pictures resolved at the last recount.
    // Promotion pictures paired with lesson numbers are not offered: no course document numbers its lessons.
    const bool complete = item.tasks.isTaskComplete();
    if (complete) {
        return linepictures::newlinePicture("glass_pre.png");
    }
    return linepictures::newlinePicture(item.isCurrent ? "glass_cur.png" : "glass_lock.png");
}

// --- scrolling -------------------------------------------------------------------------------------------------

bool SigleLineLayer::showScrollToIdx(int index, float duration, bool force) {
    if (!tableView || lessons.courses.empty()) {
        return false;
    }
    // std::clamp needs a high bound not below the low one, which the return for an empty line
    // above ensures.
    index = std::clamp(index, 0, static_cast<int>(lessons.courses.size()) - 1);
    // A scroll still in motion would go on moving the content away from the offset set below.
    tableView->stopScrolling();
    const float width = engine::Director::getInstance()->getWinSize().width;
    const float right = cellSize.width * static_cast<float>(index + 1);
    if (right <= width && !force) {
        return false;
    }
    const float middle = Utils::GetInstance()->getIsIpad() ? 0.55f : 0.5f;
    // The content moves left until the cell's centre lies at the chosen share of the width. With a
    // window 1000 wide and cells of 230, index 9 has its right edge at 2300, so x is 500 - 2300 +
    // 115 = -1685 and the centre at 2185 lands on 500; on an iPad it lands on 550. Index 2 ends at
    // 690, inside the first screen, so a forced scroll goes to offset 0.
    const float x = right <= width ? 0.0f : width * middle - right + cellSize.width * 0.5f;
    if (duration > 0.0f) {
        tableView->setContentOffsetInDuration(engine::Vec2(x, 0.0f), duration);
        return true;
    }
    tableView->setContentOffset(engine::Vec2(x, 0.0f));
    return false;
}

// --- cells -----------------------------------------------------------------------------------------------------

ssize_t SigleLineLayer::numberOfCellsInTableView(engine::TableView*) {
    return static_cast<ssize_t>(lessons.courses.size());
}

engine::TableViewCell* SigleLineLayer::tableCellAtIndex(engine::TableView* table, ssize_t idx) {
    // A recycled cell still carries the button, projection and possibly the star of its earlier
    // index; updateNewCell brings all of them in line with the new one.
    engine::TableViewCell* cell = table->dequeueCell();
    if (!cell) {
        cell = engine::TableViewCell::create();
    }
    updateNewCell(cell, static_cast<int>(idx));
    return cell;
}

void SigleLineLayer::updateNewCell(engine::TableViewCell* cell, int index) {
    if (!cell || index < 0 || static_cast<size_t>(index) >= lessons.courses.size()) {
        return;
    }
    const LineCourseItem& item = lessons.courses[static_cast<size_t>(index)];
    const bool complete = item.tasks.isTaskComplete();
    // Completion is tested before being current, so a finished current lesson shows the same glass
    // as the other finished ones.
    const std::string& picture = complete ? glassPre_ : item.isCurrent ? glassCur_ : glassLock_;
    LessonButton* button = buttonOf(cell);
    engine::Node* projection = cell->getChildByTag(kProjectionTag);
    // The children are built once per cell and afterwards only get new pictures and data. If the
    // button cannot be built, the cell stays without one, and the next refresh of that cell tries
    // again.
    if (!button) {
        button = LessonButton::create(item, picture, picture);
        if (!button) {
            engine::logWarning("[course] the station of lesson %d could not be built", item.courseId);
            return;
        }
        button->setScaleRat(kPressRatio, kButtonScale);
        button->setScale(kButtonScale);
        button->setPosition(cellSize.width * 0.5f, cellSize.height * 0.25f);
        // Touches pass on to the table beneath, so a drag that begins on a station can still
        // scroll the line.
        button->setSwallowTouches(false);
        button->setClickCallBack([this](LessonButton* tapped) { LessonNodeClick(tapped); });
        cell->addChild(button, 0, kButtonTag);

        projection = linepictures::createSprite(linepictures::newlinePicture("glass_projection.png"));
        projection->setScale(kButtonScale);
        const float buttonHalf = button->getContentSize().height * 0.5f;
        const float projectionHalf = projection->getContentSize().height * 0.5f;
        // Both heights are unscaled, so the half heights and the gap of 6 are added first and then
        // scaled together. A button 180 high over a projection 60 high gives (90 + 6 + 30) * 2/3,
        // placing the projection's position 84 below the button's.
        projection->setPosition(button->getPositionX(),
                                button->getPositionY() - (buttonHalf + 6.0f + projectionHalf) * kButtonScale);
        cell->addChild(projection, 0, kProjectionTag);
    } else {
        button->setPictures(picture, picture);
        button->setData(item);
    }
    // The head's button is hidden and not removed, because the same cell may later be reused for a
    // lesson. Visibility is therefore set on every pass, in both directions.
    const bool station = item.kind != LineCourseItem::kKindHead;
    button->setVisible(station);
    if (projection) {
        projection->setVisible(station);
    }
    button->setIndexIcon(index);

    if (item.isCurrent) {
        curOffscreen = false;
        if (!cell->getChildByTag(kStarTag)) {
            placeStar(cell, button->getPosition());
        }
    } else {
        // The flag is worked out only while cells are filled; update merely passes the stored
        // value on in each frame.
        curOffscreen = tableView && tableView->cellAtIndex(getCurCourseIndex()) == nullptr;
        if (engine::Node* star = cell->getChildByTag(kStarTag)) {
            // Kept, not cleaned up: the next cell of the current lesson shows it again, still looping.
            star->removeFromParentAndCleanup(star != star_.get());
        }
    }
    updateTaskPanel(button, true, false);
    cell->setTag(index);
}

void SigleLineLayer::placeStar(engine::Node* cell, const engine::Vec2& position) {
    // One star for the line, moved from cell to cell: the current lesson scrolling in builds nothing.
    if (!star_) {
        TouchArmature* star = TouchArmature::create("star", 0);
        if (!star) {
            return;
        }
        star->playByIndex(0, 1);
        star_ = star;
    }
    // A node can have only one parent, so the star leaves its old cell before it joins the new
    // one. Passing false keeps its running animation alive across the move.
    if (star_->getParent()) {
        star_->removeFromParentAndCleanup(false);
    }
    star_->setPosition(position);
    cell->addChild(star_.get(), 10, kStarTag);
}

// --- task panel and taps ---------------------------------------------------------------------------------------

void SigleLineLayer::updateTaskPanel(LessonButton* button, bool fromCell, bool showDefault) {
    if (!button) {
        return;
    }
    if (fromCell && (!TaskPanel::current() || TaskPanel::current()->getButton() != button)) {
        return; // a refresh only concerns the panel on this button
    }
    // The callback captures this layer without holding a reference, which is why onExit destroys
    // the panel when the layer leaves the scene.
    TaskPanel::getIntance()->updateDataAndPos(getCourseItemByNode(button), button, getBtnPosInLayer(button), fromCell,
                                              showDefault,
                                              [this](const LineCourseItem& lesson, int n) { startTask(lesson, n); });
}

void SigleLineLayer::showTaskDefault(float delay) {
    // The current button is looked up when the delay ends, not now, so a reload or scroll in
    // between is taken into account. If its cell is out of sight by then, updateTaskPanel gets
    // null and does nothing. A delay of 0 still waits 0.3 seconds, and clearClickInfo cancels the
    // wait.
    runAction(engine::Sequence::create(engine::DelayTime::create(delay + 0.3f), engine::CallFunc::create([this]() {
                                           updateTaskPanel(getCurCourseButton(), false, true);
                                       })));
}

void SigleLineLayer::LessonNodeClick(LessonButton* button) {
    if (!button || !button->isVisible()) {
        return;
    }
    // Holds a reference, so the button returned by getLastTappedButton stays valid even after the
    // table lets go of its cell.
    lastTappedButton = button;
    linepictures::playSound(linepictures::kClickSound);
    updateTaskPanel(button, false, true);
    const LineCourseItem lesson = getCourseItemByNode(button);
    // For the current lesson the tap ends with its panel. For another lesson the mascot speaks as
    // well: from the fixed folder when it is finished, otherwise from zov036 or zov037, picked at
    // random.
    if (lesson.isCurrent) {
        return;
    }
    mascotSays(lesson.tasks.isTaskComplete() ? kLessonClickFolderDone : linepictures::mascotFolder(36, 37));
}

void SigleLineLayer::startTask(const LineCourseItem& lesson, int) {
    LineData* data = LineData::getInstance();
    // The flag lives in the LineData singleton and not in this layer, so it must be reset
    // explicitly; a new layer does not start with a cleared one.
    if (data->lessonStarting) {
        return;
    }
    engine::logInfo("[course] startcourse 1");
    // An item without a lessonId cannot be started: the mascot speaks, and the notice is added
    // only when there is no knowledge content either.
    if (lesson.lessonId == 0) {
        engine::logInfo("[course] startcourse 0");
        mascotSays(linepictures::mascotFolder(41, 42));
        if (lesson.knowledge.empty()) {
            linedialogs::showNotice(kNoContentText);
        }
        return;
    }
    engine::logInfo("[course] startcourse 2");
    const bool complete = lesson.tasks.isTaskComplete();
    // Comes down to current or complete: a finished lesson can be taken again, an unfinished one
    // starts only when it is the current one, and the others only get the mascot's answer below.
    if ((lesson.isCurrent && !complete) || complete) {
        engine::logInfo("[course] startcourse 3");
        // Scrolling is turned off and the flag raised before any start message goes out, so a
        // further startTask call made during startLessonEnd returns at once.
        setTableTouch(false);
        data->lessonStarting = true;
        startLessonEnd(lesson);
        return;
    }
    engine::logInfo("[course] startcourse 4");
    mascotSays(linepictures::mascotFolder(36, 37));
}

void SigleLineLayer::startLessonEnd(const LineCourseItem& lesson) {
    SceneHooks::sendCourseMsg("clearSpeak");
    LineData* data = LineData::getInstance();
    // Both 0 and -1 mean that the item names no channel of its own, and the channel in use takes
    // their place.
    const int32_t channelId = lesson.channelId == 0 || lesson.channelId == -1 ? curChannelId() : lesson.channelId;
    data->requestCourseDetails(channelId, lesson.courseId);
    engine::logInfo("[course] startcourse 5");
    SceneHooks::sendCourseMsg("beforeCourse");
    // Without task ids the lesson is not started and only the notice appears. The timed release
    // below runs in both cases, so the line can be used again after the notice too.
    if (lesson.tasks.taskIds.empty()) {
        linedialogs::showNotice("ERROR23：数据缺失，请退出重试，或微信联系客服【" + voraSceneDialogs::serviceAccount() +
                                "】");
    } else {
        data->startCourse(lesson);
    }
    // Releases the block after kStartBlock seconds, whatever became of the start. The action
    // belongs to this layer, so stopping its actions also stops the release; clearClickInfo then
    // does the same two steps itself.
    runAction(engine::Sequence::create(engine::DelayTime::create(kStartBlock), engine::CallFunc::create([this]() {
                                           LineData::getInstance()->lessonStarting = false;
                                           setTableTouch(true);
                                       })));
}

void SigleLineLayer::setTableTouch(bool enabled) {
    if (tableView && tableView->isTouchEnabled() != enabled) {
        tableView->setTouchEnabled(enabled);
    }
}

// --- after a lesson --------------------------------------------------------------------------------------------

void SigleLineLayer::redFlagComeOn() {
    engine::logInfo("[course] watch back come on1");
    LineData* data = LineData::getInstance();
    LessonButton* button = getCurCourseButton();
    TaskPanel* panel = TaskPanel::getIntance();
    // Each of the two early exits clears redFlagPending and sends redFlagOver straight away, so
    // what follows the flag is not held up. The last path instead leaves the flag pending, starts
    // the panel's effect and sends no redFlagOver from here.
    if (!button || !panel->getItem()) {
        // Nothing to flag on screen; the rewards must still follow.
        engine::logInfo("[course] watch back come on: no current lesson on screen");
        data->redFlagPending = false;
        SceneHooks::sendCourseMsg("redFlagOver");
        return;
    }
    const bool flag = panel->isRedFlag();
    const bool isNew = button->getCurLineCourseInfo().isNewCourse();
    engine::logInfo("[course] watch back come on2   flag=%d, isnew=%d", flag ? 1 : 0, isNew ? 1 : 0);
    // An item that already has its red flag, or counts as a new course, gets no animation.
    if (flag || isNew) {
        engine::logInfo("[course] watch back come on4");
        data->redFlagPending = false;
        SceneHooks::sendCourseMsg("redFlagOver");
        return;
    }
    engine::logInfo("[course] watch back come on3");
    data->redFlagPending = true;
    data->setRankState();
    panel->redFlagEffectStart();
}

void SigleLineLayer::showSjEffectDelay() {
    LessonButton* button = getCurCourseButton();
    if (!button) {
        return;
    }
    updateTaskPanel(button, false, true);
    // The parent cannot be null here: getCurCourseButton found the button as a child of a cell.
    engine::Node* cell = button->getParent();
    // Removes an effect still playing from an earlier call, so the cell holds at most one child
    // with this tag.
    cell->removeChildByTag(kChangeTag);
    if (TouchArmature* change = TouchArmature::create("change", 0)) {
        change->setPosition(button->getPosition());
        cell->addChild(change, 10, kChangeTag);
        change->playByIndex(0, 0, this, static_cast<engine::SEL_CallFuncO>(&SigleLineLayer::onChangeEnd), nullptr);
        // Hides the armature after kChangeHide seconds even if its animation is longer; removing
        // it from the cell is left to onChangeEnd. The sound below plays even when no armature
        // could be created.
        change->runAction(engine::Sequence::create(engine::DelayTime::create(kChangeHide), engine::Hide::create()));
    }
    linepictures::playSound(kChangeSound);
}

void SigleLineLayer::onChangeEnd(engine::Ref* sender) {
    if (auto* change = dynamic_cast<engine::Node*>(sender)) {
        change->removeFromParent();
    }
}

void SigleLineLayer::clearClickInfo() {
    // This also drops the delayed release from startLessonEnd and a waiting showTaskDefault, so
    // the flag and the table's touch have to be restored by hand right after it.
    stopAllActions();
    LineData::getInstance()->lessonStarting = false;
    setTableTouch(true);
}

bool SigleLineLayer::isTodayCanLearn() {
    LessonButton* button = getCurCourseButton();
    // Also false while the current lesson's cell is out of sight, since there is no button then.
    // Checking isCurrent rules out the index 0 that stands in when no item is current.
    return button && button->getData().isCurrent;
}

// --- frames and lifecycle --------------------------------------------------------------------------------------

void SigleLineLayer::update(float) {
    if (backButtonCallback) {
        backButtonCallback(curOffscreen);
    }
}

void SigleLineLayer::onExit() {
    // The panel goes before the base class exit, while the layer and the button it refers to are
    // still in place.
    TaskPanel::destoryTaskPanel();
    unscheduleUpdate();
    Layer::onExit();
}
