/*
 * Drives a character through its frame-event handling and checks what its armature, its sound host
 * and its logs of effects show afterwards. Two plain tests cover the text parser and the file-name
 * check; the rest build a character with show(), then either hand an event text straight to the
 * handlers or play a movement and step frames until the authored event is passed. Effects are
 * judged by the node found in a slot and by the count of effect records, which are separate
 * things: a record can outlive or exist without its bone. Sounds are judged by the calls the host
 * collected since the last clearCalls(), so each case clears them before it plays.
 */
#include "KWTouchArmatureTestSupport.h"

#include "characters/FrameEventText.h"
#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleSystem.h"
#include "skeleton/Armature.h"

#include <utility>

namespace {

using namespace kwtouch_test;
using engine::RefPtr;
using Strings = std::vector<std::string>;

// Ends in a slash because expected paths are made by joining this folder and a file name directly.
const std::string kFixtureSounds = std::string(PELORIN_SOURCE_DIR) + "/tests/data/kwtouch/sounds/";

class KWTouchArmatureEventsTest : public KWTouchArmatureTestBase {
protected:
    // Needs a character whose armature is built: the node is dereferenced without a null check.
    static skeleton::Armature* armatureOf(KWTouchArmature* character) {
        return character->getArmatureNode()->getArmature();
    }
    /// The node shown by the bone an effect added under `bone`, or null when there is none.
    static engine::Node* addedDisplay(KWTouchArmature* character, const std::string& bone) {
        // The suffix is the name an effect gives its added bone and slot, so "fx" is looked up as
        // "fx___newAdd". A slot that exists but shows nothing also gives null; tests that must
        // tell the two apart ask the armature for the bone.
        skeleton::Slot* slot = armatureOf(character)->getSlot(bone + "___newAdd");
        return slot ? slot->getDisplay() : nullptr;
    }
};

// A text needs at least two non-empty items to be valid. "+E+x" splits into "", "E" and "x"; the
// empty item is dropped, so E is still the kind. "E+" leaves one item only, and an invalid text
// reports an empty kind even though a letter was there.
TEST(FrameEventTextTest, KindsAndOperationsAreUpperCasedAndEmptyItemsDropped) {
    struct Case {
        const char* text;
        bool valid;
        const char* kind;
        const char* operation;
    };
    const Case cases[] = {
        {"E+blink", true, "E", ""},    {"e+blink", true, "E", ""},
        {"t+tp+Pic", true, "T", "TP"}, {"T+Lz+a.plist", true, "T", "LZ"},
        {"T+del", true, "T", "DEL"},   {"blink", false, "", ""},
        {"E+", false, "", ""},         {"", false, "", ""},
        {"+E+x", true, "E", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FrameEventText parsed = FrameEventText::parse(c.text);
        EXPECT_EQ(parsed.valid(), c.valid);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.operation, c.operation);
    }
    // Only the kind and operation fields are upper-cased. The items keep their spelling, so a
    // resource name such as "Pic" can still be looked up with its own case.
    EXPECT_EQ(FrameEventText::parse("t+tp+Pic").items, (Strings{"t", "tp", "Pic"}));
}

// Dots are refused only as a whole path step: "a..b.mp3" passes, "../x.mp3" does not. "a\..\x" is
// refused too, although it would end inside the folder, so the check must not rely on forward
// slashes alone.
TEST(FrameEventTextTest, NamesMustStayInsideTheirFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"boing.mp3", true},    {"fx/spark.plist", true}, {"a..b.mp3", true},   {"", false},
        {"/etc/passwd", false}, {"../x.mp3", false},      {"a/../../x", false}, {"a\\..\\x", false},
    };
    for (const auto& [name, inside] : cases) {
        EXPECT_EQ(engine::FileUtils::isNameInsideFolder(name), inside) << name;
    }
}

