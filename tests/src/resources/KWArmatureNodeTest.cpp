/*
 * Checks what the armature node does to a built skeleton at run time: swapping the displays of its
 * slots, adding and removing bones, listening to events, reloading and colouring. Tests act
 * through kid_ and then look at the slots and bones of the armature itself, comparing textures
 * with picture() or nodes by address. Two rules run through many of them: a failed call leaves the
 * skeleton as it was, and what was added at run time goes when the node leaves the scene or is
 * destroyed. Reference counts are compared with 1 to show that only the test's own RefPtr is left.
 */
#include "resources/KWArmatureNode.h"

#include "KWArmatureNodeTestSupport.h"
#include "engine/particles/ParticleSystem.h"
#include "resources/DBCCUtils.h"
#include "resources/KWSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::RefPtr;
using kwnode_test::KidFixture;
using Names = std::vector<std::string>;

class KWArmatureNodeTest : public KidFixture {};

// --- skins per slot ---------------------------------------------------------------------------------------------

TEST_F(KWArmatureNodeTest, ChangeOneSkinOnThreeDisplaysReplacesEveryEntryWithItsOwnPicture) {
    makeKid();
    skeleton::Slot* face = slot("face");
    ASSERT_EQ(face->getDisplayCount(), 3u);
    ASSERT_TRUE(kid_->changeOneSkin("face", "hat"));

    // Collects node addresses, because equal pictures alone would not tell three separate nodes
    // from one node put into all three entries.
    std::set<const engine::Node*> pictures;
    for (size_t i = 0; i < 3; ++i) {
        const engine::Node* node = face->getDisplayEntry(i)->node.get();
        EXPECT_EQ(pictureOf(node), picture("hat")) << "entry " << i;
        EXPECT_EQ(node->getParent(), kid_->getDisplayContainer());
        pictures.insert(node);
    }
    EXPECT_EQ(pictures.size(), 3u);
    // Replacing every entry does not switch the shown one.
    EXPECT_EQ(face->getDisplayIndex(), 0);

    // The movement switches entries; every one of them shows the new picture.
    ASSERT_TRUE(kid_->getAnimation().playWithName("wave", 0));
    // Three quarters of the way through "wave" the movement has selected the third entry, so this
    // also covers an entry that was hidden when the skin was changed.
    director_->advance(45.0f / 60.0f);
    EXPECT_EQ(face->getDisplayIndex(), 2);
    EXPECT_EQ(pictureOf(face->getDisplay()), picture("hat"));
}

TEST_F(KWArmatureNodeTest, ChangeOneSkinCases) {
    struct Case {
        const char* slot;
        const char* image;
        bool changed;
        const char* shown; // picture of the shown entry afterwards
    };
    const Case cases[] = {
        {"hand", "hat", true, "hat"},       // one display: the shown one is replaced
        {"hand", "", true, ""},             // an empty image empties it
        {"hand", "missing", false, "hand"}, // no such picture: unchanged
        {"nope", "hat", false, "hand"},     // no such slot: nothing (the hand is untouched)
    };
    for (const Case& c : cases) {
        // The rows share the "hand" slot, so each needs a fresh kid; the "hat" of the first row
        // would otherwise still show in the last two.
        makeKid();
        EXPECT_EQ(kid_->changeOneSkin(c.slot, c.image), c.changed) << c.slot << " " << c.image;
        // Only the hand is read, also in the row that names another slot: there it shows that a
        // failed lookup did not touch a neighbour.
        EXPECT_EQ(pictureOf(slot("hand")->getDisplay()), picture(c.shown)) << c.slot << " " << c.image;
    }
}

TEST_F(KWArmatureNodeTest, EmptyImageHidesTheSlotUntilAPictureComesBack) {
    makeKid();
    ASSERT_TRUE(kid_->changeOneSkin("body", ""));
    EXPECT_EQ(slot("body")->getDisplay(), nullptr);
    // The entry stays in the list with no node in it. This is what gives the later picture a place
    // to go.
    EXPECT_EQ(slot("body")->getDisplayCount(), 1u);
    ASSERT_TRUE(kid_->changeOneSkin("body", "hat"));
    EXPECT_EQ(pictureOf(slot("body")->getDisplay()), picture("hat"));
}

