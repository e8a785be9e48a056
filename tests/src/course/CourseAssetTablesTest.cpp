// The shipped lottery and line layout tables.

#include "LineDataFixture.h"

#include "course/CourseAssetTables.h"

namespace coursetest {
namespace {

using CourseAssetTablesTest = LineDataFixture;

TEST_F(CourseAssetTablesTest, TheLotteryTableKeepsItsLastGroupAndDefaultsTheAwardType) {
    LotteryGroups groups;
    ASSERT_TRUE(readLotteryTable(readFile(fixturePath("lottery.data")), "lottery.data", groups));
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups["1"].size(), 2u);
    const LotteryInfo& first = groups["1"][0];
    EXPECT_EQ(first.awardId, 101);
    EXPECT_EQ(first.amount, 10);
    EXPECT_EQ(first.image, "coin_a.png");
    EXPECT_EQ(first.prizeImage, "prize_a.png");
    EXPECT_EQ(first.slot, 1);
    EXPECT_EQ(first.text2, "ten coins");
    EXPECT_EQ(groups["1"][1].awardType, 2);
    ASSERT_EQ(groups["7"].size(), 2u) << "the last group needs no header after it";
    EXPECT_EQ(groups["7"][0].awardType, 1) << "six fields: the award type defaults to 1";
    EXPECT_EQ(groups["7"][1].awardType, 3);
}

struct LotteryCase {
    const char* text;
    size_t groups;
    const char* problem; // empty when the table loads
};

TEST_F(CourseAssetTablesTest, LotteryTableShapes) {
    const LotteryCase cases[] = {
        {"", 0, ""},
        {"5,1,a.png\n3\n", 1, ""},      // a prize before the first header is dropped
        {"3\n4\n4,1,a.png\n", 2, ""},   // a header without prizes gives an empty group
        {"x\n", 0, "line 1: group header is not an integer"},
        {"3\n1,2,a.png,b.png,zz\n", 0, "line 2: prize number is not an integer"},
        {"3\n1,2,../../secret.png,b.png\n", 0, "line 2: prize picture leaves its folder"},
        {"3\n\n\n1,2,a.png,/etc/passwd\n", 0, "line 4: prize picture leaves its folder"},
    };
    for (const LotteryCase& c : cases) {
        SCOPED_TRACE(c.text);
        LotteryGroups groups;
        groups["old"] = {};
        const bool ok = readLotteryTable(c.text, "vora/lottery.data", groups);
        EXPECT_EQ(ok, *c.problem == '\0');
        if (ok) {
            EXPECT_EQ(groups.size(), c.groups);
        } else {
            EXPECT_EQ(groups.count("old"), 1u) << "a failed read leaves the table";
            EXPECT_TRUE(log().contains(std::string("vora/lottery.data ") + c.problem)) << log().text();
        }
    }
}

TEST_F(CourseAssetTablesTest, TheLineLayoutTableHasSizesThenNamedPointLists) {
    LineLayoutTable table;
    ASSERT_TRUE(readLineLayoutTable(readFile(fixturePath("linepos.cfg")), "linepos.cfg", table));
    ASSERT_EQ(table.sizes.size(), 2u);
    EXPECT_EQ(table.sizes[1], engine::Size(800, 2400));
    ASSERT_EQ(table.positions.size(), 3u);
    EXPECT_EQ(table.positions[0].name, "stations");
    ASSERT_EQ(table.positions[0].points.size(), 3u);
    EXPECT_EQ(table.positions[0].points[1], engine::Vec2(30.5f, 40));
    EXPECT_EQ(table.positions[0].points[2], engine::Vec2(50, -60));
    EXPECT_EQ(table.index["stations"], (std::vector<size_t>{0, 2}));
    EXPECT_EQ(table.index["clouds"], (std::vector<size_t>{1}));

    for (const char* bad : {"1,2#3\n", "1,2\nname#1,2,3\n", "1,2\nname#nan,1\n", "1,2\nname#1e99,1\n"}) {
        SCOPED_TRACE(bad);
        LineLayoutTable untouched;
        untouched.sizes.emplace_back(1, 1);
        EXPECT_FALSE(readLineLayoutTable(bad, "vora/linepos.cfg", untouched));
        EXPECT_EQ(untouched.sizes.size(), 1u);
    }
    EXPECT_TRUE(log().contains("vora/linepos.cfg line 2: point is not two numbers \"1,2,3\"")) << log().text();
}

TEST_F(CourseAssetTablesTest, TheModelReadsBothTablesFromThePackageWhenMade) {
    ship("vora/lottery.data", readFile(fixturePath("lottery.data")));
    ship("vora/linepos.cfg", readFile(fixturePath("linepos.cfg")));
    EXPECT_EQ(data()->lotteryGroups.size(), 2u);
    EXPECT_EQ(data()->lineSizes.size(), 2u);
    EXPECT_EQ(data()->linePositions.size(), 3u);
    EXPECT_EQ(data()->linePositionIndex["stations"].size(), 2u);
}

} // namespace
} // namespace coursetest
