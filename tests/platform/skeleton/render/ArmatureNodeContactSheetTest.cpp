// Every sample character in assets/ built by the engine factory and posed through each of its movements. With
// PELORIN_WRITE_CONTACT_SHEET=<file.png> in the environment it also draws them headless, a strip of frames per
// movement, into one contact sheet (docs/images/characters.png is made this way).

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/label/Label.h"
#include "engine/render/Image.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"
#include "skeleton/EngineFactory.h"
#include "support/AssetFiles.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Must stay at 2 or more, since a movement that doesn't loop is divided into kFrames - 1 steps.
constexpr int kFrames = 4;
constexpr int kCell = 72;
constexpr int kLabel = 16;
constexpr int kGap = 8;
constexpr int kStripsPerRow = 4;
constexpr int kStripWidth = kFrames * kCell;
constexpr int kStripHeight = kLabel + kCell;
// With these numbers a strip is 288x88 pixels and the sheet 4 * (288 + 8) + 8 = 1192 wide, with a
// gap on both outer sides.
constexpr int kSheetWidth = kStripsPerRow * (kStripWidth + kGap) + kGap;
const engine::Color4B kBackground(246, 244, 238, 255);

/// The system shows every sample picture at twice its size (the pictures are drawn at half size).
class SampleFactory : public skeleton::EngineFactory {
protected:
    engine::Sprite* generateDisplayByFrame(engine::SpriteFrame* frame,
                                           const skeleton::DisplayData& display) const override {
        engine::Sprite* sprite = EngineFactory::generateDisplayByFrame(frame, display);
        sprite->setScale(2.0f);
        return sprite;
    }
};

/// One strip of the sheet: an armature of a skeleton file, a skin, a movement.
struct Strip {
    // The name the file was registered under, its stem; pose() needs it again to look up the frame
    // rate.
    std::string skeleton;
    std::string armature;
    // Empty when the armature has no skins.
    std::string skin;
    std::string movement;
    // In frames, not seconds; pose() converts by the skeleton's frame rate.
    int duration = 0;
    bool loops = false;
};

/// Loads every skeleton file and atlas of the sample pack; answers the strips to draw, in file order.
std::vector<Strip> loadSamples(SampleFactory& factory) {
    const fs::path assets(PELORIN_ASSETS_DIR);
    for (const fs::path& atlas : testing_support::filesEndingWith(assets / "HDRes", ".atlas")) {
        factory.loadTextureAtlas(atlas.string(), atlas.stem().string());
    }
    std::vector<Strip> strips;
    for (const fs::path& file : testing_support::filesEndingWith(assets / "armAnimations", ".xml")) {
        if (file.string().find("/oldAnimation/") != std::string::npos) {
            continue; // the legacy engine's files, not skeletal data
        }
        const std::string name = file.stem().string();
        const auto data = factory.loadSkeletonData(file.string(), name);
        // A file that gives no data adds no strips, and the loading goes on with the next one.
        if (!data) {
            continue;
        }
        for (const skeleton::ArmatureData& armature : data->armatures) {
            // The lower limit of 1 lets an armature without skins go round once, with an empty
            // skin name. Five movements give 5 strips without skins or with one skin, and 6 with
            // two skins.
            for (size_t s = 0; s < std::max<size_t>(armature.skins.size(), 1); ++s) {
                const std::string skin = s < armature.skins.size() ? armature.skins[s].name : std::string();
                for (const skeleton::AnimationData& movement : armature.animations) {
                    strips.push_back(
                        {name, armature.name, skin, movement.name, movement.duration, movement.playTimes == 0});
                    if (s > 0) {
                        break; // other skins: their first movement shows the look
                    }
                }
            }
        }
    }
    return strips;
}

