// Golden image of scroll and table views clipping coloured cells, drawn headless. Everything sits on whole pixels.

#include "engine/scene/LayerColor.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableView.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

namespace {

using engine::Color4B;
using engine::LayerColor;
using engine::Size;
using engine::Vec2;

const Color4B Palette[] = {Color4B(230, 60, 60, 255),  Color4B(60, 200, 80, 255),  Color4B(60, 100, 230, 255),
                           Color4B(240, 200, 40, 255), Color4B(200, 70, 220, 255), Color4B(40, 210, 210, 255)};

/// Six rows of 32 points, each a colour bar narrower than the table so the table's own clip shows on the sides.
class ColourRows : public engine::TableViewDataSource {
public:
    Size cellSizeForTable(engine::TableView*) override { return Size(80, 32); }
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, ssize_t idx) override {
        engine::TableViewCell* cell = table->dequeueCell();
        if (cell == nullptr) {
            cell = engine::TableViewCell::create();
            cell->addChild(LayerColor::create(Color4B(), 72, 28), 0, 1);
        }
        auto* bar = static_cast<LayerColor*>(cell->getChildByTag(1));
        const Color4B& colour = Palette[idx % 6];
        bar->setColor(engine::Color3B(colour.r, colour.g, colour.b));
        bar->setOpacity(colour.a);
        bar->setPosition(4, 2);
        return cell;
    }
    ssize_t numberOfCellsInTableView(engine::TableView*) override { return 6; }
};

TEST(ScrollViewScreenshot, ContentIsClippedToTheView) {
    testing_support::Screenshot shot(256, 128);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    shot.scene()->addChild(LayerColor::create(Color4B(40, 40, 40, 255), 256, 128), -1);

    // Left: a horizontal strip of six 40-point cells, scrolled so both edges cut a cell.
    engine::ScrollView* strip = engine::ScrollView::create(Size(120, 64));
    strip->setDirection(engine::ScrollView::Direction::HORIZONTAL);
    strip->setContentSize(Size(240, 64));
    strip->setPosition(16, 32);
    for (int i = 0; i < 6; ++i) {
        LayerColor* cell = LayerColor::create(Palette[i], 36, 64);
        cell->setPosition(float(i * 40), 0);
        strip->addChild(cell);
    }
    strip->setContentOffset(Vec2(-50, 0));
    shot.scene()->addChild(strip);

    // Right: a table view of rows, top down, scrolled by 20 points so the top row is cut.
    ColourRows rows;
    engine::TableView* table = engine::TableView::create(&rows, Size(80, 96));
    table->setVerticalFillOrder(engine::TableView::VerticalFillOrder::TOP_DOWN);
    table->setPosition(160, 16);
    shot.scene()->addChild(table);
    table->reloadData();
    table->setContentOffset(table->getContentOffset() + Vec2(0, 20));

    EXPECT_TRUE(shot.matchesGolden("ui_scroll_views"));
    EXPECT_EQ(table->getUsedCells().size(), 4u);
}

} // namespace
