#include "effects/GeomUtil.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(GeomUtilTest, ExistsFromLibraryLoad) {
    EXPECT_NE(GeomUtil::getInstance(), nullptr);
    EXPECT_EQ(GeomUtil::getInstance(), GeomUtil::getInstance());
}

struct RectRow {
    int x, y;
    bool inside;
};

TEST(GeomUtilTest, InsideIsStrictOnEverySide) {
    // The rectangle (10, 20) .. (40, 60).
    const RectRow rows[] = {
        {25, 40, true},  {11, 21, true},  {39, 59, true},                   // inside, next to the corners
        {10, 40, false}, {40, 40, false}, {25, 20, false}, {25, 60, false}, // on each edge
        {10, 20, false}, {40, 60, false},                                   // on corners
        {9, 40, false},  {41, 40, false}, {25, 19, false}, {25, 61, false}, // beyond each edge
    };
    for (const RectRow& row : rows) {
        EXPECT_EQ(GeomUtil::getInstance()->isInRefRect(row.x, row.y, 10, 20, 30, 40), row.inside)
            << row.x << "," << row.y;
    }
}

TEST(GeomUtilTest, EmptyAndHugeRectangles) {
    EXPECT_FALSE(GeomUtil::getInstance()->isInRefRect(0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(GeomUtil::getInstance()->isInRefRect(1, 1, 0, 0, 1, 1)); // nothing lies strictly inside 1x1
    EXPECT_FALSE(GeomUtil::getInstance()->isInRefRect(5, 5, 10, 10, -4, -4));
    // A rectangle reaching past the int range still contains its inside.
    EXPECT_TRUE(GeomUtil::getInstance()->isInRefRect(INT_MAX - 1, 5, INT_MAX - 10, 0, 100, 10));
}

} // namespace
