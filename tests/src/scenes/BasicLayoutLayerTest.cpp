/*
 * Checks how BasicLayoutLayer turns a layout text into a background name and a list of character
 * entries, and how it builds children from them. The first two tests call the static parser
 * directly and compare the entries field by field; the other two write layout files into a package
 * folder, call setBackGround on a layer in the running scene and inspect the result. The interface
 * type and the HD flag are shared by the whole process, so the test that changes them also puts
 * them back.
 */
#include "scenes/BasicLayoutLayer.h"

#include "LoadingTestSupport.h"
#include "characters/TouchArmature.h"
#include "engine/sprites/Sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using loadingtest::kTestData;

// Replaces the four character callbacks with ones that append a word to calls, so a test can check
// that a callback reached the layer.
class RecordingLayout : public BasicLayoutLayer {
public:
    // autorelease gives up the creating reference, so the tests hold the layer in a RefPtr, which
    // also keeps it alive after it leaves the scene.
    static RecordingLayout* create() {
        auto* layer = new RecordingLayout();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void ArmatrueTouchBegan(engine::Ref*) override { calls.push_back("began"); }
    void ArmatrueTouchMove(engine::Ref*) override { calls.push_back("moved"); }
    void ArmatrueTouchEnd(engine::Ref*) override { calls.push_back("ended"); }
    void ArmatrueFinished(engine::Ref*) override { calls.push_back("finished"); }
    std::vector<std::string> calls;
};

class BasicLayoutLayerTest : public loadingtest::LoadingFixture {
protected:
    ArmatureDataDeal* deal() { return ArmatureDataDeal::sharedDataDeal(); }
};

// Expected values of one character line, with the position split into x and y. A last field of
// "null" is expected as an empty extra.
struct Entry {
    std::string name;
    int type;
    float x, y, scale;
    std::string extra;
};

TEST_F(BasicLayoutLayerTest, LayoutLinesFollowTheReadingRules) {
    // Interface type 4 on a 1280×720 frame: configured values pass unchanged, the wide-screen span is 53.
    struct Case {
        const char* name;
        const char* text;
        bool result;
        std::string bg;
        std::vector<Entry> entries;
    };
    // Asked from the shared object instead of written out, so the two retired names are compared
    // with whatever id it gives for the breathing loop.
    const std::string huxi = deal()->doGetV50AnimationRealID("PELN_huxi");
    // With flag 1 the span is added to x alone: 100 becomes 100 + 53 = 153 and -5 becomes 48,
    // while y stays 200 and 7. A sixth field is accepted and dropped. When a later line fails, the
    // result is false but the entries read before it stay in the list.
    const std::vector<Case> cases = {
        {"only the background line", "bg.png\n", true, "bg.png", {}},
        {"a character", "bg.png\nPEL6ZH|1|100,200|1.5|null\n", true, "bg.png", {{"PEL6ZH", 1, 100, 200, 1.5f, ""}}},
        {"shift flag 1 moves every x by the span",
         "bg.png|1\nA|0|100,200|1|e\nB|1|-5,7|2|x|ignored\n",
         true,
         "bg.png",
         {{"A", 0, 153, 200, 1, "e"}, {"B", 1, 48, 7, 2, "x"}}},
        {"shift flag other than 1 does nothing",
         "bg.png|2\nA|0|100,200|1|e\n",
         true,
         "bg.png",
         {{"A", 0, 100, 200, 1, "e"}}},
        {"four fields stop the whole layout",
         "bg.png\nA|0|1,2|1|e\nB|1|3,4|1\nC|0|5,6|1|e\n",
         false,
         "bg.png",
         {{"A", 0, 1, 2, 1, "e"}}},
        {"a position of one element stops it", "bg.png\nA|0|12|1|e\n", false, "bg.png", {}},
        {"empty fields are dropped before counting",
         "bg.png\nA||0|1,2|1|e\nB|0||1,2|1\n",
         false,
         "bg.png",
         {{"A", 0, 1, 2, 1, "e"}}},
        {"carriage returns, spaces and blank lines",
         "\r\n bg .png \r\n\r\n A | 1 | 10 , 20 | 2 | x \r\n",
         true,
         "bg.png",
         {{"A", 1, 10, 20, 2, "x"}}},
        {"retired names map to the breathing loop",
         "null\nSMGZG_chuang_PEL|0|0,0|1|null\nHGN_chuang_PEL|0|0,0|1|null\n",
         true,
         "null",
         {{huxi, 0, 0, 0, 1, ""}, {huxi, 0, 0, 0, 1, ""}}},
        {"empty text", "", false, "", {}},
        {"blank lines only", "\n \r\n", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with old content, so a parser that appended to the list or left it
        // untouched on failure would be caught by the size check below.
        std::string bg = "stale";
        ArmConfigList configs = {{"stale", _ConFigstuct()}};
        EXPECT_EQ(BasicLayoutLayer::parseLayoutText(c.text, false, bg, configs), c.result);
        // On a failed parse with no expected name the background is left unchecked: for empty text
        // the test makes no promise about what the string holds.
        if (!c.bg.empty() || c.result) {
            EXPECT_EQ(bg, c.bg);
        }
        // An assertion, not an expectation, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(configs.size(), c.entries.size());
        for (size_t i = 0; i < configs.size(); ++i) {
            EXPECT_EQ(configs[i].first, c.entries[i].name);
            EXPECT_EQ(configs[i].second.type, c.entries[i].type);
            EXPECT_FLOAT_EQ(configs[i].second.x, c.entries[i].x);
            EXPECT_FLOAT_EQ(configs[i].second.y, c.entries[i].y);
            EXPECT_FLOAT_EQ(configs[i].second.scale, c.entries[i].scale);
            EXPECT_EQ(configs[i].second.extra, c.entries[i].extra);
        }
    }
}

TEST_F(BasicLayoutLayerTest, LegacyCoordinatesUseTheOldRules) {
    std::string bg;
    ArmConfigList configs;
    // Not interface type 0: the 1024 profile's transforms, and half the scale off an HD screen.
    deal()->changeCurHDType(false);
    // The third argument selects the old rules. For y = 200 the expected value is 720 - 200 *
    // 0.5546875 = 609.0625, and scale 2 becomes 0.5 * 2 * 0.5546875 = 0.5546875. The shift flag
    // still adds 53 to x after the transform.
    ASSERT_TRUE(BasicLayoutLayer::parseLayoutText("bg.png|1\nA|0|100,200|2|e\n", true, bg, configs));
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_FLOAT_EQ(configs[0].second.x, deal()->transConfigPosX(100, INTERFACE_TYPE_1024) + 53.0f);
    EXPECT_FLOAT_EQ(configs[0].second.y, 720.0f - 200.0f * 0.5546875f);
    EXPECT_FLOAT_EQ(configs[0].second.scale, 0.5f * 2.0f * 0.5546875f);
    // The flag lives in the shared object, so it must be back before the next block and the other
    // tests run.
    deal()->changeCurHDType(true);

    // Interface type 0 (320×480, not a tall phone): k = 480 / 1024, no span shift.
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_320);
    // With k = 480 / 1024 = 0.46875, x = 1024 gives 480, y = 512 gives 480 - 240 = 240 plus twice
    // the span, and scale 2 gives 0.9375. The text still carries flag 1, yet x gets no extra 53.
    ASSERT_TRUE(BasicLayoutLayer::parseLayoutText("bg.png|1\nA|0|1024,512|2|e\n", true, bg, configs));
    ASSERT_EQ(configs.size(), 1u);
    const float k = (deal()->isvIphone5() ? 568.0f : 480.0f) / 1024.0f;
    EXPECT_FLOAT_EQ(configs[0].second.x, 1024.0f * k);
    EXPECT_FLOAT_EQ(configs[0].second.y, 480.0f - 512.0f * k + 2.0f * float(deal()->getIphone5Span()));
    EXPECT_FLOAT_EQ(configs[0].second.scale, 2.0f * k * 1.0f);
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
}

TEST_F(BasicLayoutLayerTest, SetBackGroundBuildsThePictureAndTheCharacters) {
    startProcess(package());
    // The picture is stored under the "os5-" name alone, so asking for bg.png has to fall back to
    // it.
    copyFile(kTestData + "sprites/photo.png", package() + "img/os5-bg.png");
    writeFile(package() + "one.cfg", "bg.png\n");
    writeFile(package() + "two.cfg", "bg.png\nNOBODY|1|300,400|0.5|null\nOTHER|0|1,2|1|z\n");
    writeFile(package() + "bad.cfg", "bg.png\nNOBODY|1|300,400|0.5|null\nOTHER|0|1,2|1\n");

    // Characters hold the layer as their callback target until they leave the scene, so every layer here is
    // shown and removed.
    // Only line 0: the picture (the "os5-" cut when the plain one is missing) and no characters.
    engine::RefPtr<RecordingLayout> layer(RecordingLayout::create());
    director_->scene()->addChild(layer.get());
    layer->setBackGround("one.cfg", "img/", true, false);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(layer->getBackGrondPath(), "img/os5-bg.png");
    auto* picture = dynamic_cast<engine::Sprite*>(layer->getChildren()[0]);
    ASSERT_NE(picture, nullptr);
    // 640, 360 is the centre of the 1280×720 frame.
    EXPECT_EQ(picture->getPosition(), engine::Vec2(640, 360));
    EXPECT_FLOAT_EQ(picture->getScale(), deal()->getBgNodeScale(picture));
    EXPECT_EQ(layer->dogetPelArmConfig(), nullptr);

    // Characters are made even when their armature is missing (empty, with the character's log line).
    engine::RefPtr<RecordingLayout> two(RecordingLayout::create());
    director_->scene()->addChild(two.get());
    two->setBackGround("two.cfg", "img/", true, false);
    // One picture and two characters; neither NOBODY nor OTHER has armature data.
    EXPECT_EQ(two->getChildrenCount(), 3u);
    _ConFigstuct* mascot = two->dogetPelArmConfig();
    ASSERT_NE(mascot, nullptr);
    ASSERT_NE(mascot->armature, nullptr);
    EXPECT_EQ(mascot->armature->getPosition(), engine::Vec2(300, 400));
    EXPECT_FLOAT_EQ(mascot->armature->getScale(), 0.5f);
    EXPECT_EQ(mascot->armature->getTagValue(), 1);
    // The lookup returns the address of the stored entry, not a copy, so such a pointer is good
    // only while the list is unchanged.
    EXPECT_EQ(two->dogetArmConfigbyName("OTHER"), &two->getArmConfigs()[1].second);
    two->stopAllchildArm();

    // A bad character line builds nothing at all, not even the picture.
    engine::RefPtr<RecordingLayout> bad(RecordingLayout::create());
    director_->scene()->addChild(bad.get());
    // The first character line is valid and the second has four fields. The parser alone would
    // keep the first entry, but setBackGround must give up before it adds any child.
    bad->setBackGround("bad.cfg", "img/", true, false);
    EXPECT_EQ(bad->getChildrenCount(), 0u);
    EXPECT_TRUE(bad->getBackGrondPath().empty());

    // A missing layout file builds nothing either.
    engine::RefPtr<RecordingLayout> missing(RecordingLayout::create());
    director_->scene()->addChild(missing.get());
    missing->setBackGround("nowhere.cfg", "img/", true, false);
    EXPECT_EQ(missing->getChildrenCount(), 0u);
    director_->scene()->removeAllChildren();
}

TEST_F(BasicLayoutLayerTest, CharactersReportTheirMovementEndsToTheLayer) {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    ASSERT_TRUE(factory->loadDragonBonesData("armAnimations/anipel/PEL6.xml"));
    // A background of "null" makes no picture, which is why a single child is counted at the end.
    writeFile(package() + "layout.cfg", "null\nPEL6ZH|1|300,200|1|null\n");
    deal(); // the search paths of this process
    // Added after deal() has set up its search paths, so that the layout file in the package
    // folder can be found as well as the armature data.
    engine::FileUtils::getInstance()->addSearchPath(package());
    engine::RefPtr<RecordingLayout> layer(RecordingLayout::create());
    director_->scene()->addChild(layer.get());
    layer->setBackGround("layout.cfg", "img/", true, false);
    _ConFigstuct* mascot = layer->dogetPelArmConfig();
    ASSERT_NE(mascot, nullptr);
    ASSERT_NE(mascot->armature->getArmature(), nullptr);
    mascot->armature->playByIndex(2, 0); // "PEL6_blink", 12 frames once
    // 30 frames are well past the 12 of the animation, so the end must have been reported by then.
    frames(30);
    // Searches the whole list, since other callbacks may be recorded around the one that matters.
    EXPECT_NE(std::find(layer->calls.begin(), layer->calls.end(), "finished"), layer->calls.end());

    // Leaving the scene clears the entries; the characters stay as children.
    layer->removeFromParent();
    EXPECT_TRUE(layer->getArmConfigs().empty());
    EXPECT_EQ(layer->getChildrenCount(), 1u);
}

} // namespace
