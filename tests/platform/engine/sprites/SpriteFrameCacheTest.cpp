/*
 * Loads small sprite sheets through SpriteFrameCache and compares the frames, log lines and
 * sprites that come out with known geometry. A sheet arrives as a plist file, a dictionary or a
 * parsed SpriteSheet, is joined with a texture in the cache and is then looked up by frame name.
 * Tests that build a Sprite by frame name fill the shared getInstance() cache, because the sprite
 * looks there. A LogCapture has to exist before the call whose messages are checked. The last
 * tests parse rectangles and check texture names without a cache.
 */
#include "SpritesTestSupport.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;
using testing_support::LogCapture;

class SpriteFrameCacheTest : public spritestest::SpritesTest {};

struct FormatCase {
    const char* plist;
    size_t frames;
    // wide.png, the rotated frame, is in formats 2 and 3 alone, hence six frames there instead of
    // five.
    bool hasRotated;
};

TEST_F(SpriteFrameCacheTest, ReadsEveryFormatWithTheSameGeometry) {
    const FormatCase cases[] = {
        {"sheet_format0.plist", 5, false},
        {"sheet_format1.plist", 5, false},
        {"sheet_format2.plist", 6, true},
        {"sheet_format3.plist", 6, true},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.plist);
        SpriteFrameCache* cache = SpriteFrameCache::create();
        // The texture is passed in because format 0 does not name one itself.
        ASSERT_TRUE(cache->addSpriteFramesWithFile(c.plist, "sheet.png"));
        EXPECT_EQ(cache->getSpriteFrameCount(), c.frames);
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(c.plist));

        SpriteFrame* green = cache->getSpriteFrameByName("green.png");
        ASSERT_NE(green, nullptr);
        EXPECT_EQ(green->getRectInPixels(), Rect(16, 0, 16, 16));
        EXPECT_FALSE(green->isRotated());
        EXPECT_EQ(green->getOriginalSizeInPixels(), Size(16, 16));

        SpriteFrame* trimmed = cache->getSpriteFrameByName("trimmed.png");
        ASSERT_NE(trimmed, nullptr);
        EXPECT_EQ(trimmed->getRectInPixels(), Rect(0, 32, 16, 16));
        // Trimming cut the 32x32 picture to 16x16, which leaves (32 - 16) / 2 = 8 pixels on a
        // side; the offset says how far the remaining part sits from the middle.
        EXPECT_EQ(trimmed->getOffsetInPixels(), Vec2(4, -4));
        EXPECT_EQ(trimmed->getOriginalSizeInPixels(), Size(32, 32));

        SpriteFrame* wide = cache->getSpriteFrameByName("wide.png");
        EXPECT_EQ(wide != nullptr, c.hasRotated);
        if (wide != nullptr) {
            EXPECT_TRUE(wide->isRotated());
            // A rotated frame has two rectangles at the same corner: one with the picture's own
            // size, 24x12, and one for the area it covers in the texture, 12x24.
            EXPECT_EQ(wide->getRectInPixels(), Rect(48, 0, 24, 12));
            EXPECT_EQ(wide->getTextureRegionInPixels(), Rect(48, 0, 12, 24));
        }
    }
}

// Without a texture argument the name comes from the sheet's metadata, and failing that from the
// plist's name with .png in place of .plist. The comparison shows that the frames use the texture
// cache's object and not a second copy.
TEST_F(SpriteFrameCacheTest, TextureComesFromMetadataOrTheSheetName) {
    SpriteFrameCache* cache = SpriteFrameCache::create();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    engine::Texture2D* texture = cache->getSpriteFrameByName("red.png")->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, engine::Director::getInstance()->getTextureCache()->getTextureForKey("sheet.png"));

    LogCapture log;
    // Format 0 names no texture: "sheet_format0.png" does not exist.
    EXPECT_FALSE(cache->addSpriteFramesWithFile("sheet_format0.plist"));
    EXPECT_TRUE(log.contains("sheet_format0.png"));
}

