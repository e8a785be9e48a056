/*
 * Checks how cfg texts are cut into lines, into fields at '|' or ',' and into two levels at both.
 * Most tests read fields.cfg from the test data folder: one test pins its eight lines, and the
 * others address them by index, so changing that file moves the expected values of several tests.
 * Content that needs exact bytes is written to a temporary folder and opened by its full path. The
 * recurring rule is that a field written as "null" reads as an empty text through the single-value
 * getters but stays "null" in lines and in the returned lists.
 */
#include "scenes/CfgParseHelper.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"
#include "engine/files/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Texts = std::vector<std::string>;

// Copies an array of strings out so that it can be compared in one step. The casts are unchecked
// and the array is dereferenced at once, so results that may be null are compared with nullptr
// before or instead of coming here.
Texts texts(const engine::RefArray* array) {
    Texts out;
    for (engine::Ref* element : *array) {
        out.push_back(static_cast<engine::RefString*>(element)->getString());
    }
    return out;
}

class CfgParseHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource root and the writable path are set on a process-wide singleton, which
        // TearDown destroys so that the next test does not inherit them.
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath(std::string(PELORIN_SOURCE_DIR) + "/tests/data/cfg/");
        files->setWritablePath(temp_.path().string() + "/");
    }
    void TearDown() override { engine::FileUtils::destroyInstance(); }
    std::string writeTemp(const std::string& name, const std::string& content) {
        fs::path path = temp_.path() / name;
        // Binary mode keeps "\r\n" byte for byte on any platform. The stream is a temporary that
        // closes at the end of this statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    testing_support::TempDir temp_{"cfg"};
    engine::PoolManager::ScopedPool pool_;
};

TEST_F(CfgParseHelperTest, CrlfBlankLinesAndSpacesDisappear) {
    CfgParseHelper cfg("anisound.cfg");
    ASSERT_TRUE(cfg.loaded);
    EXPECT_EQ(cfg.lines, (Texts{"k0,s/a.mp3", "k1,s/b.mp3"}));
    EXPECT_EQ(cfg.getLineCount(), 2);
    EXPECT_EQ(cfg.getLine(1), "k1,s/b.mp3");
    EXPECT_EQ(cfg.getElementByComma(1, 0), "k1");
    EXPECT_EQ(cfg.getElementByComma(1, 1), "s/b.mp3");

    // The same content with plain line feeds reads the same.
    CfgParseHelper lineFeeds(writeTemp("lf.cfg", "k0,s/a.mp3\n\nk1 , s/b.mp3\n"));
    // Spaces go even around a comma: "k1 , s/b.mp3" becomes "k1,s/b.mp3".
    EXPECT_EQ(lineFeeds.lines, cfg.lines);
}

TEST_F(CfgParseHelperTest, LinesAreCountedAfterEmptyOnesAreDropped) {
    CfgParseHelper cfg("fields.cfg");
    ASSERT_TRUE(cfg.loaded);
    // The space rule does not cover tabs: the last line keeps its "\t". "null" lines are kept too
    // and count in the indices.
    EXPECT_EQ(cfg.lines, (Texts{"ab|c", "a||b", "null", "x|null|y", "12abc|-7|null|+3", "1,2|3,null,4||5",
                                "midline|NULL|null1", "\t|,"}));
}

// Empty pieces are skipped before fields are numbered, so field 1 of "a||b" is "b". A "null" field
// keeps its place: in "x|null|y" field 1 reads empty and "y" stays field 2. The match is exact,
// which is why "NULL" and "null1" come back unchanged. Indices outside the line or the file,
// negative ones included, give an empty text.
TEST_F(CfgParseHelperTest, SpliceFields) {
    CfgParseHelper cfg("fields.cfg");
    struct Case {
        int line, field;
        std::string expected;
    } cases[] = {
        {0, 0, "ab"},    {0, 1, "c"},       {1, 1, "b"},  {2, 0, ""}, {3, 1, ""},  {3, 2, "y"}, {6, 1, "NULL"},
        {6, 2, "null1"}, {6, 0, "midline"}, {7, 0, "\t"}, {0, 2, ""}, {0, -1, ""}, {99, 0, ""}, {-1, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfg.getElementBySplice(c.line, c.field), c.expected) << c.line << "/" << c.field;
    }
}

