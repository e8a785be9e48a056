/*
 * Runs texture atlas XML, from fixture files and from strings in the tests, through the parser and
 * checks both the returned data and the lines it logs. Every test but the last goes through one
 * helper that passes a fixed source name, which the expected messages then start with. Where the
 * log is checked, its capture is made before the parse and lives for one case, so lines of one
 * case can't count in the next. The last test leaves the parser out and fills the region list and
 * its name index by hand.
 */
#include "SkeletonTestSupport.h"

#include "skeleton/TextureAtlasParser.h"

#include <gtest/gtest.h>

namespace {

using namespace skeleton;
using namespace skeleton_test;

std::shared_ptr<const TextureAtlasData> parseAtlas(const std::string& xml) {
    return parseTextureAtlas(xml.data(), xml.size(), "atlas.xml");
}

TEST(TextureAtlasParserTest, FixtureRegionsWithTrimmingAndRotation) {
    LogCapture logs;
    auto atlas = parseAtlas(readFixture("hero_atlas.xml"));
    ASSERT_TRUE(atlas);
    EXPECT_TRUE(logs.lines.empty()) << logs.all();
    EXPECT_EQ(atlas->name, "hero");
    EXPECT_EQ(atlas->imagePath, "hero.png");
    EXPECT_EQ(atlas->imageWidth, 256);
    EXPECT_EQ(atlas->format, 1);
    EXPECT_EQ(atlas->regions.size(), 8u);
    const TextureRegion* arm = atlas->getRegion("arm");
    ASSERT_TRUE(arm);
    // A negative frame offset means trimming: the stored region starts 2 pixels to the right of
    // the full picture's left edge.
    EXPECT_EQ(arm->frameX, -2);
    EXPECT_EQ(arm->frameWidth, 24);
    const TextureRegion* body = atlas->getRegion("body");
    EXPECT_EQ(body->frameWidth, 60) << "untrimmed: the frame is the region";
    const TextureRegion* party = atlas->getRegion("head_party");
    EXPECT_TRUE(party->rotated);
    EXPECT_EQ(party->frameWidth, 64) << "a turned region's picture is its height wide";
    EXPECT_EQ(atlas->getRegion("nope"), nullptr);
}

TEST(TextureAtlasParserTest, PackingToolAtlasesWithTurnedRegionsAScaleAndOtherLineEnds) {
    struct Case {
        const char* file;
        float scale; ///< as stated; 0: none
    } const cases[] = {
        {"packed_atlas.xml", 0.0f},
        {"packed_atlas_crlf.xml", 0.0f},
        {"packed_atlas_bom.xml", 0.0f},
        {"packed_atlas_scale2.xml", 2.0f},
    };
    // The first three files must give identical numbers whatever their line ends or byte-order
    // mark; the last has them all doubled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture logs;
        auto atlas = parseAtlas(readFixture(c.file));
        ASSERT_TRUE(atlas);
        EXPECT_TRUE(logs.lines.empty()) << logs.all();
        EXPECT_EQ(atlas->scale, c.scale);
        ASSERT_EQ(atlas->regions.size(), 4u);
        // In pixels, as stored: the twice-as-large picture has every number doubled.
        const int k = c.scale > 0.0f ? static_cast<int>(c.scale) : 1;
        const TextureRegion* turned = atlas->getRegion("flag_turned_trimmed");
        ASSERT_TRUE(turned);
        EXPECT_TRUE(turned->rotated);
        // Width and height are those of the turned region as stored, while the frame describes the
        // upright picture. At k = 1 the upright part is 10 wide and 6 high in a 14x10 frame,
        // offset by 1 and 3, so 3 pixels were trimmed at the right and 1 at the bottom. At k = 2
        // the region starts at x 58 and its frame is 28x20.
        EXPECT_EQ(turned->x, 29 * k);
        EXPECT_EQ(turned->width, 6 * k);
        EXPECT_EQ(turned->height, 10 * k);
        EXPECT_EQ(turned->frameX, -1 * k);
        EXPECT_EQ(turned->frameY, -3 * k);
        EXPECT_EQ(turned->frameWidth, 14 * k);
        EXPECT_EQ(turned->frameHeight, 10 * k);
        const TextureRegion* upright = atlas->getRegion("flag_turned");
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->frameWidth, 10 * k) << "an untrimmed turned region's picture is its height wide";
    }
}