TEST_F(KWArmatureNodeTest, ChangeOneSkinToNodeFollowsTheDisplayCount) {
    makeKid();
    RefPtr<engine::Node> badge = engine::Node::create();
    ASSERT_TRUE(kid_->changeOneSkinToNode("hand", badge.get()));
    EXPECT_EQ(slot("hand")->getDisplay(), badge.get());
    EXPECT_EQ(badge->getParent(), kid_->getDisplayContainer());

    // One node is shared by all three entries here, unlike changeOneSkin, which makes a node for
    // each entry.
    ASSERT_TRUE(kid_->changeOneSkinToNode("face", badge.get()));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slot("face")->getDisplayEntry(i)->node.get(), badge.get());
    }
    // Without a node, a slot of several displays only loses the shown one.
    makeKid();
    // With a null node only entry 0, the shown one, is emptied, while a real node goes into every
    // entry. The call still reports success.
    ASSERT_TRUE(kid_->changeOneSkinToNode("face", nullptr));
    EXPECT_EQ(slot("face")->getDisplayEntry(0)->node.get(), nullptr);
    EXPECT_NE(slot("face")->getDisplayEntry(1)->node.get(), nullptr);
}

TEST_F(KWArmatureNodeTest, ChangeOneSkinToArmatureShowsAPlayingChildPerEntry) {
    makeKid();
    ASSERT_TRUE(kid_->changeOneSkinToArmature("face", "", "star"));
    std::set<skeleton::Armature*> children;
    for (size_t i = 0; i < 3; ++i) {
        // Each entry gets its own child armature, already playing without a call from the test;
        // the set below proves that the three are distinct.
        skeleton::Armature* child = slot("face")->getDisplayEntry(i)->armature.get();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getName(), "star");
        EXPECT_TRUE(child->getAnimation().isPlaying());
        children.insert(child);
    }
    EXPECT_EQ(children.size(), 3u);

    // Remembers the node itself, so that an unknown armature name is shown to leave the very same
    // display in place and not an equal copy.
    const engine::Node* before = slot("hand")->getDisplay();
    EXPECT_FALSE(kid_->changeOneSkinToArmature("hand", "", "nobody"));
    EXPECT_EQ(slot("hand")->getDisplay(), before);
}

// --- bones added at run time ------------------------------------------------------------------------------------

TEST_F(KWArmatureNodeTest, BonesAddedAtRunTimeShowTheirNodesAndGoWhenTheNodeLeavesTheScene) {
    makeKid();
    RefPtr<engine::Sprite> hat = factory()->getTextureDisplay("hat", skeleton::DisplayData());
    // The node's local z order is carried over to the new slot, which is checked below as 7.
    hat->setLocalZOrder(7);
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("head___newAdd", hat.get(), "head"));
    RefPtr<engine::ParticleSystem> sparks = kid_->addParticleSystemAsNewBone(
        "hand___newAdd", "sparks.plist", engine::ParticlePositionType::GROUPED, "hand");
    ASSERT_NE(sparks, nullptr);
    // The argument order differs between these calls: here the parent bone comes first and the new
    // name second, while the two calls above start with the new name and end with the parent.
    RefPtr<KWArmatureNode> star = kid_->addOneAnimationAsNewBone("body", "body___newAdd", "star", "", 1);
    ASSERT_NE(star, nullptr);

    // Names come back in the order in which the bones were added.
    EXPECT_EQ(kid_->getAddedBoneNames(), (Names{"head___newAdd", "hand___newAdd", "body___newAdd"}));
    EXPECT_EQ(arm()->getBone("head___newAdd")->getParent(), arm()->getBone("head"));
    EXPECT_EQ(slot("head___newAdd")->getZOrder(), 7);
    EXPECT_NE(dynamic_cast<KWSlot*>(slot("hand___newAdd")), nullptr);
    EXPECT_EQ(sparks->getPositionType(), engine::ParticlePositionType::GROUPED);
    // All three kinds of node are drawn from the kid's own display container, whichever bone they
    // hang on.
    for (engine::Node* node : {static_cast<engine::Node*>(hat.get()), static_cast<engine::Node*>(sparks.get()),
                               static_cast<engine::Node*>(star.get())}) {
        EXPECT_EQ(node->getParent(), kid_->getDisplayContainer());
    }

    // They run with the node: the particles emit, the child armature plays.
    director_->advance(0.5f);
    EXPECT_GT(sparks->getParticleCount(), 0);
    EXPECT_GT(star->getArmature()->getAnimation().getLastAnimationState()->getCurrentTime(), 0.4);

    // Leaving the scene is enough to trigger the removal. The fixture still holds kid_, so the
    // node and its armature can be questioned afterwards.
    kid_->removeFromParent();
    EXPECT_TRUE(kid_->getAddedBoneNames().empty());
    for (const char* bone : {"head___newAdd", "hand___newAdd", "body___newAdd"}) {
        EXPECT_EQ(arm()->getBone(bone), nullptr) << bone;
        EXPECT_EQ(slot(bone), nullptr) << bone;
    }
    // Nothing but the test holds what was added.
    EXPECT_EQ(hat->getParent(), nullptr);
    // A count of 1 is the local RefPtr alone; a slot, container or bone still holding the node
    // would raise it.
    EXPECT_EQ(hat->getReferenceCount(), 1u);
    EXPECT_EQ(sparks->getReferenceCount(), 1u);
    EXPECT_EQ(star->getReferenceCount(), 1u);
}

