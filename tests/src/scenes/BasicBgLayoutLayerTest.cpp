#include "scenes/BasicBgLayoutLayer.h"

#include "BgSceneTestSupport.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/sprites/Sprite.h"
#include "scenes/SoundUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using bgscene_test::NpcCharacter;
using bgscene_test::TouchReceiver;

class BasicBgLayoutLayerTest : public bgscene_test::BgSceneFixture {};

// What one NPC entry should read as.
struct Npc {
    // Field 7 of the line, counted from 0, or the name in field 0 when that is absent.
    std::string key;
    // Field 0, unless the armature catalogue maps it to another name: PELN_good becomes PEL6ZH
    // while its key stays the same.
    std::string armName;
    float x, y, scale;
    // Taken from fields 5, 6 and 8. Without them they read 0, 1, 0, 0 and -1, where -1 leaves the
    // stacking order to the layer.
    int idle, touch, faceA, faceB, z;
    // True when field 9 is 1; such an NPC is handed to a callback instead of being added to the
    // layer.
    bool outside;
    std::string infoA, infoB;
};

TEST_F(BasicBgLayoutLayerTest, SceneFilesFollowTheReadingRules) {
    // Interface type 4 on 1280×720: configured values pass unchanged; the wide-screen span is 53.
    struct Case {
        const char* name;
        const char* text;
        bool result;
        std::vector<Npc> npcs;
    };
    const std::vector<Case> cases = {
        {"only line 0", "bg.png|null|null\n", true, {}},
        {"line 0 needs three fields", "bg.png|music.mp3\n", false, {}},
        {"a particle needs four elements", "bg.png|null|snow,1,2\n", false, {}},
        {"defaults",
         "bg.png|null|null\nPET_01|0|100,200|1.5|null\n",
         true,
         {{"PET_01", "PET_01", 100, 200, 1.5f, 0, 1, 0, 0, -1, false, "", ""}}},
        {"every field",
         "bg.png|null|null\nPET_01|2|10,20|1|a,b|3,-1|0,1|cat|7|1|ignored\n",
         true,
         {{"cat", "PET_01", 10, 20, 1, 3, -1, 0, 1, 7, true, "a", "b"}}},
        {"shift flag 1 moves x by the span",
         "bg.png|1|null\nA|0|100,200|1|null\n",
         true,
         {{"A", "A", 153, 200, 1, 0, 1, 0, 0, -1, false, "", ""}}},
        {"short pairs read as null",
         "bg.png|null|null\nA|0|1,2|1|null|3|4\n",
         true,
         {{"A", "A", 1, 2, 1, 0, 1, 0, 0, -1, false, "", ""}}},
        {"the catalogue gives armature and index",
         "bg.png|null|null\nPELN_good|0|1,2|1|null|9,9\n",
         true,
         {{"PELN_good", "PEL6ZH", 1, 2, 1, 6, 6, 0, 0, -1, false, "", ""}}},
        {"a [name] nobody has is 0",
         "null|null|null\nA|0|[ghost],[ghost]|1|null\n",
         true,
         {{"A", "A", 0, 0, 1, 0, 1, 0, 0, -1, false, "", ""}}},
        {"four fields stop the file and keep what came before",
         "bg.png|null|null\nA|0|1,2|1|null\nB|0|1,2|1\nC|0|1,2|1|null\n",
         false,
         {{"A", "A", 1, 2, 1, 0, 1, 0, 0, -1, false, "", ""}}},
        {"a position of one element stops it", "bg.png|null|null\nA|0|12|1|null\n", false, {}},
        {"an info of one element stops it", "bg.png|null|null\nA|0|1,2|1|a\n", false, {}},
        {"carriage returns, spaces and blank lines",
         "\r\n bg.png | null | null \r\n\r\n A | 0 | 10 , 20 | 2 | null \r\n",
         true,
         {{"A", "A", 10, 20, 2, 0, 1, 0, 0, -1, false, "", ""}}},
        {"empty text", "", false, {}},
    };
    // No "none.cfg" is written, so the layer starts empty and merely lends its parser.
    engine::RefPtr<BasicBgLayoutLayer> layer(BasicBgLayoutLayer::create("none.cfg", "scene/", "speech/", 4));
    // Read from the catalogue at run time. The comparison uses this value for the PEL6ZH row, so
    // neither the 6, 6 in the table nor the 9,9 in the scene text is what gets checked.
    const int goodIndex = ArmatureDataDeal::sharedDataDeal()->doGetArmatureStruct("PELN_good")->index;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BgSceneFile scene;
        EXPECT_EQ(layer->parseSceneText(c.text, "test.cfg", scene), c.result);
        // Fatal on purpose: the loop below indexes both lists with the same i.
        ASSERT_EQ(scene.npcs.size(), c.npcs.size());
        for (size_t i = 0; i < c.npcs.size(); ++i) {
            const Npc& want = c.npcs[i];
            // Entries are pairs of key and NPC data, kept in file order.
            const auto& [key, got] = scene.npcs[i];
            EXPECT_EQ(key, want.key);
            EXPECT_EQ(got.npcId, want.key);
            EXPECT_EQ(got.armName, want.armName);
            EXPECT_FLOAT_EQ(got.x, want.x);
            EXPECT_FLOAT_EQ(got.y, want.y);
            EXPECT_FLOAT_EQ(got.scale, want.scale);
            EXPECT_EQ(got.idleIndex, want.armName == "PEL6ZH" ? goodIndex : want.idle);
            EXPECT_EQ(got.touchIndex, want.armName == "PEL6ZH" ? goodIndex : want.touch);
            EXPECT_EQ(got.faceA, want.faceA);
            EXPECT_EQ(got.faceB, want.faceB);
            EXPECT_EQ(got.zOrder, want.z);
            EXPECT_EQ(got.outsideControlled, want.outside);
            EXPECT_EQ(got.infoA, want.infoA);
            EXPECT_EQ(got.infoB, want.infoB);
        }
    }
}

