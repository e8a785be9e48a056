/*
 * Runs the "bg-scene" road from start to finish and checks what it left behind. A callback watches
 * the live scene on each frame and stores what the later checks need: whether the legacy cat was
 * listed and built, and where the mascot stood while outlined. Once the run ends, the stage order,
 * tap answers and sounds sent to the host are compared with fixed lists. The outline's pixels come
 * last, because they need a machine that can draw.
 */
#include "characters/TouchArmatureEx.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "scenes/BasicBgLayoutLayer.h"
#include "scenes/KWLoadingModuleData.h"
#include "sim/roads/Road.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
// Searched for as a substring, so a listed file may carry a folder in front of it.
const std::string kLegacyCat = "armAnimations/anichifan/oldAnimation/chifan_mao.xml";
constexpr int64_t kNow = 1797955200;
constexpr int kMaxFrames = 3000;
// Pixels around the NPC's box that still count as near it: the outline lies just outside the pictures.
constexpr int kBoxMargin = 8;

class BgSceneRoadTest : public ::testing::Test {
protected:
    // The fixed clock is set through static calls and outlives the fixture object, so TearDown has
    // to clear it for the tests that follow.
    void SetUp() override { engine::WallClock::setFixed(kNow, 8 * 3600); }
    void TearDown() override { engine::WallClock::clearFixed(); }

    testing_support::TempDir data_{"bg-scene-road"};
    testing_support::TempDir pictures_{"bg-scene-pictures"};
};

BasicBgLayoutLayer* moduleLayer() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    // A failed cast also gives null, so callers get null for no scene, no such child or a child of
    // another type.
    return running ? dynamic_cast<BasicBgLayoutLayer*>(running->getChildByName("bgdemo")) : nullptr;
}

// An NPC's box in the picture's pixels (rows from the top): left, top, right, bottom.
struct PixelBox {
    // The default right of -1 marks a box not measured yet; no pixel lies inside such a box.
    int left = 0, top = 0, right = -1, bottom = -1;
};

// Maps two opposite corners of the box from the layer to the world and then to the frame. This
// holds while the layer is not rotated or mirrored, since the low corner is taken as left and
// bottom.
PixelBox boxOf(BasicBgLayoutLayer* layer, TouchArmature* npc) {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    const engine::Rect box = npc->getBoundingBox();
    const engine::Vec2 low = layer->convertToWorldSpace(box.origin);
    const engine::Vec2 high =
        layer->convertToWorldSpace(engine::Vec2(box.origin.x + box.size.width, box.origin.y + box.size.height));
    const engine::Vec2 lowFrame = view->convertDesignToFrame(low);
    const engine::Vec2 highFrame = view->convertDesignToFrame(high);
    PixelBox pixels;
    pixels.left = static_cast<int>(lowFrame.x) - kBoxMargin;
    pixels.right = static_cast<int>(highFrame.x) + kBoxMargin;
    // Rows count downwards, so the high corner gives the top: corners at rows 400 and 600 become
    // 392 and 608 with the margin.
    pixels.top = static_cast<int>(highFrame.y) - kBoxMargin;
    pixels.bottom = static_cast<int>(lowFrame.y) + kBoxMargin;
    return pixels;
}

// Pixels of the outline's hue (magenta: red and blue well above green), inside the box or outside it.
int outlinePixels(const engine::Image& image, const PixelBox& box, bool inside) {
    const engine::PixelBuffer& data = image.getData();
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const uint8_t* p = data.data() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
            // The sum is done in int, so a bright green cannot wrap round. Red 200, green 90, blue
            // 180 counts, as 130 is below 180; with green at 150 it does not, as 190 is not.
            const bool hue = p[0] > 120 && p[2] > 120 && p[1] + 40 < std::min(p[0], p[2]);
            const bool within = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
            // Adds 1 when the hue matches and the pixel is on the requested side; the box's edges
            // count as inside.
            count += hue && within == inside;
        }
    }
    return count;
}

// The pointer refers into result and is valid only as long as result is. With a repeated stage
// name, such as "bg-play-cat", the first one is returned; an unknown name gives null.
const engine::Image* imageOf(const sim::RoadResult& result, const std::string& stage) {
    for (const sim::RoadStage& s : result.stages) {
        if (s.name == stage) {
            return &s.image;
        }
    }
    return nullptr;
}

