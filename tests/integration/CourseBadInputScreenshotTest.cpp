// The course screens fed the worst the host and the server can hand them, drawn headless from the sample content
// pack (package root assets/, HD folder first) with WenQuanYi Micro Hei: a 200-character name with a head picture
// file that holds no picture, lines of one lesson and of 150, coin rewards of 0 and 99999, a level of 120. Each
// picture is a golden reference; regenerate them (PELORIN_UPDATE_GOLDEN=1) when the pack's pictures change and look
// at them. The characters are stand-ins that draw nothing: the pictures are about the panels and their texts.

#include "src/course/line/CourseLineTestSupport.h"

#include "course/dialogs/CoinRewardDialog.h"
#include "course/dialogs/voraDialog.h"
#include "course/transfer/TransferLayer.h"
#include "course/transfer/UserInfoNode.h"
#include "course/widgets/LabelButton.h"
#include "course/widgets/ScaleButton.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/label/FontFace.h"
#include "engine/label/Label.h"
#include "engine/label/LabelAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "sim/roads/Road.h"
#include "support/Screenshot.h"
#include "util/Utf8Helpers.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace coursetest {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

/// 200 characters, Chinese and Latin in turns, as a parent might type a child's full name with nicknames.
std::string longName() {
    const std::vector<std::string> parts = {"欧阳",     "Alexander", "小明", "Maximilian",
                                            "天天向上", "von",       "宝贝", "Wolfgang"};
    std::string name;
    size_t count = 0;
    for (size_t i = 0; count < 200; ++i) {
        for (const std::string& character : parseUTF8(parts[i % parts.size()])) {
            if (count == 200) {
                break;
            }
            name += character;
            ++count;
        }
    }
    return name;
}

/// The references of the cases below, in the order of the contact sheet.
constexpr const char* kPictures[] = {"course_bad_input_transfer", "course_bad_input_line_one",
                                     "course_bad_input_line_150", "course_bad_input_coin_dialog",
                                     "course_bad_input_level_up"};
constexpr int kSheetCell = 640;