TEST_F(BasicBgLayoutLayerTest, LineZeroGivesMusicParticleAndExtraPosition) {
    engine::RefPtr<BasicBgLayoutLayer> layer(BasicBgLayoutLayer::create("none.cfg", "scene/", "speech/", 4));
    BgSceneFile scene;
    // Field 1 serves twice: "1" is stored as the music name and also switches on the shift. Both x
    // values move by 53, from 100 to 153 and from 10 to 63, while the y values stay.
    ASSERT_TRUE(layer->parseSceneText("bg.png|1|snow,100,200,0.5|10,20,2\n", "test.cfg", scene));
    EXPECT_EQ(scene.bgName, "bg.png");
    EXPECT_EQ(scene.bgMusic, "1");
    EXPECT_EQ(scene.particleName, "snow");
    EXPECT_FLOAT_EQ(scene.particleX, 153);
    EXPECT_FLOAT_EQ(scene.particleY, 200);
    EXPECT_FLOAT_EQ(scene.particleScale, 0.5f);
    EXPECT_TRUE(scene.extraPosSet);
    EXPECT_EQ(scene.extraPosX, 63);
    EXPECT_EQ(scene.extraPosY, 20);
    EXPECT_FLOAT_EQ(scene.extraScale, 2);

    // Positions beyond what an integer holds take the nearest one.
    ASSERT_TRUE(layer->parseSceneText("bg.png|1|null|99999999999,-99999999999,1\n", "test.cfg", scene));
    // The shift flag is still 1 here, so the added 53 must not carry x past INT_MAX either.
    EXPECT_EQ(scene.extraPosX, INT_MAX);
    EXPECT_EQ(scene.extraPosY, INT_MIN);

    // Reuses the scene filled above, so the empty names and the false flag show that a parse
    // clears old values and that "null" counts as absent.
    ASSERT_TRUE(layer->parseSceneText("null|null|null|null\n", "test.cfg", scene));
    EXPECT_EQ(scene.bgName, "");
    EXPECT_EQ(scene.bgMusic, "");
    EXPECT_EQ(scene.particleName, "");
    EXPECT_FALSE(scene.extraPosSet);
}