TEST_F(BgSceneRoadTest, TheModuleOpensBehindTheLoadingAndPlaysItsRefreshes) {
    sim::RoadOptions options;
    options.content = kAssets;
    options.data = data_.slashed();
    options.pictures = pictures_.slashed();
    options.maxFrames = kMaxFrames;

    bool legacyListed = false;
    bool legacyNpc = false;
    PixelBox outlinedBox;
    const sim::RoadResult result = sim::runRoad("bg-scene", options, [&](const sim::RoadFrame& frame) {
        const std::vector<std::string>& legacy = KWLoadingModuleData::shared().loadLegacy;
        // Once true the flag stays true, so the file need only be listed on one frame.
        legacyListed = legacyListed || std::any_of(legacy.begin(), legacy.end(), [](const std::string& file) {
                           return file.find(kLegacyCat) != std::string::npos;
                       });
        BasicBgLayoutLayer* layer = moduleLayer();
        // Frames without the module's layer have no NPC to look at, but the list above has already
        // been checked on them.
        if (!layer) {
            return;
        }
        if (!legacyNpc) {
            auto* cat = dynamic_cast<TouchArmatureEx*>(layer->getTouchArmature("chifan", false));
            // The cat must hold a legacy armature, report that it is not on the new engine, and be
            // a direct child of the layer.
            legacyNpc = cat && cat->getLegacyArmature() && !cat->isNewArmatureEngine() && cat->getParent() == layer;
        }
        // Measured once, on the first frame of this stage that has the layer; later frames leave
        // the box alone.
        if (frame.stage == "bg-outline-pel" && outlinedBox.right < 0) {
            outlinedBox = boxOf(layer, layer->getTouchArmature("pel", false));
        }
    });
    ASSERT_TRUE(result.ready) << "after " << result.frames << " frames";
    EXPECT_TRUE(result.sceneDone);
    // A run that used up all its frames fails here even if its stages look right.
    EXPECT_LT(result.frames, kMaxFrames);
    // The legacy cat comes with the module's lists and stands in its scene through the facade.
    EXPECT_TRUE(legacyListed);
    EXPECT_TRUE(legacyNpc);

    std::vector<std::string> stages;
    for (const sim::RoadStage& stage : result.stages) {
        stages.push_back(stage.name);
    }
    const std::vector<std::string> expected = {
        "welcome",         "progress",       "ready",          "fly-in",           "loading",
        "fly-out",         "bg-scene",       "bg-speak-pel",   "bg-speak-cat",     "bg-play-cat",
        "bg-walk-cat",     "bg-tap-pel",     "bg-play-cat",    "bg-event-sparkle", "bg-speak-rabbit",
        "bg-outline-pel",  "bg-walk-rabbit", "bg-tap-chifan",  "bg-play-rabbit",   "bg-event-face-rabbit--1",
        "bg-speak-friend", "bg-speak-pel",   "bg-event-party", "bg-walk-friend",   "bg-play-pel",
        "bg-blur",         "bg-done"};
    // Order and repeats both count, so an extra, missing or swapped stage fails.
    EXPECT_EQ(stages, expected);

    // Both taps were answered by the controller with the NPC's touch movement: the skeletal mascot's nod, the
    // legacy cat's jump.
    EXPECT_EQ(result.tapsAnswered, 2);
    EXPECT_EQ(result.tapAnswers, (std::vector<std::string>{"pel:PELN_diantou", "chifan:jump"}));

    // The NPCs' sayings reached the host, the module's own through its special speech names.
    std::vector<std::string> sounds;
    for (const sim::HostModel::LoggedCall& logged : result.calls) {
        // The emptiness test has to come before args[0] is read.
        if (logged.call.method == "playSound" && !logged.call.args.empty()) {
            const std::string path = logged.call.args[0].asString();
            // Matches both the shared "speech/" paths and those under the module's own folder, and
            // leaves other sounds out.
            if (path.find("speech/") != std::string::npos) {
                sounds.push_back(path);
            }
        }
    }
    // As many sayings as there are "bg-speak" stages above. The meow is expected twice, so a lost
    // repeat would show.
    const std::vector<std::string> sayings = {"speech/pel_hello/hello.mp3", "modules/bgdemo/speech/cat_meow/meow.mp3",
                                              "modules/bgdemo/speech/rabbit_giggle/giggle.mp3",
                                              "modules/bgdemo/speech/cat_meow/meow.mp3", "speech/pel_story/story.mp3"};
    EXPECT_EQ(sounds, sayings);
    EXPECT_TRUE(result.unansweredTriples.empty()) << testing::PrintToString(result.unansweredTriples);

    const engine::Image* plain = imageOf(result, "bg-speak-rabbit");
    const engine::Image* outlined = imageOf(result, "bg-outline-pel");
    ASSERT_TRUE(plain && outlined);
    // The skip comes after the checks that need no picture, so those still count on a machine that
    // cannot draw.
    if (plain->isEmpty() || outlined->isEmpty()) {
        GTEST_SKIP() << "no EGL display or GLES2 context on this machine: the road draws nothing";
    }
    // The outline's colour appears around the mascot only while it wears the outline, and nowhere else.
    ASSERT_GE(outlinedBox.right, 0);
    EXPECT_GT(outlinePixels(*outlined, outlinedBox, true), 200);
    EXPECT_LT(outlinePixels(*outlined, outlinedBox, false), 10);
    // The same box is applied to the stage just before the outline, which shows that the colour is
    // not part of the scene or the mascot itself. Up to 9 stray pixels are tolerated.
    EXPECT_LT(outlinePixels(*plain, outlinedBox, true), 10);
}

} // namespace