/// The frames of a strip: evenly over one play; a loop leaves out its last frame, which equals its first.
float frameOf(const Strip& strip, int index) {
    // For a duration of 30, a loop is shown at frames 0, 7.5, 15 and 22.5, and a movement that
    // ends at 0, 10, 20 and 30.
    const int steps = strip.loops ? kFrames : kFrames - 1;
    return static_cast<float>(strip.duration) * static_cast<float>(index) / static_cast<float>(steps);
}

// Builds a new node for each call and moves it to the given frame, which may be fractional. The
// result is null when the factory can't build the armature, so callers check it before use.
skeleton::ArmatureNode* pose(SampleFactory& factory, const Strip& strip, float frame) {
    skeleton::ArmatureNode* node = factory.buildArmatureNode(strip.armature, strip.skeleton, strip.skin);
    if (node) {
        node->getArmature()->getAnimation().gotoAndPlay(strip.movement, 0.0f);
        // Frames over frames per second gives seconds: frame 12 at 24 per second is 0.5. The
        // movement has to be started first, as this advances whatever is playing.
        node->getArmature()->advanceTime(frame / factory.getSkeletonData(strip.skeleton)->frameRate);
    }
    return node;
}

engine::Label* label(const std::string& text, float x, float y) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "", 11.0f);
    label->setTextColor(engine::Color4B(40, 40, 40, 255));
    // Anchored at the middle of its left edge, so x is where the text starts and y is the centre
    // line of its band.
    label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    label->setPosition(x, y);
    return label;
}

/// Draws one strip (its label above `kFrames` cells) into the shot. Every frame shares one scale; it fits the
/// union of the frames' boxes, unless the character travels far (a flight), when each frame is centred on itself.
engine::Image drawStrip(testing_support::Screenshot& shot, SampleFactory& factory, const Strip& strip, int number) {
    engine::Scene* scene = shot.scene();
    // The scene is shared by all strips and headings, so what the previous one drew has to go
    // first.
    scene->removeAllChildren();
    scene->addChild(engine::LayerColor::create(kBackground, kStripWidth, kStripHeight));
    std::string title = std::to_string(number) + " " + strip.movement + (strip.loops ? " loop" : "");
    if (!strip.skin.empty() && strip.skin != "default") {
        title += " (" + strip.skin + ")";
    }
    // The label's band lies above the cells, from y = 72 to 88, and its centre line is at 80.
    scene->addChild(label(title, 2.0f, kCell + kLabel / 2.0f));
    std::vector<skeleton::ArmatureNode*> nodes;
    std::vector<engine::Rect> boxes;
    engine::Rect all;
    engine::Size largest;
    // The first pass only poses and measures, at scale 1 and before any node is moved, because the
    // shared scale depends on all the boxes. The nodes must stay alive until the second loop puts
    // them into the scene.
    for (int i = 0; i < kFrames; ++i) {
        skeleton::ArmatureNode* node = pose(factory, strip, frameOf(strip, i));
        if (!node) {
            // An empty image tells the caller that the strip couldn't be built.
            return engine::Image();
        }
        boxes.push_back(node->getArmatureBoundingBox());
        // The first box is taken as it is; joining it with the default rectangle could stretch the
        // union to a place no frame reaches.
        all = i == 0 ? boxes.back() : all.unionWithRect(boxes.back());
        largest.width = std::max(largest.width, boxes.back().size.width);
        largest.height = std::max(largest.height, boxes.back().size.height);
        nodes.push_back(node);
    }
    // If the widest frame is 100, a union 150 wide keeps the common box, so movement within the
    // cell stays visible. A union 200 wide is over the limit of 160, and fitting it would make the
    // character too small.
    const bool follow = all.size.width > 1.6f * largest.width || all.size.height > 1.6f * largest.height;
    const engine::Size fitted = follow ? largest : all.size;
    const float room = kCell - 8.0f;
    // The room is 64 pixels, 4 less than the cell on each side. A box of 128x80 gives min(0.5,
    // 0.8, 1) = 0.5. The inner limits avoid a division by zero for an empty box, and the last 1
    // keeps small characters from being enlarged.
    const float scale = std::min({room / std::max(fitted.width, 1.0f), room / std::max(fitted.height, 1.0f), 1.0f});
    for (int i = 0; i < kFrames; ++i) {
        // A grey square of 70 pixels with a white one of 68 on top leaves a one-pixel border. Both
        // positions are set through the last child, which relies on addChild putting the new node
        // at the end.
        scene->addChild(engine::LayerColor::create(engine::Color4B(200, 198, 190, 255), kCell - 2.0f, kCell - 2.0f));
        scene->getChildren().back()->setPosition(i * kCell + 1.0f, 1.0f);
        scene->addChild(engine::LayerColor::create(engine::Color4B::WHITE, kCell - 4.0f, kCell - 4.0f));
        scene->getChildren().back()->setPosition(i * kCell + 2.0f, 2.0f);
        const engine::Rect& box = follow ? boxes[static_cast<size_t>(i)] : all;
        skeleton::ArmatureNode* node = nodes[static_cast<size_t>(i)];
        node->setScale(scale);
        const float centreX = box.origin.x + box.size.width / 2.0f;
        const float centreY = box.origin.y + box.size.height / 2.0f;
        // Puts the centre of the box on the centre of the cell. In cell 1, with a box centre at x
        // = 20 and a scale of 0.5, the node goes to 72 + 36 - 10 = 98.
        node->setPosition(i * kCell + kCell / 2.0f - centreX * scale, kCell / 2.0f - centreY * scale);
        scene->addChild(node);
    }
    return shot.capture(0.0f);
}