class CourseBadInputScreenshotTest : public voraSceneFixture {
protected:
    void SetUp() override {
        voraSceneFixture::SetUp();
        headless_.reset(); // each picture brings its own director
        LineCharacter::made().clear();
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, &LineCharacter::make);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, &LineCharacter::make);
        Speak::clearCfg();
        downloadFolder_ = writablePath() + "download/";
        std::filesystem::create_directories(downloadFolder_);
        host_.answer(kJavaUtil, "getDownloadDirectory", "()Ljava/lang/String;", host::Value(downloadFolder_));
        host_.answer(kJavaUtil, "nativeReqCommand", kRequestSignature, host::Value::voidResult());
        host_.answer(kJavaUtil, "startDownloadFile",
                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                     host::Value::voidResult());
    }

    void TearDown() override {
        closeScene();
        LineCharacter::made().clear();
        TouchArmature::installImplementation(TouchArmatureEngine::Skeletal, nullptr);
        TouchArmature::installImplementation(TouchArmatureEngine::Facade, nullptr);
        Speak::clearCfg();
        voraSceneFixture::TearDown();
    }

    /// The course scene running on the sample content pack, drawn into a frame of kWidth × kHeight when `draw` is
    /// set; false (the test skips) when this machine cannot draw or lacks the reference font.
    bool openScene(bool draw = true) {
        closeScene();
        if (draw) {
            shot_.emplace(kWidth, kHeight);
            if (!shot_->available()) {
                skip_ = shot_->skipReason();
                return false;
            }
            if (engine::FontFace::getSystemFontPath().find("wqy-microhei") == std::string::npos) {
                skip_ = "the references were drawn with WenQuanYi Micro Hei";
                return false;
            }
        } else {
            headless_.emplace(engine::Size(kWidth, kHeight), engine::Size(kWidth, kHeight));
        }
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(kAssets);
        files->setSearchPaths({"HDRes/", ""});
        director().setWallClock(1798041600 + 15 * 3600, 8 * 3600);
        director().runScene(voraScene::scene());
        scene_ = voraScene::getInstance();
        return scene_ != nullptr;
    }

    /// The scene and its singletons go, with the frame or the director that ran them.
    void closeScene() {
        TaskPanel::destoryTaskPanel();
        voraDialog::detroyIntance();
        SoundUtil::getInstance()->stop();
        engine::SimpleAudioEngine::end();
        shot_.reset();
        headless_.reset();
        scene_ = nullptr;
    }

    testing_support::HeadlessDirector& director() { return shot_ ? shot_->director() : *headless_; }

    /// The host's profile of the child from now on.
    void hostProfile(const std::string& name, const std::string& headpath, int coins, int level) {
        host_.answer(kJavaUtil, "getAnalysisBaseData", "()Ljava/lang/String;",
                     host::Value("{\"uid\":8,\"name\":\"" + name + "\",\"headpath\":\"" + headpath +
                                 "\",\"wiseCoin\":" + std::to_string(coins) + ",\"level\":" + std::to_string(level) +
                                 "}"));
        pelStaticData::shareData()->setUserData(Utils::GetInstance()->getUserInfo());
    }

    /// `line` as channel 5's line of the model and the session's current channel.
    void putLine(const LineChannelItem& line) {
        pelStaticData::shareData()->setCurChannelData(channel5());
        data()->lineChannels[std::to_string(kChannel)] = line;
        data()->updateHadPlayForAllLineCourseData(kChannel, true);
    }

    /// A line of `lessons` lessons of which the first `done` are complete.
    static LineChannelItem makeLine(int lessons, int done) {
        LineChannelItem line;
        line.channelId = kChannel;
        line.title = "春天的车站";
        for (int i = 0; i < lessons; ++i) {
            LineCourseItem item;
            item.channelId = kChannel;
            item.courseId = 101 + i;
            item.lessonId = 9001 + i;
            item.name = "Lesson " + std::to_string(i + 1);
            item.nameZh = "第" + std::to_string(i + 1) + "课";
            item.knowledge = "things";
            item.tasks.id = 31;
            item.tasks.taskIds = {1};
            if (i < done) {
                item.tasks.completed = {{1, i + 1}};
            }
            line.courses.push_back(item);
        }
        return line;
    }

    /// A course line screen of `line` in the scene's place for it, with the current lesson's panel open and still.
    CourseLineLayer* openLine(const LineChannelItem& line) {
        putLine(line);
        scene_->removeChildByTag(voraScene::kTransferTag);
        CourseLineLayer* screen = CourseLineLayer::create();
        EXPECT_NE(screen, nullptr);
        if (!screen) {
            return nullptr;
        }
        scene_->addChild(screen, 0, voraScene::kCourseLineTag);
        director().advance(0.5f); // the current lesson's panel opens
        stillPanel();
        return screen;
    }

    /// Mia's profile with `coins` and `level`, then the line screen of `lessons` lessons, `done` complete.
    CourseLineLayer* openLineFor(int coins, int level, int lessons, int done) {
        hostProfile("Mia", "", coins, level);
        return openLine(makeLine(lessons, done));
    }

    /// The end of a lesson that took the child from the profile's coins and level to these: the rewards shown.
    static void finishLesson(CourseLineLayer* screen, int coinsAfter, int levelAfter) {
        pelStaticData* session = pelStaticData::shareData();
        session->userDataBeforeLesson = session->getUserData();
        session->userData.wiseCoin = coinsAfter;
        session->userData.level = levelAfter;
        screen->showRewards();
    }

    /// The task panel's pulse stopped at its resting scale, so the picture does not depend on the frame.
    static void stillPanel() {
        if (TaskPanel* panel = TaskPanel::current()) {
            panel->stopAllActions();
            panel->setScale(1.0f);
        }
    }

    ::testing::AssertionResult picture(const std::string& name) { return shot_->matchesGolden(name); }

    /// The node's bounds in the window (points).
    static engine::Rect worldBox(const engine::Node* node) {
        const engine::Size size = node->getContentSize();
        const engine::Vec2 low = node->convertToWorldSpace(engine::Vec2());
        const engine::Vec2 high = node->convertToWorldSpace(engine::Vec2(size.width, size.height));
        return engine::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                            std::abs(high.y - low.y));
    }
    /// `node` lies within `panel` on screen (half a point of rounding allowed).
    static ::testing::AssertionResult inside(const engine::Node* node, const engine::Node* panel) {
        if (!node || !panel) {
            return ::testing::AssertionFailure() << "missing node";
        }
        const engine::Rect box = worldBox(node);
        const engine::Rect outer = worldBox(panel);
        constexpr float kSlack = 0.5f;
        if (box.getMinX() + kSlack >= outer.getMinX() && box.getMaxX() - kSlack <= outer.getMaxX() &&
            box.getMinY() + kSlack >= outer.getMinY() && box.getMaxY() - kSlack <= outer.getMaxY()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "(" << box.getMinX() << ", " << box.getMinY() << ")-(" << box.getMaxX() << ", " << box.getMaxY()
               << ") leaves (" << outer.getMinX() << ", " << outer.getMinY() << ")-(" << outer.getMaxX() << ", "
               << outer.getMaxY() << ")";
    }
    static ::testing::AssertionResult insideWindow(const engine::Node* node) {
        engine::RefPtr<engine::Node> window(engine::Node::create());
        window->setContentSize(engine::Director::getInstance()->getWinSize());
        return inside(node, window.get());
    }
    /// The coin dialog the screen shows, or null.
    static CoinRewardDialog* coinDialogOn(engine::Node* screen) {
        for (engine::Node* child : screen->getChildren()) {
            if (auto* dialog = dynamic_cast<CoinRewardDialog*>(child)) {
                return dialog;
            }
        }
        return nullptr;
    }
    /// Some sprite under `node` shows `texture`.
    static bool showsTexture(engine::Node* node, engine::Texture2D* texture) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        if (sprite && sprite->getTexture() == texture) {
            return true;
        }
        for (engine::Node* child : node->getChildren()) {
            if (showsTexture(child, texture)) {
                return true;
            }
        }
        return false;
    }
    /// Warning lines so far that name `what`.
    size_t warningsNaming(const std::string& what) const {
        size_t count = 0;
        for (const std::string& line : warnings()) {
            count += line.find(what) != std::string::npos;
        }
        return count;
    }

    std::optional<testing_support::Screenshot> shot_;
    voraScene* scene_ = nullptr;
    std::string skip_;
    std::string downloadFolder_;
};

