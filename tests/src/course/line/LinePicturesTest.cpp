// The course line's pictures: frames of the line's sprite sheet where the pack has it, single files otherwise, and
// what that does to the draw calls of the whole screen.

#include "CourseLineTestSupport.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/ArmatureDataDeal.h"

#include <fstream>

namespace coursetest {
namespace {

// The three paths serve twice: as file paths in the package and, for the first two, as frame names
// inside the sheet's plist. One name therefore finds a picture wherever it lives.
constexpr const char* kCur = "vora/img/newline/0/glass_cur.png";
constexpr const char* kLock = "vora/img/newline/0/glass_lock.png";
constexpr const char* kPre = "vora/img/newline/0/glass_pre.png";

// Tests how a picture name becomes a sprite frame. A test ships a sheet, single files, both or
// neither, asks linepictures for a name, then compares texture pointers to see which source
// answered. The last two tests carry this into the line view and the whole screen, where shared
// textures are what keeps draw calls few.
class LinePicturesTest : public CourseLineFixture {
protected:
    // The frame cache is shared by the whole process, so it is emptied here before the base class
    // takes its part down. Frames left behind would answer for the same names in the next test.
    void TearDown() override {
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        CourseLineFixture::TearDown();
    }

    /// A 64 × 32 sheet in the package with the current and the locked glass side by side, 32 × 32 each.
    void shipSheet() {
        picture("vora/img/newline/0/lineui.png", 64, 32, 0x20a040ffu);
        // Writes one frame entry of the plist, with x as the left edge in the sheet. frame(kLock,
        // 32) gives the rectangle {{32,0},{32,32}}, the right half of the 64 × 32 picture.
        const auto frame = [](const char* name, int x) {
            return std::string("<key>") + name + "</key><dict><key>frame</key><string>{{" + std::to_string(x) +
                   ",0},{32,32}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                   "<key>sourceColorRect</key><string>{{0,0},{32,32}}</string><key>sourceSize</key>"
                   "<string>{32,32}</string></dict>";
        };
        // kPre is not listed, so a test that ships this sheet can still see the fallback to a
        // single file.
        ship("vora/img/newline/0/lineui.plist",
             std::string(
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>") +
                 frame(kCur, 0) + frame(kLock, 32) +
                 "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
                 "<string>lineui.png</string><key>size</key><string>{64,32}</string></dict></dict></plist>");
    }
    // Asks the texture cache for the file's texture. A path that is already loaded gives the same
    // pointer back, which is what lets the tests compare textures with EXPECT_EQ.
    static engine::Texture2D* fileTexture(const std::string& path) {
        return engine::Director::getInstance()->getTextureCache()->addImage(path);
    }
};

TEST_F(LinePicturesTest, SheetFramesFirstSingleFilesForWhatTheSheetLacks) {
    shipSheet();
    // The 40 × 50 size differs from the sheet's 32 × 32 frames, so the rectangle checked below can
    // come from this file alone.
    newline("glass_pre.png", 40, 50);
    ASSERT_TRUE(linepictures::loadLineSheet());
    engine::SpriteFrame* cur = linepictures::pictureFrame(kCur);
    engine::SpriteFrame* lock = linepictures::pictureFrame(kLock);
    engine::SpriteFrame* pre = linepictures::pictureFrame(kPre);
    ASSERT_NE(cur, nullptr);
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(cur->getTexture(), lock->getTexture()) << "one texture for the sheet's pictures";
    EXPECT_EQ(lock->getRect(), engine::Rect(32, 0, 32, 32));
    EXPECT_EQ(pre->getTexture(), fileTexture(kPre));
    EXPECT_EQ(pre->getRect(), engine::Rect(0, 0, 40, 50));
    EXPECT_EQ(linepictures::pictureFrame(kPre), pre) << "looked up, not loaded again";
    // For a picture that exists, framePicture gives the name back. For a missing one it gives an
    // empty string, as a later test shows.
    EXPECT_EQ(linepictures::framePicture(kPre), kPre);
}

TEST_F(LinePicturesTest, WithoutASheetEveryPictureIsItsFile) {
    newline("glass_cur.png", 40, 50);
    // No plist was shipped, so loading reports false, and the lookups after it still have to work
    // from files.
    EXPECT_FALSE(linepictures::loadLineSheet());
    engine::SpriteFrame* cur = linepictures::pictureFrame(kCur);
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->getTexture(), fileTexture(kCur));
    engine::Sprite* sprite = linepictures::createSprite(kCur);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(40, 50));
}

TEST_F(LinePicturesTest, AMissingPictureIsNullWithOneLineAndAnEmptySprite) {
    // Warnings are counted from here, so lines logged during set-up do not matter.
    const size_t before = warnings().size();
    EXPECT_EQ(linepictures::pictureFrame("vora/img/newline/0/nothing.png"), nullptr);
    ASSERT_EQ(warnings().size(), before + 1);
    EXPECT_NE(warnings().back().find("nothing.png"), std::string::npos);
    EXPECT_EQ(linepictures::framePicture("vora/img/newline/0/nothing.png"), "");
    EXPECT_EQ(linepictures::pictureFrame(""), nullptr);
    // The two calls since the last count, framePicture for the missing file and pictureFrame for
    // the empty name, add one warning between them.
    EXPECT_EQ(warnings().size(), before + 2) << "an empty name asks for no picture";
    engine::Sprite* sprite = linepictures::createSprite("vora/img/newline/0/nothing.png");
    // Callers get a sprite even without a picture. It has size zero, so it can be added to a node
    // without a null check.
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(0, 0));
}

