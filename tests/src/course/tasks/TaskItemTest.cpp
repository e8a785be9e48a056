// The task item: names, the play-state icon, the cover in its mask and the red flag.

#include "../line/CourseLineTestSupport.h"

#include "engine/label/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/ClippingNode.h"
#include "engine/sprites/Sprite.h"

namespace coursetest {
namespace {

// Builds task items from made-up lessons and reads the result back through child tags: labels,
// icon, cover and flag. Covers come from the download folder, so a test either puts a file there
// first or looks at what the item has put in the download queue. Finishing the red flag also sends
// a message to the scene, which a probe records. The channel data, the download folder setting and
// the queue are shared objects, which is why SetUp and some tests set them afresh.
class TaskItemTest : public CourseLineFixture {
protected:
    void SetUp() override {
        CourseLineFixture::SetUp();
        pelStaticData::shareData()->setCurChannelData(channel5());
        // The trailing slash is needed, because file names are appended to this string directly.
        utils()->downloadDir = writablePath() + "downloads/";
        std::filesystem::create_directories(utils()->downloadDir);
    }
    static Utils* utils() { return Utils::GetInstance(); }

    // Adds the item to the scene, which keeps it alive while the test moves time on. The same
    // picture name is passed for both picture arguments.
    TaskItem* item(const LineCourseItem& lesson) {
        TaskItem* made = TaskItem::create(lesson, "task_panel.png", "task_panel.png");
        EXPECT_NE(made, nullptr);
        headless_->scene()->addChild(made);
        return made;
    }
    /// Whether the play-state icon shows the picture `name` of the channel folder.
    static bool iconShows(TaskItem* taskItem, const std::string& name) {
        auto* icon = static_cast<engine::Sprite*>(taskItem->getChildByTag(TaskItem::kStateIconTag));
        engine::Texture2D* expected =
            engine::Director::getInstance()->getTextureCache()->addImage("vora/img/newline/0/" + name);
        // The pictures are compared by texture pointer. A picture that could not be loaded counts
        // as not shown, since otherwise two null textures would look like a match.
        return icon && expected && icon->getTexture() == expected;
    }
    // Turns the file downloads in the queue into text as key|address|local path|priority, so one
    // comparison checks a whole record. Records of other types are left out.
    std::vector<std::string> queuedDownloads() const {
        std::vector<std::string> lines;
        for (const DataInfo& record : DownLoadUtil::getInstance()->getDownLoadQueue()) {
            if (record.type == DataInfo::kTypeDownloadFile) {
                lines.push_back(record.key + "|" + record.path + "|" + record.localPath + "|" +
                                std::to_string(record.priority));
            }
        }
        return lines;
    }
};

TEST_F(TaskItemTest, NamesSitLeftAboveEachOther) {
    newline("task_panel.png", 400, 300);
    LineCourseItem lesson = makeLine(1, 0).courses[0];
    TaskItem* taskItem = item(lesson);
    auto* zh = static_cast<engine::Label*>(taskItem->getChildByTag(TaskItem::kNameZhTag));
    auto* name = static_cast<engine::Label*>(taskItem->getChildByTag(TaskItem::kNameTag));
    ASSERT_NE(zh, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(zh->getString(), "第1课");
    EXPECT_EQ(name->getString(), "Lesson 1");
    EXPECT_EQ(zh->getAnchorPoint(), engine::Vec2(0.0f, 0.5f));
    EXPECT_FLOAT_EQ(zh->getPositionX(), 55.0f);
    // The labels are anchored at their middle height. Half the height plus 92 puts the lower edge
    // of the Chinese name at 92.
    EXPECT_FLOAT_EQ(zh->getPositionY(), zh->getContentSize().height * 0.5f + 92.0f);
    // The other name stands right on top: its lower edge is at 92 plus the height of the Chinese
    // name, so a taller first line pushes it up.
    EXPECT_FLOAT_EQ(name->getPositionY(), zh->getContentSize().height + 92.0f + name->getContentSize().height * 0.5f);
    EXPECT_EQ(zh->getTextColor(), engine::Color4B(153, 153, 153, 255));
    EXPECT_EQ(name->getTextColor(), engine::Color4B(83, 83, 83, 255));

    lesson.nameZh = "第二";
    taskItem->updateItem(lesson);
    EXPECT_EQ(zh, taskItem->getChildByTag(TaskItem::kNameZhTag)) << "updated in place";
    EXPECT_EQ(zh->getString(), "第二");
}

TEST_F(TaskItemTest, PlayStateIconAndFlagsFollowTheLesson) {
    newline("splay.png", 30, 30, 0x00ff00ffu);
    newline("slock.png", 30, 30, 0xff0000ffu);
    struct Case {
        bool withTasks;
        bool complete;
        bool current;
        const char* icon;
        bool flag;
    };
    // A lesson that is complete or current gets the play icon, other lessons get the lock. The
    // flag follows completion alone. A lesson without tasks does not count as complete, as the
    // last two cases show.
    const Case cases[] = {
        {true, false, true, "splay.png", false},  {true, false, false, "slock.png", false},
        {true, true, false, "splay.png", true},   {true, true, true, "splay.png", true},
        {false, false, true, "splay.png", false}, {false, false, false, "slock.png", false},
    };
    TaskItem* reused = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.icon) + (c.withTasks ? " tasks" : " no tasks") + (c.current ? " current" : ""));
        LineCourseItem lesson = makeLine(1, c.complete ? 1 : 0).courses[0];
        lesson.isCurrent = c.current;
        if (!c.withTasks) {
            lesson.tasks.taskIds.clear();
            lesson.tasks.completed.clear();
        }
        // The lesson is tried on a fresh item and on one that has been through the earlier cases.
        // The reused item has to lose things again, such as the flag between the fourth case and
        // the fifth.
        for (TaskItem* taskItem : {item(lesson), reused}) {
            if (!taskItem) {
                continue;
            }
            taskItem->updateItem(lesson);
            EXPECT_TRUE(iconShows(taskItem, c.icon));
            EXPECT_EQ(taskItem->isRedFlag(), c.flag);
            EXPECT_EQ(taskItem->getChildByTag(TaskItem::kCoverMaskTag)->isVisible(), c.flag);
            EXPECT_TRUE(taskItem->getChildByTag(TaskItem::kLineTag)->isVisible());
        }
        if (!reused) {
            // Set after the first case, so the reused item joins from the second case on.
            reused = item(lesson);
        }
    }
}