TEST(TextureAtlasParserTest, AScaleThatIsNoneOrOutOfRangeIsIgnoredWithALogLine) {
    struct Case {
        const char* attribute;
        float scale;
        const char* logged; ///< null: no line
    } const cases[] = {
        {"", 0.0f, nullptr},
        {R"(scale="0.5")", 0.5f, nullptr},
        {R"(scale="4")", 4.0f, nullptr},
        {R"(scale="0")", 0.0f, "scale=\"0\" is outside 0.01..100"},
        {R"(scale="-2")", 0.0f, "is outside"},
        {R"(scale="1e9")", 0.0f, "is outside"},
        {R"(scale="two")", 0.0f, "scale=\"two\" is not a number"},
        {R"(scale="nan")", 0.0f, "is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        LogCapture logs;
        // The attribute is spliced into the opening tag, so the empty case gives a tag with no
        // scale at all.
        auto atlas = parseAtlas(std::string(R"(<TextureAtlas imagePath="a.png" )") + c.attribute +
                                R"(><SubTexture name="r" x="0" y="0" width="4" height="4"/></TextureAtlas>)");
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->scale, c.scale);
        // A bad scale costs only the scale: it falls back to 0 and the region is still read.
        EXPECT_EQ(atlas->regions.size(), 1u);
        if (c.logged == nullptr) {
            EXPECT_TRUE(logs.lines.empty()) << logs.all();
        } else {
            EXPECT_EQ(logs.lines.size(), 1u) << logs.all();
            EXPECT_TRUE(logs.contains("[skeleton] atlas.xml: <TextureAtlas>")) << logs.all();
            EXPECT_TRUE(logs.contains(c.logged)) << logs.all();
        }
    }
}

// The bad region follows a good one, so the log counts it as SubTexture 1, from zero. In the
// 120x60 image, 100 + 30 = 130 passes the right edge and 55 + 10 = 65 the bottom. The huge
// position guards the check itself: 2147483000 + 1000 doesn't fit a 32-bit int, and a wrapped,
// negative sum would look as if it were inside.
TEST(TextureAtlasParserTest, BadRegionsAreLeftOutAndTheRestKept) {
    struct Case {
        const char* name;
        std::string subTexture;
        const char* logged;
    } const cases[] = {
        {"outside the image", R"(<SubTexture name="r" x="100" y="0" width="30" height="10"/>)", "outside the 120x60"},
        {"below the image", R"(<SubTexture name="r" x="0" y="55" width="30" height="10"/>)", "outside"},
        {"huge position", R"(<SubTexture name="r" x="2147483000" y="0" width="1000" height="10"/>)", "outside"},
        {"negative position", R"(<SubTexture name="r" x="-1" y="0" width="3" height="3"/>)", "negative position"},
        {"empty size", R"(<SubTexture name="r" x="0" y="0" width="0" height="3"/>)", "empty size"},
        {"missing size", R"(<SubTexture name="r" x="0" y="0"/>)", "needs x, y, width and height"},
        {"no name", R"(<SubTexture x="0" y="0" width="3" height="3"/>)", "has no name"},
        {"repeated name", R"(<SubTexture name="good" x="0" y="0" width="3" height="3"/>)", "repeats a name"},
        {"garbage number", R"(<SubTexture name="r" x="zero" y="0" width="3" height="3"/>)", "not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        auto atlas = parseAtlas(R"(<TextureAtlas imagePath="a.png" width="120" height="60">
            <SubTexture name="good" x="0" y="0" width="10" height="10"/>)" +
                                c.subTexture + "</TextureAtlas>");
        ASSERT_TRUE(atlas);
        EXPECT_TRUE(logs.contains(c.logged)) << logs.all();
        EXPECT_TRUE(logs.contains("[skeleton] atlas.xml: SubTexture 1")) << logs.all();
        ASSERT_EQ(atlas->regions.size(), 1u);
        EXPECT_EQ(atlas->regions[0].name, "good");
        // Width 10 tells the first "good" from its repeat, which is 3 wide.
        EXPECT_EQ(atlas->regions[0].width, 10);
    }
}