// An alias is another name for one frame object, so both lookups give the same pointer, and
// removing the frame by its main name takes the alias along.
TEST_F(SpriteFrameCacheTest, Format3AliasesFindTheSameFrame) {
    SpriteFrameCache* cache = SpriteFrameCache::create();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format3.plist"));
    ASSERT_NE(cache->getSpriteFrameByName("first.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("first.png"), cache->getSpriteFrameByName("red.png"));
    cache->removeSpriteFrameByName("red.png");
    EXPECT_EQ(cache->getSpriteFrameByName("first.png"), nullptr);
}

// wide.png is stored turned clockwise by a quarter: its left edge lies on top of the region and
// its top edge runs down the right side at x = 60. So the picture's top left corner reads from
// (60, 0) and its top right from (60, 24), which turns it upright on screen. The corner positions
// keep the upright size, 24x12.
TEST_F(SpriteFrameCacheTest, RotatedFrameMapsThePictureTurnedBack) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("wide.png");
    EXPECT_EQ(sprite->getContentSize(), Size(24, 12));
    engine::Quad quad = sprite->getQuad();
    // The picture's left edge lies along the top of the region (48..60, 0..24) of the 64x64 texture.
    auto uv = [](const engine::QuadVertex& v) { return Vec2(v.u * 64.0f, v.v * 64.0f); };
    EXPECT_EQ(uv(quad.tl), Vec2(60, 0));
    EXPECT_EQ(uv(quad.bl), Vec2(48, 0));
    EXPECT_EQ(uv(quad.tr), Vec2(60, 24));
    EXPECT_EQ(uv(quad.br), Vec2(48, 24));
    EXPECT_EQ(Vec2(quad.tr.x, quad.tr.y), Vec2(24, 12));
}

TEST_F(SpriteFrameCacheTest, PackingToolSheetsGiveTurnedTrimmedFramesAndAliases) {
    for (const char* sheet : {"packed_format3.plist", "packed_format3_crlf.plist", "packed_format3_bom.plist",
                              "packed_format3_utf16.plist"}) {
        SCOPED_TRACE(sheet);
        LogCapture log;
        SpriteFrameCache* cache = SpriteFrameCache::create();
        ASSERT_TRUE(cache->addSpriteFramesWithFile(sheet));
        EXPECT_EQ(log.lines(), std::vector<std::string>());
        EXPECT_EQ(cache->getSpriteFrameCount(), 4u);
        SpriteFrame* frame = cache->getSpriteFrameByName("flag_turned_trimmed.png");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isRotated());
        EXPECT_EQ(frame->getRectInPixels(), Rect(29, 0, 10, 6));
        EXPECT_EQ(frame->getTextureRegionInPixels(), Rect(29, 0, 6, 10));
        // Trimming 14x10 to 10x6 leaves 2 pixels on each side, so an offset of (-1, -1) still lies
        // inside the picture.
        EXPECT_EQ(frame->getOffsetInPixels(), Vec2(-1, -1));
        EXPECT_EQ(frame->getOriginalSizeInPixels(), Size(14, 10));
        EXPECT_EQ(cache->getSpriteFrameByName("wave_0001.png"), frame);
        EXPECT_EQ(cache->getSpriteFrameByName("wave_0002.png"), frame);
        EXPECT_EQ(cache->getSpriteFrameByName("flag_upright.png"), cache->getSpriteFrameByName("flag_turned.png"));
        EXPECT_EQ(cache->getSpriteFrameByName("flag.png")->getTexture(),
                  engine::Director::getInstance()->getTextureCache()->getTextureForKey("packed.png"));
    }
}