TEST_F(TaskItemTest, CoverScaleCoversTheMask) {
    const engine::Size mask(200, 120);
    struct Case {
        engine::Size picture;
        float scale;
    };
    // The expected scale is the larger of the two ratios of mask to picture. For 250 × 100 these
    // are 200 / 250 = 0.8 and 120 / 100 = 1.2; with 0.8 the picture would be 80 high and leave
    // part of the 120 uncovered. A picture of size zero gets 1, which avoids a division by zero.
    const Case cases[] = {
        {{100, 120}, 2.0f}, // half the width: scaled up
        {{400, 360}, 0.5f}, // larger both ways: the larger ratio still covers
        {{200, 120}, 1.0f}, // the same
        {{300, 120}, 1.0f}, // wider, as tall
        {{100, 60}, 2.0f},  // smaller both ways
        {{0, 0}, 1.0f},     // no picture
        {{250, 100}, 1.2f}, // smaller in one direction
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(TaskItem::coverScale(c.picture, mask), c.scale) << c.picture.width << "x" << c.picture.height;
    }
}

TEST_F(TaskItemTest, ADownloadedCoverHalfTheMasksWidthIsScaledUp) {
    newline("task_panel.png", 400, 300);
    newline("cover_mask.png", 200, 120);
    // Places the file where the item looks for a finished download: the last part of the cover's
    // address inside the download folder.
    picture("../writable/downloads/101.png", 100, 120);
    LineCourseItem lesson = makeLine(1, 0).courses[0];
    lesson.cover = "http://cdn.example/c/101.png";
    TaskItem* taskItem = item(lesson);
    EXPECT_EQ(taskItem->getCover(), utils()->downloadDir + "101.png");
    engine::Node* mask = taskItem->getChildByTag(TaskItem::kMaskTag);
    ASSERT_NE(mask, nullptr);
    // x is half of the panel's 400. y is 300 - 60 - 45 = 195, so with half its height of 60 the
    // mask ends 45 points below the panel's top.
    EXPECT_EQ(mask->getPosition(), engine::Vec2(200, 300 - 60 - 45));
    EXPECT_FLOAT_EQ(static_cast<engine::ClippingNode*>(mask)->getAlphaThreshold(), 0.0f);
    engine::Node* cover = mask->getChildByTag(TaskItem::kCoverTag);
    ASSERT_NE(cover, nullptr);
    EXPECT_FLOAT_EQ(cover->getScale(), 2.0f);
    // The cover is a child of the mask, so its position is the middle of the 200 × 120 mask and
    // not a point of the panel.
    EXPECT_EQ(cover->getPosition(), engine::Vec2(100, 60));
    EXPECT_TRUE(queuedDownloads().empty());
    // Flag, line and cover mask lie over the cover, so they have to share its centre.
    for (int tag : {TaskItem::kFlagTag, TaskItem::kLineTag, TaskItem::kCoverMaskTag}) {
        EXPECT_EQ(taskItem->getChildByTag(tag)->getPosition(), mask->getPosition()) << tag;
    }
}