TEST_F(LinePicturesTest, ANewDirectorDoesNotDrawWithTheFramesOfTheOldOne) {
    newline("glass_cur.png", 40, 50);
    ASSERT_NE(linepictures::pictureFrame(kCur), nullptr);
    headless_.emplace(); // a new director: new textures, and here a new picture
    // The new file has another size than the first, so a frame kept from the old director would
    // show up by its 40 × 50 rectangle as well as by its texture.
    newline("glass_cur.png", 20, 30);
    engine::SpriteFrame* again = linepictures::pictureFrame(kCur);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTexture(), fileTexture(kCur));
    EXPECT_EQ(again->getRect(), engine::Rect(0, 0, 20, 30));
}

TEST_F(LinePicturesTest, StationsOfTheSheetShareItsTextureAndChangeGlassWithoutLoading) {
    shipSheet();
    newline("glass_pre.png", 32, 32);
    voraScene* scene = open();
    // This must follow open(), which starts the model over and would drop a line stored earlier.
    putLine(makeLine(12, 4));
    SigleLineLayer* view = SigleLineLayer::create(modelLine());
    ASSERT_NE(view, nullptr);
    scene->addChild(view, 1);
    headless_->step();
    engine::Texture2D* sheet = linepictures::pictureFrame(kCur)->getTexture();
    int onSheet = 0;
    for (const auto& cell : view->getTableView()->getUsedCells()) {
        auto* button = static_cast<LessonButton*>(cell->getChildByTag(SigleLineLayer::kButtonTag));
        ASSERT_NE(button, nullptr);
        const bool complete = button->getData().tasks.isTaskComplete();
        engine::Texture2D* shown = button->getRendererNormal()->getSpriteFrame()->getTexture();
        // The glass of a complete lesson is glass_pre.png, which the sheet lacks, so that station
        // shows the file's texture. Current and locked stations must show the sheet's.
        EXPECT_EQ(shown == sheet, !complete) << "cell " << cell->getIdx();
        onSheet += shown == sheet ? 1 : 0;
    }
    // Without this the loop would also pass if the cells in sight were all complete, or if there
    // were none.
    EXPECT_GT(onSheet, 0);
}

/// The whole screen over the sample pack (its line sheet included), counted by a renderer without a GL context.
TEST_F(LinePicturesTest, TheCourseLineScreenOfThePackDrawsInFewDrawCalls) {
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(std::string(PELORIN_ASSETS_DIR) + "/");
    ArmatureDataDeal::sharedDataDeal()->changeCurHDType(true);
    auto* renderer = new engine::Renderer();
    headless_->director()->setRenderer(renderer);
    // The director holds the renderer from here on. Releasing drops the reference that came with
    // new, so the renderer goes when the director lets go of it.
    renderer->release();

    LineChannelItem line = makeLine(150, 120);
    NewChannelInfo channel = channel5();
    pelStaticData::shareData()->setCurChannelData(channel);
    // The line and the channel are stored before the screen is created, because the screen is
    // given neither as an argument.
    data()->lineChannels[std::to_string(kChannel)] = line;
    CourseLineLayer* screen = CourseLineLayer::create();
    ASSERT_NE(screen, nullptr);
    headless_->scene()->addChild(screen);
    headless_->advance(0.5f); // the current lesson's panel opens
    ASSERT_NE(TaskPanel::current(), nullptr);
    ASSERT_TRUE(TaskPanel::current()->isVisible());
    engine::TableView* table = screen->getLineView()->getTableView();
    const float start = table->getContentOffset().x;
    unsigned most = 0;
    for (int frame = 0; frame < 40; ++frame) {
        // Sweeps the table to both sides of its start. Frames 0 to 19 move left in steps of 57
        // points down to start - 1083, frame 20 jumps back to the start, and frames 20 to 39 move
        // right up to start + 1083. Different stations come into sight on the way, and the
        // costliest frame is kept.
        table->setContentOffset(engine::Vec2(start + 57.0f * float(frame % 20) * (frame < 20 ? -1.0f : 1.0f), 0));
        headless_->step();
        most = std::max(most, headless_->director()->getRenderer()->getDrawCalls());
    }
    // The lower bound matters as much as the upper one: a screen that drew nothing would pass a
    // check for few draw calls.
    EXPECT_GE(most, 6u) << "the screen draws";
    EXPECT_LE(most, 12u) << "background, the table's clip, the stations and the panel on one sheet, the panel's "
                            "names, its cover clip, and the top bar";

    // The screen and the panel go first and a frame runs before the shared armature data is
    // destroyed, so that no node still on the scene outlives the data.
    headless_->scene()->removeAllChildren();
    TaskPanel::destoryTaskPanel();
    headless_->step();
    ArmatureDataDeal::destroyShareDataDeal();
}

} // namespace
} // namespace coursetest