/// A premultiplied RGBA canvas the strips are copied into.
struct Sheet {
    // Rows in the canvas; pixels holds kSheetWidth * height * 4 bytes, row by row without padding.
    int height = 0;
    std::vector<uint8_t> pixels;
    void grow(int rows) {
        height = rows;
        const size_t size = static_cast<size_t>(kSheetWidth) * static_cast<size_t>(rows) * 4;
        const size_t old = pixels.size();
        // The width is fixed, so rows already pasted keep their offsets and only the new bytes
        // need the background colour. A smaller row count would cut the canvas off.
        pixels.resize(size);
        for (size_t i = old; i < size; i += 4) {
            pixels[i] = kBackground.r;
            pixels[i + 1] = kBackground.g;
            pixels[i + 2] = kBackground.b;
            pixels[i + 3] = kBackground.a;
        }
    }
    // Replaces the pixels without blending and adds rows as needed, but doesn't check the width:
    // an image reaching past the right edge would run into the next row. The last column starts at
    // 8 + 3 * 296 = 896 and ends at 1184, within the 1192.
    void paste(const engine::Image& image, int x, int y) {
        if (y + image.getHeight() > height) {
            grow(y + image.getHeight());
        }
        const engine::PixelBuffer& source = image.getData();
        for (int row = 0; row < image.getHeight(); ++row) {
            std::copy_n(&source[static_cast<size_t>(row * image.getWidth() * 4)], image.getWidth() * 4,
                        &pixels[(static_cast<size_t>(y + row) * kSheetWidth + static_cast<size_t>(x)) * 4]);
        }
    }
};

class ArmatureNodeContactSheetTest : public ::testing::Test {
protected:
    // The sink refers to a vector local to the test, so it must not stay set for later ones.
    // TearDown also runs after a skip or a failed ASSERT.
    void TearDown() override { engine::setLogSink({}); }
};