TEST_F(TaskItemTest, AMissingCoverIsDownloadedAndTheDefaultShowsMeanwhile) {
    struct Case {
        const char* url;
        int32_t courseId;
        bool download;
    };
    const Case cases[] = {
        {"http://cdn.example/c/101.png", 101, true},
        {"http://cdn.example/c/101.png", 0, false},           // no lesson to ask for
        {"http://cdn.example/c/page.html", 101, false},       // no picture
        {"http://cdn.example/c/..%2F..%2Fx.png", 101, false}, // would leave the download folder
        {"", 101, false},
    };
    const std::string fallback = "vora/img/newline/0/cover_defalut.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The queue is shared and keeps its records, so one left from the case before would be
        // counted in this one.
        DownLoadUtil::getInstance()->clearQueue();
        LineCourseItem lesson = makeLine(1, 0).courses[0];
        lesson.cover = c.url;
        lesson.courseId = c.courseId;
        TaskItem* taskItem = item(lesson);
        // The default shows in every case, also while a download is waiting.
        EXPECT_EQ(taskItem->getCover(), fallback);
        const std::vector<std::string> queued = queuedDownloads();
        if (c.download) {
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0], "coverDownloadok|http://cdn.example/c/101.png|" + utils()->downloadDir + "101.png|4");
        } else {
            EXPECT_TRUE(queued.empty());
        }
    }
}

TEST_F(TaskItemTest, TheRedFlagGoesUpAndTellsTheScene) {
    voraScene* scene = open();
    probeScreens(scene, {voraScene::kCourseLineTag});
    newline("coverFlag.png", 40, 40);
    LineCourseItem lesson = makeLine(1, 0).courses[0];
    TaskItem* taskItem = item(lesson);
    heard_.clear();
    taskItem->redFlagEffectStart();
    LineCharacter* flag = LineCharacter::find("flag_a");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->getParent(), taskItem);
    EXPECT_EQ(flag->getTag(), TaskItem::kRedFlagTag);
    // The animation plays on the spot where the still flag is shown later, so nothing jumps when
    // one replaces the other.
    EXPECT_EQ(flag->getPosition(), taskItem->getChildByTag(TaskItem::kFlagTag)->getPosition());
    EXPECT_EQ(flag->plays, (std::vector<std::string>{"0/0"}));
    EXPECT_TRUE(played(TaskItem::kRedFlagSound));
    // The cover is dimmed from the start, while isRedFlag stays false until the flag is up.
    EXPECT_TRUE(taskItem->getChildByTag(TaskItem::kCoverMaskTag)->isVisible());
    EXPECT_FALSE(taskItem->isRedFlag());

    flag->endMovement();
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:redFlagOver"}));
    // The flag's state changes between 0.2 and 0.35 seconds after the animation ends. The message
    // has already gone out by then, so a listener must not expect isRedFlag to be true yet.
    headless_->advance(0.2f);
    EXPECT_FALSE(taskItem->isRedFlag());
    headless_->advance(0.15f);
    EXPECT_TRUE(taskItem->isRedFlag());
    EXPECT_EQ(taskItem->getChildByTag(TaskItem::kRedFlagTag), nullptr);
}

TEST_F(TaskItemTest, WithoutTheFlagAnimationTheFlagStillGoesUp) {
    voraScene* scene = open();
    probeScreens(scene, {voraScene::kCourseLineTag});
    // With no implementation for either engine no animation can be built, so there is no end of
    // movement to wait for. The message has to come at once, or what follows the flag would wait
    // forever.
    TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
    TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
    TaskItem* taskItem = item(makeLine(1, 0).courses[0]);
    heard_.clear();
    taskItem->redFlagEffectStart();
    EXPECT_EQ(heard_, (std::vector<std::string>{"line:redFlagOver"}));
    headless_->advance(0.35f);
    EXPECT_TRUE(taskItem->isRedFlag());
}

} // namespace
} // namespace coursetest