#define OPEN_SCENE_OR_SKIP()                                                                                           \
    do {                                                                                                               \
        if (!openScene()) {                                                                                            \
            if (!skip_.empty()) {                                                                                      \
                GTEST_SKIP() << skip_;                                                                                 \
            }                                                                                                          \
            FAIL() << "the course scene did not open";                                                                 \
        }                                                                                                              \
    } while (false)

TEST_F(CourseBadInputScreenshotTest, TransferScreenWithALongNameAndAHeadFileThatIsNoPicture) {
    OPEN_SCENE_OR_SKIP();
    const std::string head = writablePath() + "head/user8.png";
    writeFile(head, "<html><body>404 Not Found</body></html>");
    const std::string name = longName();
    ASSERT_EQ(parseUTF8(name).size(), 200u);
    hostProfile(name, head, 99999, 120);
    ASSERT_TRUE(pelStaticData::shareData()->setNewChannelData(readFile(kAssets + "server/channel/list.json")));
    for (int id = 11; id <= 15; ++id) {
        const std::string cover = "channel_" + std::to_string(id) + ".png";
        std::filesystem::copy_file(kAssets + "server/covers/" + cover, downloadFolder_ + cover);
    }
    data()->operateState = true;

    scene_->removeChildByTag(voraScene::kTransferTag);
    TransferLayer* layer = TransferLayer::create();
    ASSERT_NE(layer, nullptr);
    scene_->addChild(layer, 0, voraScene::kTransferTag);
    UserInfoNode* panel = layer->getUserInfoNode();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(warningsNaming(head), 1u) << "the file that is no picture is reported once";
    // The host's refresh runs the same steps again on the same bad profile.
    layer->updateMsg("updateUserInfo");
    EXPECT_EQ(warningsNaming(head), 2u) << "and once more when the refresh tries it again";

    // The name keeps its first whole characters and ends in "...", inside a head panel that stops short of the
    // recommendation button.
    const std::string shown = panel->getNameLabel()->getString();
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(name.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
    EXPECT_GE(parseUTF8(shown).size(), 20u) << "still a useful part of the name: " << shown;
    EXPECT_TRUE(inside(panel->getNameLabel(), panel->getHeadPanel()));
    EXPECT_LE(worldBox(panel->getHeadPanel()).getMaxX() + UserInfoNode::kNameGap,
              worldBox(panel->getOperateButton()).getMinX() + 0.01f);
    EXPECT_TRUE(insideWindow(panel->getHeadPanel()));
    // The file that is no picture left the default head in place.
    EXPECT_EQ(panel->getHeadSprite()->getContentSize(), engine::Size(120, 120));
    // The counter stays on its panel; the badge of level 120 is the last tier's.
    EXPECT_EQ(panel->getCoinLabel()->getString(), "99999");
    EXPECT_TRUE(inside(panel->getCoinLabel(), panel->getCoinPanel()));
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    EXPECT_NE(cache->getTextureForKey("vora/img/channel/LV11.png"), nullptr);
    EXPECT_TRUE(picture("course_bad_input_transfer"));
}

TEST_F(CourseBadInputScreenshotTest, LineOfOneLesson) {
    OPEN_SCENE_OR_SKIP();
    CourseLineLayer* screen = openLineFor(0, 1, 1, 0);
    ASSERT_NE(screen, nullptr);
    SigleLineLayer* view = screen->getLineView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getCurCourseButton(), nullptr) << "the one lesson is on screen";
    EXPECT_EQ(view->getTableView()->getContentOffset(), engine::Vec2()) << "nothing to scroll";
    ASSERT_NE(TaskPanel::current(), nullptr);
    EXPECT_TRUE(TaskPanel::current()->isVisible());
    EXPECT_TRUE(insideWindow(TaskPanel::current()->getChildByTag(1)));
    EXPECT_EQ(screen->getCoinLabel()->getString(), "0");
    EXPECT_TRUE(inside(screen->getCoinLabel(), screen->getCoinPanel()));
    EXPECT_TRUE(picture("course_bad_input_line_one"));
}