TEST_F(BasicBgLayoutLayerTest, NpcsAreCreatedPlacedAndStacked) {
    BasicBgLayoutLayer* layer = show("scene.cfg", "null|null|null\n"
                                                  "PET_01|3|100,200|2|null|3,-1|0,1|idle3\n"
                                                  "PET_01|0|300,200|2|null|null|1,1|second\n"
                                                  "PET_01|0|500,200|1|null|null|null|seventh|7\n");
    ASSERT_EQ(layer->getNpcListCount(), 3);
    NpcCharacter* first = npc("idle3");
    NpcCharacter* second = npc("second");
    NpcCharacter* seventh = npc("seventh");
    // Field 5 "3,-1": started on animation 3 and not touchable through the layer.
    EXPECT_EQ(first->log, (std::vector<std::string>{"change PET_01 3", "begin 3"}));
    EXPECT_FALSE(first->hasTouchTarget());
    // The parser keeps the file's -1, as the table test shows, but the layer's own entry reads 3:
    // with touch turned off, the touch index takes the idle one.
    EXPECT_EQ(layer->getNpcInfoByIndex(0)->touchIndex, 3);
    EXPECT_TRUE(second->hasTouchTarget());
    // Field 6 "0,1" mirrors; "1,1" does not.
    EXPECT_FLOAT_EQ(first->getScaleX(), -2);
    EXPECT_FLOAT_EQ(first->getScaleY(), 2);
    EXPECT_FLOAT_EQ(second->getScaleX(), 2);
    // Automatic orders 0 and 5; a configured 7 stays.
    EXPECT_EQ(first->getLocalZOrder(), 0);
    EXPECT_EQ(second->getLocalZOrder(), 5);
    EXPECT_EQ(seventh->getLocalZOrder(), 7);
    EXPECT_EQ(first->getParent(), layer);
    EXPECT_EQ(first->getPosition(), engine::Vec2(100, 200));
    // Field 1 of an NPC line becomes the tag, and it is also what dogetNPCbyType looks for.
    EXPECT_EQ(first->getTagValue(), 3);

    // Valid indexes run from 0 to 2; the neighbours on both sides give null.
    EXPECT_EQ(layer->getNpcInfoByIndex(-1), nullptr);
    EXPECT_EQ(layer->getNpcInfoByIndex(3), nullptr);
    EXPECT_EQ(layer->getNpcInfoByIndex(2)->npcId, "seventh");
    EXPECT_EQ(layer->dogetNPCbyType(3)->npcId, "idle3");
    EXPECT_EQ(layer->dogetNPCbyType(9), nullptr);
    EXPECT_EQ(layer->dogetNPCbyName("second")->armature.get(), second);
    EXPECT_EQ(layer->dogetNPCbyName("nobody"), nullptr);
}

TEST_F(BasicBgLayoutLayerTest, OutsideControlledNpcsAreHandedOverNotAdded) {
    put("scene.cfg", "null|null|null\nPET_01|0|10,20|1|null|null|null|mine|null|1\nPET_01|0|1,2|1|null\n");
    std::vector<std::string> calls;
    // A layer builds its scene while being created, so this one starts from a file that does not
    // exist. The callback can then be in place before setBackGround builds the real scene.
    engine::RefPtr<BasicBgLayoutLayer> layer(BasicBgLayoutLayer::create("none.cfg", "scene/", "speech/", 4));
    layer->setOutsideControlCallBack([&](bgLyCbType kind, TouchArmature* character, const std::string& text) {
        // Packs kind, key and text into one string. The single expected "0 mine []" thus also
        // shows that the NPC without the flag is not reported.
        calls.push_back(std::to_string(kind) + " " + (character ? character->getNpcIDString() : "none") + " [" + text +
                        "]");
        return 0.0f;
    });
    director_->scene()->addChild(layer.get());
    layer->setBackGround("scene.cfg", "scene/");
    TouchArmature* mine = layer->getTouchArmature("mine", false);
    ASSERT_NE(mine, nullptr);
    // The layer still finds the character by its key, but leaves parent and stacking order to
    // whoever receives the callback.
    EXPECT_EQ(mine->getParent(), nullptr);
    EXPECT_EQ(mine->getLocalZOrder(), 0);
    EXPECT_EQ(layer->getTouchArmature("PET_01", false)->getParent(), layer.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"0 mine []"}));
    layer->removeFromParent();
}

TEST_F(BasicBgLayoutLayerTest, BackgroundPictureIsChosenScaledAndNamed) {
    // The scene names bg.png, while the file put in place is os5-bg.png. The layer has to pick
    // that form, report its path and use the same path as the child's name.
    copyFile(loadingtest::kTestData + "sprites/photo.png", package() + "scene/os5-bg.png");
    BasicBgLayoutLayer* layer = show("scene.cfg", "bg.png|null|null\n");
    EXPECT_EQ(layer->getbgImg(), "scene/os5-bg.png");
    auto* picture = dynamic_cast<engine::Sprite*>(layer->getChildByName("scene/os5-bg.png"));
    ASSERT_NE(picture, nullptr);
    // The centre of the 1280×720 screen.
    EXPECT_EQ(picture->getPosition(), engine::Vec2(640, 360));
    EXPECT_FLOAT_EQ(picture->getScale(), ArmatureDataDeal::sharedDataDeal()->getBgNodeScale(picture));
}