TEST_F(KWArmatureNodeTest, AddingABoneNeedsANodeAKnownParentAndAFreeName) {
    makeKid();
    RefPtr<engine::Node> node = engine::Node::create();
    // Each call in this group fails for one reason: no node, an unknown parent, a name already
    // taken by an authored bone, a missing particle file, and an unknown armature. None may leave
    // a half-made bone behind, which the checks on "extra" and on the list of added names confirm.
    EXPECT_FALSE(kid_->addNewShowNodeAsNewBone("extra", nullptr, "head"));
    EXPECT_FALSE(kid_->addNewShowNodeAsNewBone("extra", node.get(), "no_such_bone"));
    EXPECT_FALSE(kid_->addNewShowNodeAsNewBone("hand", node.get(), "head")); // an authored bone's name
    EXPECT_EQ(kid_->addParticleSystemAsNewBone("extra", "missing.plist", engine::ParticlePositionType::FREE, "head"),
              nullptr);
    EXPECT_EQ(kid_->addOneAnimationAsNewBone("head", "extra", "nobody", "", 1), nullptr);
    EXPECT_TRUE(kid_->getAddedBoneNames().empty());
    EXPECT_EQ(arm()->getBone("extra"), nullptr);

    // An empty parent name is valid and differs from an unknown one: the bone becomes a root
    // without a parent. That this succeeds also shows that the failed calls above did not use up
    // the name or the node.
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("extra", node.get(), ""));
    EXPECT_EQ(arm()->getBone("extra")->getParent(), nullptr);
}

TEST_F(KWArmatureNodeTest, RemovingByNameTakesOnlyAddedBonesAndTheirDescendants) {
    makeKid();
    RefPtr<engine::Node> outer = engine::Node::create();
    RefPtr<engine::Node> inner = engine::Node::create();
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("outer", outer.get(), "head"));
    // Hangs "inner" under an added bone rather than an authored one, so that removing "outer" has
    // a descendant to take along.
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("inner", inner.get(), "outer"));

    // An authored bone is refused although it exists, since only bones added through the node may
    // be removed this way.
    EXPECT_FALSE(kid_->removeNewBoneByName("hand")); // authored
    EXPECT_NE(arm()->getBone("hand"), nullptr);
    EXPECT_FALSE(kid_->removeNewBoneByName("nothing"));

    ASSERT_TRUE(kid_->removeNewBoneByName("outer"));
    EXPECT_EQ(arm()->getBone("inner"), nullptr);
    EXPECT_TRUE(kid_->getAddedBoneNames().empty());
    // The descendant's node leaves the display container too, not just its bone.
    EXPECT_EQ(inner->getParent(), nullptr);

    // Both the name and the node can be used again after the removal.
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("outer", outer.get(), "head"));
    // Added bones get a KWSlot, the type removeBone() is given here; it is the second way to
    // remove a bone, by slot instead of by name.
    auto* added = dynamic_cast<KWSlot*>(slot("outer"));
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(kid_->removeBone(added));
    EXPECT_EQ(arm()->getBone("outer"), nullptr);
}