TEST_F(CourseBadInputScreenshotTest, LineOf150LessonsWithTheCurrentOneFarRight) {
    OPEN_SCENE_OR_SKIP();
    CourseLineLayer* screen = openLineFor(99999, 120, 150, 149);
    ASSERT_NE(screen, nullptr);
    SigleLineLayer* view = screen->getLineView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->getCurCourseIndex(), 150) << "after the head item";
    LessonButton* current = view->getCurCourseButton();
    ASSERT_NE(current, nullptr) << "the strip scrolled to the last lesson";
    EXPECT_FLOAT_EQ(view->getTableView()->getContentOffset().x, kWidth * 0.5f - 230.0f * 151 + 115.0f);
    EXPECT_TRUE(insideWindow(current));
    ASSERT_NE(TaskPanel::current(), nullptr);
    EXPECT_EQ(TaskPanel::current()->getButton(), current);
    EXPECT_TRUE(insideWindow(TaskPanel::current()->getChildByTag(1)));
    auto* index = dynamic_cast<engine::LabelAtlas*>(current->getChildByTag(LessonButton::kIndexLabelTag));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->getString(), "150");
    EXPECT_TRUE(inside(index, current));
    EXPECT_EQ(screen->getCoinLabel()->getString(), "99999");
    EXPECT_TRUE(inside(screen->getCoinLabel(), screen->getCoinPanel()));
    EXPECT_TRUE(picture("course_bad_input_line_150"));
}

TEST_F(CourseBadInputScreenshotTest, CoinDialogOf99999) {
    OPEN_SCENE_OR_SKIP();
    CourseLineLayer* screen = openLineFor(0, 1, 8, 3);
    ASSERT_NE(screen, nullptr);
    finishLesson(screen, 99999, 1);
    CoinRewardDialog* dialog = coinDialogOn(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getCoinLabel()->getString(), "智慧币 x99999");
    EXPECT_TRUE(inside(dialog->getCoinLabel(), dialog->getGift()));
    EXPECT_TRUE(insideWindow(dialog->getActionButton()));
    EXPECT_TRUE(picture("course_bad_input_coin_dialog"));
}