TEST_F(BasicBgLayoutLayerTest, MissingBackgroundKeepsTheLayoutWithAnEmptyPicture) {
    BasicBgLayoutLayer* layer = show("scene.cfg", "gone.png|null|null\nPET_01|0|1,2|1|null\n");
    // With no file found, the path is simply folder plus name. A child is still added under it,
    // and the NPC is built as usual.
    EXPECT_EQ(layer->getbgImg(), "scene/gone.png");
    EXPECT_NE(layer->getChildByName("scene/gone.png"), nullptr);
    EXPECT_EQ(layer->getNpcListCount(), 1);
}

TEST_F(BasicBgLayoutLayerTest, BadSceneFilesBuildNothingWithOneLogLine) {
    // The last row goes further than the parser test: there the NPC before the bad line stays in
    // the result, here the layer builds nothing from such a partial result.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"short line 0", "bg.png|null\n"},
        {"a short NPC line after a good one", "null|null|null\nPET_01|0|1,2|1|null\nPET_01|0|1,2\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Cleared for each row, so that exactly one warning can be demanded every time.
        log_.clear();
        if (text) {
            writeFile(package() + "bad.cfg", text);
        } else {
            // A null text stands for no file at all; remove just returns false when there is
            // nothing to delete.
            std::filesystem::remove(package() + "bad.cfg");
        }
        BasicBgLayoutLayer* layer = show("bad.cfg");
        EXPECT_EQ(layer->getNpcListCount(), 0);
        EXPECT_EQ(layer->getChildrenCount(), 0u);
        EXPECT_EQ(log_.count(engine::LogLevel::Warning, "[bgscene]"), 1u) << log_.text();
        layer->removeFromParent();
    }
}

TEST_F(BasicBgLayoutLayerTest, MusicPlaysFromTheSceneFolderOrStops) {
    // Music is looked up in "sounds" below the scene folder, so field 1 gives just "tune.mp3".
    copyFile(std::string(PELORIN_ASSETS_DIR) + "/armAnimations/anigushi/sounds/giggle.mp3",
             package() + "scene/bgimg/sounds/tune.mp3");
    put("music.cfg", "null|tune.mp3|null\n");
    put("quiet.cfg", "null|null|null\n");
    // Creating the layer is enough to start its music; it is not added to a scene here.
    engine::RefPtr<BasicBgLayoutLayer> layer(
        BasicBgLayoutLayer::create("music.cfg", "scene/bgimg/", "speech/", INTERFACE_TYPE_1280));
    EXPECT_EQ(layer->getBgMusic(), "scene/bgimg/sounds/tune.mp3");
    // Searched rather than compared, so a longer stored path is accepted as well.
    EXPECT_NE(SoundUtil::getInstance()->curBgMusicPath.find("scene/bgimg/sounds/tune.mp3"), std::string::npos);
    // The first layer is still alive at this point, so it is the null music field of the second
    // scene that stops the track, not the end of the first layer.
    engine::RefPtr<BasicBgLayoutLayer> quiet(
        BasicBgLayoutLayer::create("quiet.cfg", "scene/bgimg/", "speech/", INTERFACE_TYPE_1280));
    EXPECT_EQ(SoundUtil::getInstance()->curBgMusicPath, "");
}

TEST_F(BasicBgLayoutLayerTest, ParticlesSitAboveEveryNpc) {
    copyFile(std::string(PELORIN_ASSETS_DIR) + "/armAnimations/anipel/AutoPartical/PEL6_sparkle.plist",
             package() + "scene/sparkle.plist");
    copyFile(std::string(PELORIN_ASSETS_DIR) + "/armAnimations/anipel/AutoPartical/PEL6_sparkle.png",
             package() + "scene/PEL6_sparkle.png");
    // The particle field gives a name without extension; the matching file in the scene folder is
    // sparkle.plist.
    BasicBgLayoutLayer* layer =
        show("scene.cfg", "null|null|sparkle,100,200,0.5\nPET_01|0|1,2|1|null\nPET_01|0|1,2|1|null|null|null|b\n");
    engine::Node* holder = nullptr;
    // The background is null, so the one child that is not a character has to be the holder of the
    // particles.
    for (engine::Node* child : layer->getChildren()) {
        if (!dynamic_cast<TouchArmature*>(child)) {
            holder = child;
        }
    }
    ASSERT_NE(holder, nullptr);
    // The two NPCs take the automatic orders 0 and 5, so 15 lies above both. Position and scale
    // are set on the particle system inside the holder.
    EXPECT_EQ(holder->getLocalZOrder(), 15);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    auto* particles = dynamic_cast<engine::ParticleSystem*>(holder->getChildren()[0]);
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getPosition(), engine::Vec2(100, 200));
    EXPECT_FLOAT_EQ(particles->getScale(), 0.5f);
}