// A bad frame is dropped alone: the sheet still loads, good.png stays, and one log line names the
// sheet, the frame and the reason. The last three cases must load silently.
TEST_F(SpriteFrameCacheTest, Format3FramesWithMissingOrNonsenseGeometryAreLeftOutWithALogLine) {
    // Builds the inside of a frame's dictionary. A null value leaves the key out; a value that
    // starts with < goes in as it is, which lets a case put a number where a string belongs; other
    // values are wrapped in a string element.
    const auto frame = [](const char* rect, const char* size, const char* source, const char* offset, bool turned) {
        std::string keys;
        const std::pair<const char*, const char*> geometry[] = {
            {"textureRect", rect}, {"spriteSize", size}, {"spriteSourceSize", source}, {"spriteOffset", offset}};
        for (const auto& [key, value] : geometry) {
            if (value != nullptr) {
                keys += std::string("<key>") + key + "</key>" +
                        (value[0] == '<' ? value : "<string>" + std::string(value) + "</string>");
            }
        }
        return keys + "<key>textureRotated</key>" + (turned ? "<true/>" : "<false/>");
    };
    struct Case {
        const char* label;
        std::string body;   ///< the frame's dictionary
        const char* logged; ///< null: the frame loads
        Rect rect;
    };
    // An offset may use half of the trimmed space, with half a pixel more for rounding. 10 wide in
    // a source of 14 leaves 2 on each side, so 3 is refused; in 15 it leaves 2.5, so 3 passes. A
    // turned {10,6} frame covers 6x10 of the texture: from y = 8 it reaches 18, past the bottom.
    // Its rectangle may be given as {10,6} or {6,10}. Keys other than the rectangle may be
    // missing, but a malformed one drops the frame.
    const Case cases[] = {
        {"no rectangle", frame(nullptr, "{10,6}", "{10,6}", "{0,0}", false), "missing or malformed geometry", {}},
        {"garbage rectangle", frame("{{a,0},{10,6}}", "{10,6}", "{10,6}", "{0,0}", false), "missing or malformed", {}},
        {"short rectangle", frame("{{0,0},{10}}", "{10,6}", "{10,6}", "{0,0}", false), "missing or malformed", {}},
        {"sprite size a number",
         frame("{{0,0},{10,6}}", "<integer>10</integer>", "{10,6}", "{0,0}", false),
         "missing or malformed",
         {}},
        {"bad offset", frame("{{0,0},{10,6}}", "{10,6}", "{10,6}", "{0}", false), "missing or malformed", {}},
        {"empty rectangle", frame("{{0,0},{0,6}}", "{0,6}", "{10,6}", "{0,0}", false), "an empty size", {}},
        {"negative position", frame("{{-4,0},{10,6}}", "{10,6}", "{10,6}", "{0,0}", false), "negative position", {}},
        {"size disagrees", frame("{{0,0},{10,6}}", "{12,6}", "{12,6}", "{0,0}", false), "another size", {}},
        {"turned size unrotated", frame("{{0,0},{6,10}}", "{10,6}", "{10,6}", "{0,0}", false), "another size", {}},
        {"source too small", frame("{{0,0},{10,6}}", "{10,6}", "{8,6}", "{0,0}", false), "does not fit inside", {}},
        {"offset beyond the source",
         frame("{{0,0},{10,6}}", "{10,6}", "{14,10}", "{3,0}", false),
         "does not fit inside",
         {}},
        {"outside the texture", frame("{{36,0},{10,6}}", "{10,6}", "{10,6}", "{0,0}", false), "lies outside", {}},
        {"turned past the bottom", frame("{{0,8},{10,6}}", "{10,6}", "{10,6}", "{0,0}", true), "lies outside", {}},
        {"not a dictionary", "", "is not a dictionary", {}},
        // What tools write and may round.
        {"rotated, rectangle as stored", frame("{{11,0},{6,10}}", "{10,6}", "{10,6}", "{0,0}", true), nullptr,
         Rect(11, 0, 10, 6)},
        {"offset rounded by half a pixel", frame("{{0,0},{10,6}}", "{10,6}", "{15,10}", "{3,-2}", false), nullptr,
         Rect(0, 0, 10, 6)},
        {"only a rectangle", frame("{{18,0},{10,6}}", nullptr, nullptr, nullptr, false), nullptr, Rect(18, 0, 10, 6)},
    };
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage("packed.png");
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // good.png has a rectangle and nothing else, which is enough for a frame. An empty body
        // puts a plain string in place of the dictionary.
        const std::string text =
            "<plist><dict><key>frames</key><dict>"
            "<key>good.png</key><dict><key>textureRect</key><string>{{0,0},{10,6}}</string></dict>"
            "<key>bad.png</key>" +
            (c.body.empty() ? std::string("<string>x</string>") : "<dict>" + c.body + "</dict>") +
            "</dict><key>metadata</key><dict><key>format</key><integer>3</integer></dict></dict></plist>";
        LogCapture log;
        SpriteFrameCache* cache = SpriteFrameCache::create();
        ASSERT_TRUE(cache->addSpriteFramesWithDictionary(
            engine::FileUtils::getValueMapFromData(text.data(), text.size(), "bad.plist"), texture, "bad.plist"));
        EXPECT_NE(cache->getSpriteFrameByName("good.png"), nullptr);
        SpriteFrame* bad = cache->getSpriteFrameByName("bad.png");
        const std::vector<std::string> lines = log.lines();
        if (c.logged == nullptr) {
            // A missing frame turns into an empty Rect, so the comparison fails instead of
            // following a null pointer.
            EXPECT_EQ(bad != nullptr ? bad->getRectInPixels() : Rect(), c.rect);
            EXPECT_EQ(lines, std::vector<std::string>());
            continue;
        }
        EXPECT_EQ(bad, nullptr);
        EXPECT_EQ(lines.size(), 1u) << log.text();
        // EXPECT_EQ does not stop the test, so lines may be empty here and lines[0] has to be
        // guarded.
        const std::string line = lines.empty() ? std::string() : lines[0];
        EXPECT_NE(line.find("[sprites] bad.plist: frame \"bad.png\""), std::string::npos) << line;
        EXPECT_NE(line.find(c.logged), std::string::npos) << line;
    }
}