TEST_F(KWArmatureNodeTest, BonesAddedToANestedArmatureLeaveItWithTheNode) {
    makeKid();
    skeleton::Armature* star = badgeStar();
    ASSERT_NE(star, nullptr);
    RefPtr<engine::Node> node = engine::Node::create();
    // The last argument selects the armature that receives the bone, so "core" is looked up in the
    // star and not in the kid.
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("core___newAdd", node.get(), "core", star));
    // It runs in the container of the node that draws the star.
    ASSERT_NE(node->getParent(), nullptr);
    EXPECT_NE(node->getParent(), kid_->getDisplayContainer());
    EXPECT_FALSE(kid_->removeNewBoneByName("core___newAdd")); // not in the kid's own armature

    // The kid removes the bone although it sits in the star, so it must keep track of additions
    // outside its own armature.
    kid_->removeFromParent();
    EXPECT_EQ(star->getBone("core___newAdd"), nullptr);
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(KWArmatureNodeTest, DestroyingANodeThatNeverRanRemovesWhatItAdded) {
    // The false argument gives a kid that never runs, so the cleanup cannot depend on the node
    // leaving a scene.
    makeKid(false);
    // Holds the armature beyond the life of the node; without this reference there might be
    // nothing left to ask about the bone.
    RefPtr<skeleton::Armature> armature = arm();
    RefPtr<engine::Node> node = engine::Node::create();
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("extra", node.get(), "head"));
    kid_ = nullptr;
    // Lets one frame pass without moving time before the results are read.
    director_->step(0.0f);
    EXPECT_EQ(armature->getBone("extra"), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1u);
}

// --- events, reloading, colour ----------------------------------------------------------------------------------

TEST_F(KWArmatureNodeTest, CustomEventsOfNestedArmaturesReachTheListener) {
    makeKid();
    KWArmatureNode* looping = kid_->addOneAnimationAsNewBone("hand", "hand___newAdd", "star", "", 1);
    ASSERT_NE(looping, nullptr);
    badgeStar()->getAnimation().gotoAndPlay("spin");

    // Stores the sending armature with the event name, as both stars send "E+twinkle" and only the
    // pointer tells them apart.
    std::vector<std::pair<skeleton::Armature*, std::string>> heard;
    // The result counts the armatures that got the listener. It is called after the star has been
    // added, so that the added star is among them.
    const int registered = kid_->addCustomEventToArmatures(
        skeleton::EventType::AnimationFrameEvent,
        [&](const skeleton::ArmatureEvent& event) { heard.emplace_back(event.getArmature(), event.getEventName()); });
    EXPECT_EQ(registered, 3); // the kid, the badge's star, the added star

    ASSERT_TRUE(kid_->getAnimation().playWithName("wave", 0));
    director_->advance(0.6f);
    const std::vector<std::pair<skeleton::Armature*, std::string>> expected = {
        {badgeStar(), "E+twinkle"}, {looping->getArmature(), "E+twinkle"}, {arm(), "E+waveMid"}};
    for (const auto& event : expected) {
        // Looks for membership only, so neither the order between armatures nor repeats from a
        // looping star matter.
        EXPECT_NE(std::find(heard.begin(), heard.end(), event), heard.end()) << event.second;
    }
    // A null callback registers nowhere, which is reported as 0.
    EXPECT_EQ(kid_->addCustomEventToArmatures(skeleton::EventType::Sound, nullptr), 0);
}