TEST_F(BasicBgLayoutLayerTest, AParticleFileThatOverflowsItsBlendGivesAnEmptyEffect) {
    copyFile("/work/shared/bad-inputs/particle-blend-overflow.plist", package() + "scene/bad.plist");
    BasicBgLayoutLayer* layer = show("scene.cfg", "null|null|bad,1,2,1\n");
    // There is neither picture nor NPC, so the single child is the holder, which is present even
    // though its effect is empty. The frames after it check that the layer keeps running in that
    // state.
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    frames(3);
}

TEST_F(BasicBgLayoutLayerTest, TouchesGoToTheTargetAndThenTheScript) {
    BasicBgLayoutLayer* layer = show("scene.cfg", "null|null|null\nPET_01|0|1,2|1|null|null|null|cat\n");
    engine::RefPtr<TouchReceiver> receiver = TouchReceiver::make();
    layer->SetTagetAndCall(receiver.get(), static_cast<engine::SEL_CallFuncO>(&TouchReceiver::began),
                           static_cast<engine::SEL_CallFuncO>(&TouchReceiver::moved),
                           static_cast<engine::SEL_CallFuncO>(&TouchReceiver::ended));
    // The script leaves its handler number in a global, which the test reads back as text and
    // converts.
    ASSERT_TRUE(run("seen = {} handler = cc.registerHandler(function(event, npc) "
                    "seen[#seen + 1] = event .. ' ' .. npc:getNpcIDString() end)"));
    layer->SetTargetAndCallLua(std::stoi(global("handler")));
    NpcCharacter* cat = npc("cat");
    // Phases 0, 1 and 2 are began, moved and ended. The C++ target and the script handler both get
    // each of them, the script under the names touchBegan, touchMove and touchEnd.
    for (int phase = 0; phase < 3; ++phase) {
        cat->touch(phase);
    }
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"began cat", "moved cat", "ended cat"}));
    EXPECT_TRUE(run("text = table.concat(seen, ',')"));
    EXPECT_EQ(global("text"), "touchBegan cat,touchMove cat,touchEnd cat");

    // A raising handler is logged and the next touch still arrives.
    ASSERT_TRUE(run("handler2 = cc.registerHandler(function(event, npc) error('boom ' .. event) end)"));
    layer->SetTargetAndCallLua(std::stoi(global("handler2")));
    // Setting another handler removes the earlier one from the script side, so a number given to
    // the layer must not be used again after it is replaced.
    EXPECT_FALSE(scripts()->hasHandler(std::stoi(global("handler"))));
    cat->touch(2);
    cat->touch(2);
    EXPECT_EQ(log_.count(engine::LogLevel::Error, "boom touchEnd"), 2u);
    // Three touches from the loop plus the two whose handler raised: a script error does not keep
    // a touch from the target.
    EXPECT_EQ(receiver->calls.size(), 5u);
}

TEST_F(BasicBgLayoutLayerTest, TouchAndVisibilitySwitches) {
    BasicBgLayoutLayer* layer =
        show("scene.cfg", "null|null|null\nPET_01|0|1,2|1|null|null|null|a\nPET_01|0|1,2|1|null|null|null|b\n");
    // Hiding a character also switches its touch off and leaves the others as they were.
    layer->setNpcVisible("a", false);
    EXPECT_FALSE(npc("a")->isVisible());
    EXPECT_FALSE(npc("a")->getTouchEnable());
    EXPECT_TRUE(npc("b")->getTouchEnable());
    layer->setAllTouchEnable(false);
    EXPECT_FALSE(npc("b")->getTouchEnable());
    // The switch for all characters is no lock: one of them can be turned on again afterwards.
    layer->setNpcTouchEnable("b", true);
    EXPECT_TRUE(npc("b")->getTouchEnable());
    layer->setNpcVisible("nobody", false); // ignored
}