TEST_F(SpriteFrameCacheTest, FramesOutsideTheTextureAreLeftOutWithALogLine) {
    LogCapture log;
    SpriteFrameCache* cache = SpriteFrameCache::create();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("outside.plist"));
    EXPECT_NE(cache->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("beyond.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("turned.png"), nullptr);
    EXPECT_TRUE(log.contains("\"beyond.png\""));
    EXPECT_TRUE(log.contains("\"turned.png\""));
}

// A sheet whose frames are all refused still counts as added, so the call returns true. 60 + 16 =
// 76 is past the 64 pixels of the texture. A sprite made from the missing name is an object
// without texture and with size zero, not null.
TEST_F(SpriteFrameCacheTest, SheetOfOnlyBadFramesGivesEmptySprites) {
    engine::SpriteSheet sheet;
    engine::SpriteFrameInfo beyond;
    beyond.name = "beyond.png";
    beyond.rect = Rect(60, 60, 16, 16);
    beyond.originalSize = beyond.rect.size;
    sheet.frames.push_back(beyond);
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache()->addImage("sheet.png");
    LogCapture log;
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithSheet(sheet, texture, "bad"));
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("beyond.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size());
    EXPECT_TRUE(log.contains("lies outside"));
    EXPECT_TRUE(log.contains("no sprite frame named \"beyond.png\""));
}

// Parsing needs neither texture nor cache, so it can run on the worker; loading the texture and
// filling the cache stay on the test's thread. join() comes before parsed and sheet are read, or
// the two threads would race on them.
TEST_F(SpriteFrameCacheTest, SheetParsedOnAWorkerThreadFillsTheCacheOnTheEngineThread) {
    const std::string path = spritestest::fixtures() + "sheet_format2.plist";
    engine::SpriteSheet sheet;
    bool parsed = false;
    std::thread worker([&] {
        parsed = engine::SpriteSheet::parse(engine::FileUtils::getInstance()->getValueMapFromFile(path), path, sheet);
    });
    worker.join();
    ASSERT_TRUE(parsed);
    EXPECT_EQ(sheet.textureFileName, "sheet.png");
    EXPECT_EQ(sheet.textureSize, Size(64, 64));
    SpriteFrameCache* cache = SpriteFrameCache::create();
    // The last argument is the name under which the sheet is remembered, so
    // isSpriteFramesWithFileLoaded() has to be asked with the same path.
    ASSERT_TRUE(cache->addSpriteFramesWithSheet(
        sheet, engine::Director::getInstance()->getTextureCache()->addImage("sheet.png"), path));
    EXPECT_EQ(cache->getSpriteFrameCount(), 6u);
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(path));
}

TEST_F(SpriteFrameCacheTest, TextureNameThatLeavesTheFolderIsRefused) {
    LogCapture log;
    EXPECT_FALSE(SpriteFrameCache::create()->addSpriteFramesWithFile("escape.plist"));
    EXPECT_TRUE(log.contains("leaves the sheet's folder"));
}

// A file that is not there and a dictionary without frames both return false, leave the cache
// empty and write a message of their own.
TEST_F(SpriteFrameCacheTest, MissingOrMalformedSheetsLoadNothing) {
    LogCapture log;
    SpriteFrameCache* cache = SpriteFrameCache::create();
    EXPECT_FALSE(cache->addSpriteFramesWithFile("no_such_sheet.plist"));
    EXPECT_FALSE(cache->addSpriteFramesWithDictionary(
        {}, engine::Director::getInstance()->getTextureCache()->addImage("sheet.png"), "empty"));
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    EXPECT_TRUE(log.contains("no_such_sheet.plist"));
    EXPECT_TRUE(log.contains("no \"frames\""));
}