TEST_F(KWTouchArmatureEventsTest, CustomEventsReachTheFunctionWithTheirNameWhateverTheKindsCase) {
    RefPtr<KWTouchArmature> character = show();
    Strings heard;
    // The function is held by the character and captures the list by reference, so every case
    // below reports into the same list and has to clear it first.
    character->setCustomEvenFunc([&](TouchArmature* who, const std::string& name) {
        EXPECT_EQ(who, character.get());
        heard.push_back(name);
    });
    // Just the second item is handed over: "E+blink+more" gives "blink". "blink" and "E" have too
    // few items, and X is not a kind that reports here.
    const std::pair<const char*, Strings> cases[] = {
        {"E+blink", {"blink"}}, {"e+blink", {"blink"}}, {"E+blink+more", {"blink"}}, {"blink", {}}, {"E", {}},
        {"X+blink", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        heard.clear();
        // The bone name is empty on purpose: a custom event does not need one, whereas an effect
        // with an empty bone is dropped.
        character->dealCustomFrameEvent(text, armatureOf(character.get()), "");
        EXPECT_EQ(heard, expected);
    }

    heard.clear();
    character->playByIndex(kWave, 0); // "E+wave" at frame 10 of 24 per second
    // Frame 10 at 24 per second falls at 0.417 s, which is 25 steps of 1/60 s. After 20 steps the
    // movement is at frame 8, so nothing may be heard; 10 more bring it to frame 12.
    frames(20);
    EXPECT_TRUE(heard.empty());
    frames(10);
    EXPECT_EQ(heard, Strings{"wave"});
}

// A new character is made for each spelling, so the display entry starts from the authored node
// each time.
TEST_F(KWTouchArmatureEventsTest, EffectKindsAndOperationsAreCaseInsensitive) {
    for (const char* text : {"T+TP+PEL6_wand_glow", "t+tp+PEL6_wand_glow", "T+Tp+PEL6_wand_glow"}) {
        SCOPED_TRACE(text);
        RefPtr<KWTouchArmature> character = show();
        skeleton::Slot* wand = armatureOf(character.get())->getSlot("wand");
        // TP replaces the node inside the slot's own display entry instead of adding a bone, so
        // the change shows as a different pointer in entry 0.
        engine::Node* before = wand->getDisplayEntry(0)->node.get();
        character->dealCustomFrameEvent(text, armatureOf(character.get()), "wand");
        EXPECT_NE(wand->getDisplayEntry(0)->node.get(), before);
        EXPECT_EQ(character->getCustomEffectCount(), 1u);
        // A delete carries no resource name; the bone name passed beside the text picks the record
        // to remove.
        character->dealCustomFrameEvent("t+del", armatureOf(character.get()), "wand");
        EXPECT_EQ(character->getCustomEffectCount(), 0u);
        character->removeFromParent();
    }
}

// Follows one bone through add, repeat, replacement and deletion. The count of records and the
// added bone move apart on the way, which is why both are checked after each step.
TEST_F(KWTouchArmatureEventsTest, ARepeatedEffectWaitsForTheDeleteOfItsBone) {
    RefPtr<KWTouchArmature> character = show();
    skeleton::Armature* armature = armatureOf(character.get());
    const std::string lz = "T+LZ+PEL6_sparkle.plist";

    character->dealCustomFrameEvent(lz, armature, "fx");
    auto* particles = dynamic_cast<engine::ParticleSystem*>(addedDisplay(character.get(), "fx"));
    ASSERT_NE(particles, nullptr) << "armAnimations/anipel/AutoPartical/PEL6_sparkle.plist";
    EXPECT_EQ(armature->getSlot("fx")->getDisplay(), nullptr) << "the bone's own slot is emptied";

    character->dealCustomFrameEvent(lz, armature, "fx");
    // The same pointer proves that the running particle system was kept, not rebuilt from its
    // first particle.
    EXPECT_EQ(addedDisplay(character.get(), "fx"), particles) << "the same effect again does nothing";
    EXPECT_EQ(character->getCustomEffectCount(), 1u);

    // DH takes two names joined by a comma; with a single name nothing is added.
    character->dealCustomFrameEvent("T+DH+PEL6_star,PEL6_star", armature, "fx");
    auto* star = dynamic_cast<KWArmatureNode*>(addedDisplay(character.get(), "fx"));
    ASSERT_NE(star, nullptr) << "another effect replaces the added bone";
    EXPECT_EQ(star->getArmature()->getName(), "PEL6_star");
    // Replacing the added bone does not remove the record of the sparkles, so there are now two
    // records for one visible effect.
    EXPECT_EQ(character->getCustomEffectCount(), 2u);

    character->dealCustomFrameEvent("T+DEL", armature, "fx");
    EXPECT_EQ(armature->getBone("fx___newAdd"), nullptr);
    EXPECT_EQ(character->getCustomEffectCount(), 1u) << "the first record of the bone goes";
    // The bone is already gone after the first delete, yet a second one is needed to use up the
    // remaining record. A delete must therefore work without an added bone.
    character->dealCustomFrameEvent("T+DEL", armature, "fx");
    EXPECT_EQ(character->getCustomEffectCount(), 0u);

    // With no record left the same text counts as new and builds the particles again.
    character->dealCustomFrameEvent(lz, armature, "fx");
    EXPECT_NE(dynamic_cast<engine::ParticleSystem*>(addedDisplay(character.get(), "fx")), nullptr);
}

// A record is written before the resource is known to load, so a failed effect still counts. Texts
// without a resource name or without a bone are dropped earlier and leave no record.
TEST_F(KWTouchArmatureEventsTest, EffectsThatCannotApplyOnlyKeepTheirRecord) {
    RefPtr<KWTouchArmature> character = show();
    skeleton::Armature* armature = armatureOf(character.get());
    struct Case {
        const char* text;
        const char* bone;
        size_t records;
    };
    const Case cases[] = {
        {"T+LZ+missing.plist", "fx", 1}, {"T+LZ+../../../anipel/AutoPartical/PEL6_sparkle.plist", "fx", 1},
        {"T+LZ+/etc/passwd", "fx", 1},   {"T+DH+PEL6_star", "fx", 1},
        {"T+XX+anything", "fx", 1},      {"T+TP", "fx", 0},
        {"T+TP+PEL6_wand_glow", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        character->dealCustomFrameEvent(c.text, armature, c.bone);
        EXPECT_EQ(armature->getBone("fx___newAdd"), nullptr);
        EXPECT_EQ(character->getCustomEffectCount(), c.records);
        // Sent after each case so that the next count starts from zero; in the last two cases it
        // finds nothing to delete and must do no harm.
        character->dealCustomFrameEvent("T+DEL", armature, "fx");
    }
    // Deleting takes away the added bone only; the authored slot has to survive all these deletes.
    EXPECT_NE(armature->getSlot("fx"), nullptr);
}

TEST_F(KWTouchArmatureEventsTest, ChildArmaturesShownInASlotReportTheirFrameEventsHere) {
    RefPtr<KWTouchArmature> character = show();
    character->changeOneSkinToArmature("hat", "", "PEL6_star");
    skeleton::Armature* child = armatureOf(character.get())->getSlot("hat")->getChildArmature();
    ASSERT_NE(child, nullptr);
    // These three kinds must be listened for on the child itself, because the child armature sends
    // its own events.
    for (skeleton::EventType type :
         {skeleton::EventType::BoneFrameEvent, skeleton::EventType::AnimationFrameEvent, skeleton::EventType::Sound}) {
        EXPECT_TRUE(child->hasEventListener(type)) << skeleton::eventTypeName(type);
    }
    EXPECT_FALSE(child->hasEventListener(skeleton::EventType::Complete)) << "completions are the main armature's";
    // No result is checked here: an unknown slot simply has to be tolerated.
    character->changeOneSkinToArmature("no such slot", "", "PEL6_star");
}

TEST_F(KWTouchArmatureEventsTest, AnArmatureFromAnotherFileJoinsAsANewBoneOfTheGivenName) {
    RefPtr<KWTouchArmature> character = show();
    const std::string file = "armAnimations/anipel/PET_01.xml";
    character->addOneAnimationAsNewBone("pet", file, "PET_01", "", 1);
    skeleton::Armature* armature = armatureOf(character.get());
    EXPECT_EQ(armature->getBone(file), nullptr) << "no bone named after the file";
    ASSERT_NE(armature->getBone("pet"), nullptr);
    auto* pet = dynamic_cast<KWArmatureNode*>(armature->getSlot("pet")->getDisplay());
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->getArmature()->getName(), "PET_01");
    EXPECT_EQ(pet->getAnimation().getCurrentMovementID(), "idle");
    // Looping is a large finite play count rather than 0, so more than one play is the sign of it.
    EXPECT_GT(pet->getArmature()->getAnimation().getLastAnimationState()->getPlayTimes(), 1) << "looping";
    EXPECT_EQ(character->getArmatureNode()->getAddedBoneNames(), Strings{"pet"});

    // A node of the caller's joins the same way, under an authored bone.
    RefPtr<engine::Node> badge = engine::Node::create();
    EXPECT_TRUE(character->addNewShowNodeAsNewBone("badge", badge.get(), "head"));
    ASSERT_NE(armature->getBone("badge"), nullptr);
    EXPECT_EQ(armature->getBone("badge")->getParent(), armature->getBone("head"));
    EXPECT_EQ(armature->getSlot("badge")->getDisplay(), badge.get());
    // The first bone of that name stays as it is; a caller has to remove it by name before using
    // the name again.
    EXPECT_FALSE(character->addNewShowNodeAsNewBone("badge", badge.get(), "head")) << "the name is taken";
    character->removeNewBoneByName("pet");
    EXPECT_EQ(armature->getBone("pet"), nullptr);
}

TEST_F(KWTouchArmatureEventsTest, TheMagicMovementAppliesAndRemovesItsEffectsAsItPlays) {
    RefPtr<KWTouchArmature> character = show();
    character->playByIndex(kMagic, 0);
    skeleton::Armature* armature = armatureOf(character.get());
    // Read after the play call but before any step, so frame 2 has not yet swapped the wand's
    // node.
    engine::Node* wandBefore = armature->getSlot("wand")->getDisplayEntry(0)->node.get();
    frames(30); // 0.5 s: the glowing wand (frame 2) and the sparkles (frame 8)
    EXPECT_NE(armature->getSlot("wand")->getDisplayEntry(0)->node.get(), wandBefore);
    EXPECT_NE(dynamic_cast<engine::ParticleSystem*>(addedDisplay(character.get(), "fx")), nullptr);
    // One record belongs to the wand and one to fx, as each effect is recorded under its bone.
    EXPECT_EQ(character->getCustomEffectCount(), 2u);
    // The delete at frame 24 comes before the star at frame 26, so the star finds the bone free
    // and the records do not pile up as they do when one effect replaces another.
    frames(60); // 1.5 s: the star armature (frame 26) in place of the sparkles (deleted at 24)
    EXPECT_NE(dynamic_cast<KWArmatureNode*>(addedDisplay(character.get(), "fx")), nullptr);
    frames(40); // past the end: every effect deleted again
    EXPECT_EQ(armature->getBone("fx___newAdd"), nullptr);
    EXPECT_EQ(character->getCustomEffectCount(), 0u);
}

// The jump's sound is found in the shared folder. The touch sound is not there, so the lookup goes
// on to the sounds folder beside the character's armature.
TEST_F(KWTouchArmatureEventsTest, SoundFramesPlayFromTheSharedFolderElseTheCharactersOwn) {
    RefPtr<KWTouchArmature> character = show();
    struct Case {
        int index;
        const char* sound;
    };
    const Case cases[] = {
        {kJump, "allaudios/animationSound/boing.mp3"},
        {kTouch, "armAnimations/anipel/sounds/touch.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        host_.clearCalls();
        character->playByIndex(c.index, 0);
        frames(15);
        EXPECT_EQ(playedSounds(), Strings{c.sound});
        EXPECT_EQ(host_.callsTo("stop").size(), 1u) << "stopped before it plays";
    }
    host_.clearCalls();
    // The second name would lead back to the character's own touch.mp3, which exists, so silence
    // shows that the name is refused and not merely that the file is absent.
    for (const char* name : {"missing.mp3", "../sounds/touch.mp3", "/work/x.mp3"}) {
        character->dealCustomSoundEvent(name);
    }
    EXPECT_TRUE(playedSounds().empty());
}

// A play by index builds its key from the armature name and the index: PEL6ZH and 3 give
// PEL6ZH_3.mp3. If that file is missing, the folder's anisound.cfg is asked for the key, and if
// that gives no usable name the path stays empty.
TEST_F(KWTouchArmatureEventsTest, MovementSoundsComeFromTheFolderByKeyOrFromAnisoundCfg) {
    RefPtr<KWTouchArmature> character = show();
    struct Case {
        int index;
        std::string folder;
        std::string sound;
    };
    const Case cases[] = {
        {kWave, kSounds, kSounds + "PEL6ZH_3.mp3"},              // the key's own file
        {kSay01, kSounds, kSounds + "hello.mp3"},                // anisound.cfg
        {kGood, kSounds, kSounds + "good.mp3"},                  //
        {kBlink, kSounds, ""},                                   // neither
        {kTouch, kFixtureSounds, kFixtureSounds + "second.mp3"}, // the last line of a key wins
        {kBlink, kFixtureSounds, ""},                            // a name leaving the folder is ignored
        {4, kFixtureSounds, ""},                                 // a line without a file
        {kGood, kFixtureSounds, kFixtureSounds + "good.mp3"},    // spaces removed
        {7, kFixtureSounds, kFixtureSounds + "PEL6ZH_7.mp3"},    // the file wins over the line
        {8, kFixtureSounds, ""},                                 // an absolute name is ignored
    };
    // One character goes through all the cases, so a case without a sound also proves that the
    // path of the case before it was cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " in " << c.folder);
        host_.clearCalls();
        character->playByIndex(c.index, 0, c.folder.c_str());
        EXPECT_EQ(character->getSoundPath(), c.sound);
        EXPECT_EQ(playedSounds(), c.sound.empty() ? Strings{} : Strings{c.sound});
        // The folder is stored even when no sound was found in it.
        EXPECT_EQ(character->getSoundFolder(), c.folder);
    }

    host_.clearCalls();
    // A play by name uses the movement name itself as the key, so blink has a sound here although
    // its index has none in the same folder.
    character->playByMovName("PEL6_blink", 0, kFixtureSounds.c_str());
    EXPECT_EQ(playedSounds(), Strings{kFixtureSounds + "PEL6_blink.mp3"});
    character->playByMovName("PEL6_wave", 0, kFixtureSounds.c_str());
    EXPECT_EQ(character->getSoundPath(), "");

    host_.clearCalls();
    character->playByIndex(kGood, 0);
    EXPECT_EQ(character->getSoundFolder(), kFixtureSounds) << "kept for later plays";
    EXPECT_TRUE(playedSounds().empty()) << "only a play with a sound argument plays one";
}

TEST_F(KWTouchArmatureEventsTest, ALoopingPlayReplaysItsSoundEveryLoop) {
    RefPtr<KWTouchArmature> character = show();
    host_.clearCalls();
    character->playByIndex(kWave, 1, kSounds.c_str()); // 1.5 s per loop
    // A loop of 1.5 s is 90 steps. The 185 steps pass two loop ends, which with the sound at the
    // start makes three plays; the 5 extra steps keep the second end clear of rounding.
    frames(2 * 90 + 5);
    EXPECT_EQ(playedSounds(), Strings(3, kSounds + "PEL6ZH_3.mp3"));
}

} // namespace