TEST_F(CourseBadInputScreenshotTest, LevelUpDialogAtLevel120) {
    OPEN_SCENE_OR_SKIP();
    CourseLineLayer* screen = openLineFor(500, 109, 8, 3);
    ASSERT_NE(screen, nullptr);
    finishLesson(screen, 500, 120);
    pelStaticData* session = pelStaticData::shareData();
    EXPECT_EQ(coinDialogOn(screen), nullptr) << "no coins, no coin dialog";
    voraDialog* dialog = voraDialog::current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // Every label of the dialog reads the last tier and stays on the panel.
    std::vector<std::string> texts;
    for (engine::Node* child : dialog->getLevelUpContent()->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) {
            texts.push_back(label->getString());
            EXPECT_TRUE(inside(label, dialog->getLevelUpPanel())) << label->getString();
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"初阶10", "初阶11", "累积学习时长", "XXX 小时"}));
    // The badge is the one the user panel loads for level 120.
    UserInfoNode* userPanel = UserInfoNode::create(session->getUserData());
    ASSERT_NE(userPanel, nullptr);
    userPanel->setLevel(float(session->getUserData().level));
    engine::Texture2D* badge =
        engine::Director::getInstance()->getTextureCache()->getTextureForKey("vora/img/channel/LV11.png");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(showsTexture(dialog->getLevelUpContent(), badge));
    EXPECT_TRUE(picture("course_bad_input_level_up"));
}

// A reward of no coins (or fewer coins than before) shows no coin dialog: the level decides what follows.
TEST_F(CourseBadInputScreenshotTest, NoCoinsEarnedTakesTheLevelPath) {
    struct Case {
        int coinsBefore;
        int coinsAfter;
        int levelBefore;
        int levelAfter;
        bool levelDialog;
    };
    const Case cases[] = {
        {0, 0, 109, 120, true}, {0, 0, 120, 125, false}, {500, 400, 19, 21, true}, {99999, 99999, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coinsBefore) + "->" + std::to_string(c.coinsAfter) + " level " +
                     std::to_string(c.levelBefore) + "->" + std::to_string(c.levelAfter));
        ASSERT_TRUE(openScene(false));
        CourseLineLayer* screen = openLineFor(c.coinsBefore, c.levelBefore, 8, 3);
        ASSERT_NE(screen, nullptr);
        finishLesson(screen, c.coinsAfter, c.levelAfter);
        EXPECT_EQ(coinDialogOn(screen), nullptr);
        EXPECT_FALSE(screen->isCoinCounting());
        EXPECT_EQ(screen->getCoinLabel()->getString(), std::to_string(c.coinsBefore)) << "the counter does not move";
        ASSERT_NE(voraDialog::current(), nullptr);
        EXPECT_EQ(voraDialog::current()->isVisible(), c.levelDialog);
        closeScene();
    }
}

// The README's picture of these cases is made from their references, so it shows what the tests hold; it is
// written again with the references (PELORIN_UPDATE_GOLDEN=1) and otherwise must match them.
TEST(CourseBadInputContactSheet, MatchesTheReferences) {
    std::vector<sim::RoadStage> stages;
    for (const char* name : kPictures) {
        sim::RoadStage stage;
        stage.name = name;
        ASSERT_TRUE(stage.image.initWithImageFile(std::string(PELORIN_SOURCE_DIR) + "/tests/golden/" + name + ".png"))
            << name;
        stages.push_back(std::move(stage));
    }
    const engine::Image sheet = sim::contactSheet(stages, kSheetCell);
    ASSERT_FALSE(sheet.isEmpty());
    const std::string path = std::string(PELORIN_SOURCE_DIR) + "/docs/images/course-bad-input.png";
    const char* update = std::getenv("PELORIN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(sheet.saveToPNG(path));
    }
    engine::Image stored;
    ASSERT_TRUE(stored.initWithImageFile(path)) << path;
    const testing_support::ImageComparison same = testing_support::compareImages(sheet, stored, 0);
    EXPECT_TRUE(same.sameSize && same.differingPixels == 0)
        << path << " is out of step with the references: run with PELORIN_UPDATE_GOLDEN=1";
}

} // namespace
} // namespace coursetest