// own uses the sheet's texture but was added by hand, so it belongs to no file and survives.
// Removal goes by where a frame came from, not by its texture.
TEST_F(SpriteFrameCacheTest, RemovingByFileTakesOnlyThatFilesFrames) {
    SpriteFrameCache* cache = SpriteFrameCache::create();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    engine::SpriteFrame* own =
        SpriteFrame::createWithTexture(cache->getSpriteFrameByName("red.png")->getTexture(), Rect(0, 0, 4, 4));
    cache->addSpriteFrame(own, "own");
    cache->removeSpriteFramesFromFile("sheet_format2.plist");
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("sheet_format2.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("own"), own);
    EXPECT_EQ(cache->getSpriteFrameCount(), 1u);
}

TEST_F(SpriteFrameCacheTest, RemovingUnusedKeepsFramesInUseAndMarksTheSheetIncomplete) {
    SpriteFrameCache* cache = SpriteFrameCache::create();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    // This outside reference is what makes blue.png count as used.
    engine::RefPtr<SpriteFrame> held(cache->getSpriteFrameByName("blue.png"));
    // create() leaves the cache to the autorelease pool, so without this reference the clear below
    // would destroy it. The clear is needed because references still in the pool would make the
    // other frames look used.
    engine::RefPtr<SpriteFrameCache> keep(cache);
    engine::PoolManager::getInstance().getCurrentPool()->clear(); // as at the end of a frame
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameCount(), 1u);
    EXPECT_EQ(cache->getSpriteFrameByName("blue.png"), held.get());
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("sheet_format2.plist"));

    // Reading the sheet again completes it; removing it by file then also takes the frame that survived.
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet_format2.plist"));
    EXPECT_EQ(cache->getSpriteFrameCount(), 6u);
    // Five frames are added anew while blue.png keeps its object, so whoever held it still shares
    // the frame with the cache.
    EXPECT_EQ(cache->getSpriteFrameByName("blue.png"), held.get());
    cache->removeSpriteFramesFromFile("sheet_format2.plist");
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
}

// The shared cache holds a reference of its own to the frame handed over, so emptying the first
// cache does not take it away.
TEST_F(SpriteFrameCacheTest, SeparateInstancesDoNotShareFrames) {
    SpriteFrameCache* own = SpriteFrameCache::create();
    ASSERT_TRUE(own->addSpriteFramesWithFile("sheet_format3.plist"));
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("sheet_format3.plist"));
    SpriteFrameCache::getInstance()->addSpriteFrame(own->getSpriteFrameByName("red.png"), "red.png");
    own->removeSpriteFrames();
    EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"), nullptr);
}

struct GeometryCase {
    const char* text;
    bool ok;
    Rect rect;
};

// Spaces around numbers and braces are fine, but both pairs need exactly two finite numbers. 1e39
// fits a double yet is larger than a float can hold, about 3.4e38, so it is refused like nan.
TEST(SpriteSheetGeometry, ParsesRectanglesStrictly) {
    const GeometryCase cases[] = {
        {"{{1,2},{3,4}}", true, Rect(1, 2, 3, 4)},
        {"{ {1.5, 2}, {3 ,4} }", true, Rect(1.5f, 2, 3, 4)},
        {"{{1,2},{3}}", false, Rect()},
        {"{{1,2},{3,4,5}}", false, Rect()},
        {"{{1,x},{3,4}}", false, Rect()},
        {"{{nan,2},{3,4}}", false, Rect()},
        {"{{1e39,2},{3,4}}", false, Rect()},
        {"", false, Rect()},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.text);
        Rect rect;
        EXPECT_EQ(engine::SpriteSheet::parseRect(c.text, rect), c.ok);
        if (c.ok) {
            EXPECT_EQ(rect, c.rect);
        }
    }
}

// Two dots matter as a whole path part: a..b.png passes, a bare .. does not. The name with
// backslashes is refused although it would end up inside the folder again, and so are absolute and
// empty names.
TEST(SpriteSheetGeometry, TextureNamesStayInTheSheetsFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"sheet.png", true},     {"sub/sheet.png", true}, {"a..b.png", true},
        {"../sheet.png", false}, {"sub/../../x", false},  {"/etc/passwd", false},
        {"..", false},           {"sub\\..\\x", false},   {"", false},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(engine::FileUtils::isNameInsideFolder(name), safe) << name;
    }
}

} // namespace