namespace coursetest {
namespace {

// Derives from the common fixture and not from TaskItemTest, so the test sets the channel and the
// download folder itself.
class TaskItemBadCoverTest : public CourseLineFixture {};

TEST_F(TaskItemBadCoverTest, ADownloadedCoverThatIsNoUsablePictureLeavesTheDefault) {
    pelStaticData::shareData()->setCurChannelData(channel5());
    Utils::GetInstance()->downloadDir = writablePath() + "downloads/";
    const std::pair<const char*, const char*> cases[] = {
        {"png-8192x8192.png", "http://cdn.example/c/huge.png"},
        {"jpeg-declares-huge-size.jpg", "http://cdn.example/c/huge.jpg"},
    };
    for (const auto& [file, url] : cases) {
        SCOPED_TRACE(file);
        // The item looks for a cover under the last part of its address, so the fixture file is
        // copied to that name, for example huge.png.
        const std::string local = Utils::GetInstance()->downloadDir + std::filesystem::path(url).filename().string();
        std::filesystem::create_directories(Utils::GetInstance()->downloadDir);
        std::filesystem::copy_file(fixturePath(std::string("tasks/") + file), local,
                                   std::filesystem::copy_options::overwrite_existing);
        LineCourseItem lesson = makeLine(1, 0).courses[0];
        lesson.cover = url;
        TaskItem* taskItem = TaskItem::create(lesson, "task_panel.png", "task_panel.png");
        ASSERT_NE(taskItem, nullptr);
        EXPECT_EQ(taskItem->getCover(), "vora/img/newline/0/cover_defalut.png");
        // Having the file decides whether to download, not whether it can be shown. An unusable
        // file therefore leaves the default cover in place and is not fetched again.
        EXPECT_TRUE(DownLoadUtil::getInstance()->getDownLoadQueue().empty()) << "the file is there: no new download";
    }
}

TEST_F(TaskItemTest, TheSameLessonAgainRebuildsNothing) {
    LineCourseItem lesson = makeLine(1, 0).courses[0];
    TaskItem* taskItem = item(lesson);
    auto* mask = static_cast<engine::ClippingNode*>(taskItem->getChildByTag(TaskItem::kMaskTag));
    ASSERT_NE(mask, nullptr);
    engine::Node* cover = mask->getChildByTag(TaskItem::kCoverTag);
    ASSERT_NE(cover, nullptr);
    LineCourseItem alike = lesson;
    // These two fields do not affect what the item shows, so the update must keep the nodes it has
    // and just store the lesson.
    alike.description = "read aloud"; // not shown
    alike.tasks.id = 77;
    taskItem->updateItem(alike);
    EXPECT_EQ(mask->getChildByTag(TaskItem::kCoverTag), cover) << "the cover stays";
    EXPECT_EQ(taskItem->getLesson().tasks.id, 77) << "the lesson is taken all the same";

    struct Case {
        const char* change;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*apply)(LineCourseItem&);
    };
    const Case cases[] = {
        {"name", [](LineCourseItem& l) { l.name = "Other"; }},
        {"Chinese name", [](LineCourseItem& l) { l.nameZh = "别的"; }},
        {"cover", [](LineCourseItem& l) { l.cover = "http://example.org/c/other.png"; }},
        {"current", [](LineCourseItem& l) { l.isCurrent = !l.isCurrent; }},
        {"complete",
         [](LineCourseItem& l) {
             l.tasks.completed = {{1, 1}, {2, 1}};
         }},
        {"lesson", [](LineCourseItem& l) { l.courseId += 1; }},
    };
    for (const Case& c : cases) {
        // Each change starts from the lesson the item holds now, so the changes add up from case
        // to case and each update differs from the one before in a single respect.
        LineCourseItem changed = taskItem->getLesson();
        c.apply(changed);
        EXPECT_FALSE(TaskItem::looksAlike(taskItem->getLesson(), changed)) << c.change;
        engine::Node* before = mask->getChildByTag(TaskItem::kCoverTag);
        taskItem->updateItem(changed);
        // The cover node stands for the whole item here: even a change of name, which leaves the
        // cover's picture as it is, replaces it.
        EXPECT_NE(mask->getChildByTag(TaskItem::kCoverTag), before) << c.change << ": built again";
    }
}

} // namespace
} // namespace coursetest