TEST_F(BasicBgLayoutLayerTest, SpecialCharactersAndSpeechNames) {
    BasicBgLayoutLayer* layer = show("scene.cfg", "null|null|null\n");
    engine::RefPtr<NpcCharacter> star(NpcCharacter::create());
    engine::RefPtr<NpcCharacter> other(NpcCharacter::create());
    // While the pool still held its reference, the exact counts below would be one too high.
    frames(1); // the pool lets go of them
    // An empty name or a null character is ignored. The count of 2 further down also shows that
    // this call kept no reference to star.
    layer->setSpeicalToucharmture("", star.get());
    layer->setSpeicalToucharmture("star", nullptr);
    EXPECT_EQ(layer->getSpeicalToucharmture("star"), nullptr);
    layer->setSpeicalToucharmture("star", star.get());
    EXPECT_EQ(star->getReferenceCount(), 2u);
    EXPECT_EQ(layer->getSpeicalToucharmture("star"), star.get());
    // The second argument decides whether special characters are searched too; with false, star is
    // not found because it is not in the scene file.
    EXPECT_EQ(layer->getTouchArmature("star", true), star.get());
    EXPECT_EQ(layer->getTouchArmature("star", false), nullptr);
    EXPECT_EQ(layer->getSpeicalToucharmture(""), nullptr);
    // Reusing a name replaces its character and gives the old one's reference back, so star drops
    // from 2 to 1.
    layer->setSpeicalToucharmture("star", other.get());
    EXPECT_EQ(star->getReferenceCount(), 1u);
    layer->removeSpecialToucharmture("star");
    EXPECT_EQ(other->getReferenceCount(), 1u);
    layer->setSpeicalToucharmture("star", star.get());
    layer->removeAllSpecialToucharmture();
    EXPECT_EQ(layer->getSpeicalToucharmture("star"), nullptr);
}

TEST_F(BasicBgLayoutLayerTest, ASpecialCharacterGivesBracketPositions) {
    BasicBgLayoutLayer* layer = show("empty.cfg", "null|null|null\n");
    engine::RefPtr<NpcCharacter> star(NpcCharacter::create());
    star->setPosition(321, 45);
    // Has to happen before the parse, because "[npcA]" is turned into a number while the text is
    // read. A name that nobody holds would give 0 instead.
    layer->setSpeicalToucharmture("npcA", star.get());
    BgSceneFile scene;
    ASSERT_TRUE(layer->parseSceneText("null|1|null\nPET_01|0|[npcA],200|1|null\n", "t.cfg", scene));
    // Taken as it is: no wide-screen shift is added.
    EXPECT_FLOAT_EQ(scene.npcs[0].second.x, 321);
    EXPECT_FLOAT_EQ(scene.npcs[0].second.y, 200);
}

TEST_F(BasicBgLayoutLayerTest, LeavingTheSceneEmptiesTheLayer) {
    BasicBgLayoutLayer* layer = show("scene.cfg", "null|null|null\nPET_01|0|1,2|1|null\n");
    engine::RefPtr<TouchReceiver> receiver = TouchReceiver::make();
    // The target is held even though no methods are given, so the count alone can show when it is
    // let go.
    layer->SetTagetAndCall(receiver.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(receiver->getReferenceCount(), 2u);
    // Leaving the scene is when the layer gives up its characters, children, touch target and
    // speech object. The pointer is read again below, so the layer has to outlive its removal.
    layer->removeFromParent();
    EXPECT_EQ(layer->getNpcListCount(), 0);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);
    EXPECT_EQ(layer->getSpeak(), nullptr);
}

TEST_F(BasicBgLayoutLayerTest, SpeechEndReturnsAnNpcToItsIdleAnimation) {
    BasicBgLayoutLayer* layer = show("scene.cfg", "null|null|null\nPET_01|0|1,2|1|null|4,1|null|cat\n");
    NpcCharacter* cat = npc("cat");
    layer->npcSpeakNormalEnd(cat);
    // The 4 is the first element of field 5, the idle animation.
    EXPECT_EQ(cat->lastPlay(), "play 4 1");
    engine::RefPtr<NpcCharacter> stranger(NpcCharacter::create());
    // A character outside the layer's own list gets no animation, and null passes without effect.
    layer->npcSpeakNormalEnd(stranger.get());
    layer->npcSpeakNormalEnd(nullptr);
    EXPECT_EQ(stranger->lastPlay(), "");
}

} // namespace