TEST(TextureAtlasParserTest, MalformedOrForeignDocumentsGiveNothing) {
    for (const std::string xml : {"<TextureAtlas><SubTexture", "<plist/>", ""}) {
        LogCapture logs;
        EXPECT_EQ(parseAtlas(xml), nullptr) << xml;
        EXPECT_TRUE(logs.contains("[skeleton] atlas.xml: not an atlas")) << logs.all();
    }
}

TEST(TextureAtlasParserTest, AFileMalformedFurtherOnLogsOnlyThatWithItsLine) {
    LogCapture logs;
    EXPECT_EQ(parseAtlas("<TextureAtlas imagePath='a.png'>\n<SubTexture name='r'/>\n<SubTexture name='s' x='1\n"),
              nullptr);
    ASSERT_EQ(logs.lines.size(), 1u) << logs.all();
    EXPECT_EQ(logs.lines[0],
              "[skeleton] atlas.xml: not an atlas: an attribute value without its closing quote at line 3");
}

TEST(TextureAtlasParserTest, RegionsWithoutAStatedImageSizeAreNotBoundsChecked) {
    // With no width on the atlas there is no edge to compare x = 5000 with, so the region is kept.
    auto atlas = parseAtlas(R"(<TextureAtlas imagePath="a.png"><SubTexture name="r" x="5000" y="0" width="30"
        height="10"/></TextureAtlas>)");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->regions.size(), 1u);
}

} // namespace

TEST(TextureAtlasParserTest, RegionIndexFindsEveryNameAcrossGrowthAndKeepsTheFirstOfTwins) {
    TextureAtlasData atlas;
    // Enough names to regrow the table several times, a shared prefix (as in real atlases) and the empty name.
    for (int i = 0; i < 200; ++i) {
        TextureRegion region;
        region.name = i == 0 ? std::string() : "part_" + std::to_string(i);
        // The index stores positions in the list, so the insert comes before the push: the size at
        // that moment is the place the region is about to take.
        atlas.regionIndex.insert(region.name, atlas.regions.size());
        atlas.regions.push_back(region);
    }
    TextureRegion twin;
    twin.name = "part_7";
    twin.x = 99;
    // The twin goes in at position 200, but a lookup must still give position 7, whose x is 0 and
    // not 99.
    atlas.regionIndex.insert(twin.name, atlas.regions.size());
    atlas.regions.push_back(twin);

    for (size_t i = 0; i < 200; ++i) {
        // Comparing addresses proves that the very entry was found, not just one of the same name.
        // The loop stops before the twin, which can't be found by its name.
        ASSERT_EQ(atlas.getRegion(atlas.regions[i].name), &atlas.regions[i]) << i;
    }
    EXPECT_EQ(atlas.getRegion("part_7")->x, 0) << "the first region of a name is found";
    // One name lies just past the last number and the other is only the shared prefix, so neither
    // a near nor a partial match may count.
    EXPECT_EQ(atlas.getRegion("part_200"), nullptr);
    EXPECT_EQ(atlas.getRegion("part_"), nullptr);
    EXPECT_EQ(TextureAtlasData().getRegion("part_1"), nullptr) << "an empty index finds nothing";
}
