#pragma once

#include "course/LineCourseItem.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Layer.h"
#include "engine/ui/TableView.h"

#include <functional>
#include <string>

class LessonButton;
class TouchArmature;

/// The course line of one channel as a horizontal strip of glass stations, one cell of kCellWidth × window height
/// per item (the head item first, its station hidden), the current lesson marked by a star and scrolled to the
/// middle of the screen. A tap on a station opens its task panel above it; starting a task from the panel starts
/// the lesson through the host; after a lesson it runs the red-flag animation and, after the rewards, the
/// level-change effect on the new current lesson.
///
/// Cells: the lesson button (tag kButtonTag), its glass projection (kProjectionTag), the star (kStarTag) on the
/// current lesson and the level-change armature (kChangeTag); a cell's tag is its index. A line of fewer than two
/// items builds no table. The layer is the table's data source and delegate; the table is its child (z-order
/// kTableZOrder). Pictures are channel resources of "vora/img/newline/"; a missing one lays out with size 0.
///
/// Every frame the back-button callback hears whether the current lesson's cell is out of sight. Leaving the scene
/// destroys the task panel. Autoreleased by create. Engine thread only.
class SigleLineLayer : public engine::Layer, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    static constexpr float kCellWidth = 230.0f;
    static constexpr int kTableZOrder = 1000;
    static constexpr int kButtonTag = 1;
    static constexpr int kProjectionTag = 2;
    static constexpr int kStarTag = 10;
    static constexpr int kChangeTag = 11;
    static constexpr float kButtonScale = 2.0f / 3.0f;
    static constexpr float kPressRatio = 0.85f;
    /// Seconds a started lesson blocks the next start.
    static constexpr float kStartBlock = 3.0f;
    static constexpr float kChangeHide = 1.0f;
    static constexpr const char* kChangeSound = "vora/sounds/change.mp3";
    static constexpr const char* kNoContentText = "这里的内容还没上传好，和墨墨星去其他地方看看吧！";

    using BackButtonCallback = std::function<void(bool currentOffscreen)>;

    static SigleLineLayer* create(const LineChannelItem& line);
    ~SigleLineLayer() override;

    /// Replaces the line and recounts; with `reloadCells` refreshes the cells (rebuilding the table with
    /// `fullReload`) and scrolls to the current lesson over `scrollDuration` seconds (at once when not above 0).
    /// True when that scroll is animated.
    bool reloadData(const LineChannelItem& line, bool reloadCells, bool fullReload, float scrollDuration);
    /// Scrolls so that cell `index` (clamped to the line) is in the middle; a cell already inside the first screen
    /// stays unless `force`. True when the scroll is animated.
    bool showScrollToIdx(int index, float duration, bool force);
    /// The first current item's index (cached until the next reload), or 0.
    int getCurCourseIndex();
    /// The current lesson's button, or null while its cell is out of sight.
    LessonButton* getCurCourseButton();
    /// The button's lesson (see the rules in the source); a default lesson for none. Valid until the next reload.
    const LineCourseItem& getCourseItemByNode(LessonButton* button) const;
    /// The button's position plus half its scaled height, in its cell's space.
    static engine::Vec2 getBtnPosInLayer(const engine::Node* button);
    /// The glass picture of `item`.
    static std::string getGlassCover(const LineCourseItem& item);

    void updateTaskPanel(LessonButton* button, bool fromCell, bool showDefault);
    /// The current lesson's task panel after `delay` + 0.3 seconds.
    void showTaskDefault(float delay);
    void LessonNodeClick(LessonButton* button);
    /// Ignored while a lesson is starting.
    void startTask(const LineCourseItem& lesson, int n);
    void startLessonEnd(const LineCourseItem& lesson);
    /// After a return from a lesson: the red-flag animation on the current lesson's panel, or "redFlagOver" at once
    /// when there is nothing new to flag.
    void redFlagComeOn();
    void showSjEffectDelay();
    void clearClickInfo();
    bool isTodayCanLearn();
    void setBackBtnShowFunc(const BackButtonCallback& callback) { backButtonCallback = callback; }

    const LineChannelItem& getLessons() const { return lessons; }
    engine::TableView* getTableView() const { return tableView.get(); }
    const engine::Size& getCellSize() const { return cellSize; }
    bool getHasHead() const { return hasHead; }
    bool getAllComplete() const { return allComplete; }
    int getLessonCount() const { return lessonCount; }
    bool isCurOffscreen() const { return curOffscreen; }
    LessonButton* getLastTappedButton() const { return lastTappedButton.get(); }

    // --- the table's data source and delegate ----------------------------------------------------------------
    engine::Size cellSizeForTable(engine::TableView*) override { return cellSize; }
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(engine::TableView*) override;

    void update(float dt) override;
    void onExit() override;

protected:
    explicit SigleLineLayer(const LineChannelItem& line);
    bool init() override;

    void createTableView();
    void updateNewCell(engine::TableViewCell* cell, int index);
    void recount();
    void setTableTouch(bool enabled);
    /// The level-change armature's end: it goes.
    void onChangeEnd(engine::Ref* sender);
    /// Shows the line's star in `cell` at `position`, taking it from the cell that had it.
    void placeStar(engine::Node* cell, const engine::Vec2& position);

    LineChannelItem lessons;
    engine::Size cellSize;
    engine::RefPtr<engine::TableView> tableView;
    int curIndexCache = -1;
    engine::RefPtr<LessonButton> lastTappedButton;
    bool hasHead = false;
    bool allComplete = false;
    int lessonCount = 0;
    bool curOffscreen = false;
    BackButtonCallback backButtonCallback;
    /// The star of the current lesson, made once; a child of its cell while that is in sight.
    engine::RefPtr<TouchArmature> star_;
    /// The three glass pictures resolved at the last recount (cur, pre, lock), so scrolling resolves none.
    std::string glassCur_;
    std::string glassPre_;
    std::string glassLock_;
};