TEST_F(ArmatureNodeContactSheetTest, EverySampleCharacterPosesThroughEveryMovementWithoutComplaint) {
    testing_support::HeadlessDirector headless;
    std::vector<std::string> complaints;
    // Set before the samples are loaded, so that complaints about the files count too. The level
    // is ignored: any line logged fails the test.
    engine::setLogSink([&](engine::LogLevel, const std::string& line) { complaints.push_back(line); });
    SampleFactory factory;
    const std::vector<Strip> strips = loadSamples(factory);
    if (strips.empty()) {
        GTEST_SKIP() << "no sample characters in " << PELORIN_ASSETS_DIR;
    }
    for (const Strip& strip : strips) {
        for (int i = 0; i < kFrames; ++i) {
            skeleton::ArmatureNode* node = pose(factory, strip, frameOf(strip, i));
            ASSERT_NE(node, nullptr) << strip.skeleton << "/" << strip.armature;
            EXPECT_GT(node->getArmatureBoundingBox().size.width, 0.0f) << strip.armature << " " << strip.movement;
        }
        // Lets go of the objects autoreleased for this strip; otherwise those of every strip would
        // pile up until the end of the test.
        engine::PoolManager::getInstance().getCurrentPool()->clear();
    }
    std::string all;
    for (const std::string& line : complaints) {
        all += line + "\n";
    }
    EXPECT_TRUE(complaints.empty()) << all;
}

TEST_F(ArmatureNodeContactSheetTest, WritesTheContactSheetWhenAsked) {
    const char* target = std::getenv("PELORIN_WRITE_CONTACT_SHEET");
    if (!target || !*target) {
        GTEST_SKIP() << "set PELORIN_WRITE_CONTACT_SHEET=<file.png> to write the contact sheet";
    }
    testing_support::Screenshot shot(kStripWidth, kStripHeight);
    PELORIN_REQUIRE_SCREENSHOT(shot);
    SampleFactory factory;
    const std::vector<Strip> strips = loadSamples(factory);
    // Missing samples only skip the test above, but here a sheet was asked for, so having nothing
    // to draw is a failure.
    ASSERT_FALSE(strips.empty());
    Sheet sheet;
    // The top of the row being filled, counted downwards; column is the next free place in it, and
    // number restarts with each character.
    int y = kGap;
    int column = 0;
    int number = 0;
    std::string current;
    for (const Strip& strip : strips) {
        const std::string character = strip.skeleton + "/" + strip.armature;
        // Comparing with the previous strip is enough, since loadSamples lists all strips of an
        // armature together.
        if (character != current) {
            // A heading row: the character's name, drawn in a strip-sized frame of its own.
            y += column > 0 ? kStripHeight + kGap : 0;
            // By now y has left a row that was only partly filled; a full row had already moved it
            // on when its last strip was pasted.
            column = 0;
            number = 0;
            current = character;
            shot.scene()->removeAllChildren();
            shot.scene()->addChild(engine::LayerColor::create(kBackground, kStripWidth, kStripHeight));
            shot.scene()->addChild(label(character, 2.0f, kStripHeight - kLabel / 2.0f));
            const engine::Image heading = shot.capture(0.0f);
            engine::Image top;
            // The label was drawn at the top of the frame and the image's first row is its top, so
            // the first 16 rows hold the whole heading.
            top.initWithRawData(heading.getData().data(), kStripWidth, kLabel, true);
            sheet.paste(top, kGap, y);
            y += kLabel;
        }
        const engine::Image image = drawStrip(shot, factory, strip, number++);
        ASSERT_FALSE(image.isEmpty()) << character << " " << strip.movement;
        sheet.paste(image, kGap + column * (kStripWidth + kGap), y);
        if (++column == kStripsPerRow) {
            column = 0;
            y += kStripHeight + kGap;
        }
        engine::PoolManager::getInstance().getCurrentPool()->clear();
    }
    // Adds the gap below the last row. If that row is unfinished, y still points at its top and a
    // full row step is added; otherwise y is already past it. Either way the new height is at
    // least the present one, so nothing is cut off.
    sheet.grow(y + (column > 0 ? kStripHeight + kGap : 0));
    engine::Image out;
    ASSERT_TRUE(out.initWithRawData(sheet.pixels.data(), kSheetWidth, sheet.height, true));
    ASSERT_TRUE(out.saveToPNG(target, false));
}

} // namespace