TEST_F(CfgParseHelperTest, IntegerFieldsReadTheirLeadingDigits) {
    CfgParseHelper cfg("fields.cfg");
    struct Case {
        int line, field, expected;
    } cases[] = {{4, 0, 12}, {4, 1, -7}, {4, 2, 0}, {4, 3, 3}, {2, 0, 0}, {3, 1, 0}, {0, 0, 0}, {4, 9, 0}, {50, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(cfg.getIntElementBySplice(c.line, c.field), c.expected) << c.line << "/" << c.field;
    }
}

TEST_F(CfgParseHelperTest, TwoLevelElements) {
    CfgParseHelper cfg("fields.cfg");
    struct Case {
        int line, field, element;
        std::string expected;
        bool exists;
    } cases[] = {
        {5, 0, 0, "1", true},  {5, 0, 1, "2", true},  {5, 1, 0, "3", true},  {5, 1, 1, "", true},  {5, 1, 2, "4", true},
        {5, 2, 0, "5", true},  {5, 1, 3, "", false},  {5, 3, 0, "", false},  {2, 0, 0, "", false}, {7, 1, 0, "", false},
        {5, -1, 0, "", false}, {5, 0, -1, "", false}, {40, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cfg.getElement2Hier(c.line, c.field, c.element), c.expected)
            << c.line << "/" << c.field << "/" << c.element;
        EXPECT_EQ(cfg.isExistElement2Hier(c.line, c.field, c.element), c.exists)
            << c.line << "/" << c.field << "/" << c.element;
    }
}

TEST_F(CfgParseHelperTest, CommaElementsOfLinesAndTexts) {
    CfgParseHelper cfg("fields.cfg");
    EXPECT_EQ(cfg.getElementByComma(5, 0), "1");
    EXPECT_EQ(cfg.getElementByComma(5, 1), "2|3");
    EXPECT_EQ(cfg.getElementByComma(5, 2), ""); // "null"
    EXPECT_EQ(cfg.getElementByComma(5, 3), "4||5");
    EXPECT_EQ(cfg.getElementByComma(2, 0), "");
    EXPECT_EQ(cfg.getElementByComma(5, 4), "");

    EXPECT_EQ(cfg.getFromStrByComma("null", 0), "");
    EXPECT_EQ(cfg.getFromStrByComma("1,2", 1), "2");
    // The empty piece between the two commas is dropped and the spaces removed, so "2" is element
    // 1, not 2.
    EXPECT_EQ(cfg.getFromStrByComma(" 1 ,, 2 ", 1), "2");
    EXPECT_EQ(cfg.getFromStrByComma("a,null", 1), "");
    EXPECT_EQ(cfg.getFromStrByComma("a", 3), "");
}

TEST_F(CfgParseHelperTest, ListGetters) {
    CfgParseHelper cfg("fields.cfg");
    // A line that is "null" as a whole gives no list, just as an index outside the file does;
    // callers must expect nullptr here, not an empty array.
    EXPECT_EQ(cfg.getArrBySplice(2), nullptr);
    EXPECT_EQ(cfg.getArrByComma(2), nullptr);
    EXPECT_EQ(cfg.getArr2Hier(2), nullptr);
    EXPECT_EQ(cfg.getArrBySplice(-3), nullptr);

    // The lists keep "null" as a text, unlike the single-field getters, which turn it into an
    // empty one.
    EXPECT_EQ(texts(cfg.getArrBySplice(3)), (Texts{"x", "null", "y"}));
    EXPECT_EQ(texts(cfg.getArrByComma(5)), (Texts{"1", "2|3", "null", "4||5"}));

    engine::RefArray* hier = cfg.getArr2Hier(5);
    ASSERT_NE(hier, nullptr);
    ASSERT_EQ(hier->count(), 3u);
    EXPECT_EQ(texts(static_cast<engine::RefArray*>(hier->getObjectAtIndex(0))), (Texts{"1", "2"}));
    EXPECT_EQ(texts(static_cast<engine::RefArray*>(hier->getObjectAtIndex(1))), (Texts{"3", "null", "4"}));
    EXPECT_EQ(texts(static_cast<engine::RefArray*>(hier->getObjectAtIndex(2))), (Texts{"5"}));
}

TEST_F(CfgParseHelperTest, MissingEmptyAndUnreadableFiles) {
    CfgParseHelper missing("nope.cfg");
    EXPECT_FALSE(missing.loaded);
    EXPECT_TRUE(missing.lines.empty());
    EXPECT_EQ(missing.getLineCount(), 0);
    EXPECT_EQ(missing.getLine(0), "");
    EXPECT_EQ(missing.getArrBySplice(0), nullptr);

    // An empty file counts as loaded; a missing one does not. Both have zero lines, so loaded is
    // what tells them apart.
    CfgParseHelper empty("empty.cfg");
    EXPECT_TRUE(empty.loaded);
    EXPECT_EQ(empty.getLineCount(), 0);

    // Line ends, spaces and the bytes E3 80 80 are all removed, so the file loads but no line
    // remains.
    CfgParseHelper blank(writeTemp("blank.cfg", "\r\n \n\xE3\x80\x80\r\r\n"));
    EXPECT_TRUE(blank.loaded);
    EXPECT_EQ(blank.getLineCount(), 0);

    // A folder exists at the path but has no text to read, so it must be reported like a missing
    // file.
    fs::create_directories(temp_.path() / "folder.cfg");
    CfgParseHelper folder((temp_.path() / "folder.cfg").string());
    EXPECT_FALSE(folder.loaded);
    EXPECT_TRUE(folder.lines.empty());
}

// Files saved by common Windows editors start with a UTF-8 byte-order mark; only a leading one is dropped.
TEST_F(CfgParseHelperTest, LeadingByteOrderMarkIsNotPartOfTheFirstLine) {
    CfgParseHelper cfg(writeTemp("bom.cfg", "\xEF\xBB\xBFnull\r\nk1|\xEF\xBB\xBFv\r\n"));
    ASSERT_TRUE(cfg.loaded);
    EXPECT_EQ(cfg.lines, (Texts{"null", "k1|\xEF\xBB\xBFv"}));
    // The first line is recognised as "null" and reads empty; were the mark still in front of it,
    // the comparison would fail and the text would come back.
    EXPECT_EQ(cfg.getLine(0), "");
    EXPECT_EQ(cfg.getArrBySplice(0), nullptr);

    CfgParseHelper onlyMark(writeTemp("mark.cfg", "\xEF\xBB\xBF"));
    EXPECT_TRUE(onlyMark.loaded);
    EXPECT_EQ(onlyMark.getLineCount(), 0);

    // Texts read elsewhere (layouts, sayings, collections) are split here too.
    EXPECT_EQ(CfgParseHelper::splitLines("\xEF\xBB\xBF"
                                         "bg.png\nk"),
              (Texts{"bg.png", "k"}));
}

TEST_F(CfgParseHelperTest, SplitLinesRemovesEveryCarriageReturn) {
    // A carriage return inside a line is deleted without splitting it: "a\rb" becomes "ab".
    EXPECT_EQ(CfgParseHelper::splitLines("a\rb\r\nc\r"), (Texts{"ab", "c"}));
    EXPECT_EQ(CfgParseHelper::splitLines(""), Texts{});
    EXPECT_EQ(CfgParseHelper::splitLines("\n\n"), Texts{});
}

} // namespace