TEST_F(KWArmatureNodeTest, ReloadRebuildsAuthoredDisplaysAndKeepsTheShownIndex) {
    makeKid();
    // Puts run-time changes on the slot first: all three pictures become "hat" and entry 1 is
    // shown. The reload must undo the pictures but keep the index.
    ASSERT_TRUE(kid_->changeOneSkin("face", "hat"));
    slot("face")->setDisplayIndex(1);
    // Used later only as an address to compare with, because the reload builds a new star in its
    // place.
    skeleton::Armature* oldStar = badgeStar();
    RefPtr<engine::Node> extra = engine::Node::create();
    ASSERT_TRUE(kid_->addNewShowNodeAsNewBone("extra", extra.get(), "head"));

    kid_->reloadArmatureShow("kid.xml");
    EXPECT_EQ(kid_->getDragonBonesName(), skeletonName_);
    EXPECT_EQ(slot("face")->getDisplayIndex(), 1);
    for (size_t i = 0; i < 3; ++i) {
        const char* authored[] = {"face_a", "face_b", "face_c"};
        // The authored pictures are back in their own entries, so the "hat" skin does not survive
        // a reload.
        EXPECT_EQ(pictureOf(slot("face")->getDisplayEntry(i)->node.get()), picture(authored[i]));
        EXPECT_EQ(slot("face")->getDisplayEntry(i)->node->getParent(), kid_->getDisplayContainer());
    }
    ASSERT_NE(badgeStar(), nullptr);
    EXPECT_NE(badgeStar(), oldStar);
    EXPECT_EQ(slot("extra")->getDisplay(), extra.get()); // added at run time: kept

    // A failed lookup does not clear the name or the displays: the kid keeps its skeleton and the
    // hand still shows its authored picture.
    kid_->reloadArmatureShow("missing.xml"); // unknown data: pictures looked up as before
    EXPECT_EQ(kid_->getDragonBonesName(), skeletonName_);
    EXPECT_EQ(pictureOf(slot("hand")->getDisplay()), picture("hand"));
}

TEST_F(KWArmatureNodeTest, SkinColourShowsMultipliersAndRecordsOffsets) {
    makeKid();
    // The first colour holds the multipliers and reaches the display node: 255, 128, 0 as its
    // colour and 64 as its opacity. The second holds offsets, which are only recorded in the slot,
    // for example 10 for red and 40 for alpha.
    ASSERT_TRUE(kid_->updateOneSkinColor("body", engine::Color4B(255, 128, 0, 64), engine::Color4B(10, 20, 30, 40)));
    const engine::Node* body = slot("body")->getDisplay();
    EXPECT_EQ(body->getOpacity(), 64);
    EXPECT_EQ(body->getColor(), engine::Color3B(255, 128, 0));
    const skeleton::ColorTransform& color = slot("body")->getColor();
    EXPECT_FLOAT_EQ(color.redOffset, 10.0f);
    EXPECT_FLOAT_EQ(color.alphaOffset, 40.0f);
    EXPECT_FALSE(kid_->updateOneSkinColor("nope", engine::Color4B(), engine::Color4B()));

    // Particle systems are never coloured.
    engine::ParticleSystem* sparks =
        kid_->addParticleSystemAsNewBone("sparks", "sparks.plist", engine::ParticlePositionType::FREE, "hand");
    ASSERT_NE(sparks, nullptr);
    // The call still succeeds, as the slot exists. With all values at zero, any colouring would
    // turn the opacity of 255 and the white below into zeros.
    ASSERT_TRUE(kid_->updateOneSkinColor("sparks", engine::Color4B(0, 0, 0, 0), engine::Color4B(0, 0, 0, 0)));
    EXPECT_EQ(sparks->getOpacity(), 255);
    EXPECT_EQ(sparks->getColor(), engine::Color3B(255, 255, 255));
}

TEST_F(KWArmatureNodeTest, WholeArmatureBlendFunctionReachesHiddenAndNestedSprites) {
    makeKid();
    DBCCUtils::setAllBlendFunc(arm(), GL_ONE, GL_ONE);
    const auto* star = dynamic_cast<const engine::Sprite*>(badgeStar()->getSlot("core")->getDisplay());
    // Entry 2 of the face is not the shown one, as a new kid starts at entry 0. A walk over shown
    // displays alone would miss it, and it would appear with the old blending once a movement
    // switched to it.
    const auto* hiddenFace = dynamic_cast<const engine::Sprite*>(slot("face")->getDisplayEntry(2)->node.get());
    ASSERT_NE(star, nullptr);
    ASSERT_NE(hiddenFace, nullptr);
    EXPECT_EQ(star->getBlendFunc(), (engine::BlendFunc{GL_ONE, GL_ONE}));
    EXPECT_EQ(hiddenFace->getBlendFunc(), (engine::BlendFunc{GL_ONE, GL_ONE}));

    DBCCUtils::setAllBlendFunc(nullptr, GL_ONE, GL_ZERO); // no armature: nothing
}

} // namespace
