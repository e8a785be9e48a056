/*
 * Drives bones, slots and armatures through poses and checks the numbers that come out. Some tests
 * set up a lone bone or slot by hand; others build an armature from the hero fixture or from
 * inline XML, start a movement with gotoAndPlay and call advanceTime, after which local and world
 * transforms can be read. An armature keeps its slots beside a parallel list of slot poses, so
 * several tests add or remove bones and slots between movements and then check that each slot
 * still reaches the right entry. The last test counts heap allocations while armatures play.
 */
#include "SkeletonTestSupport.h"

#include "support/HeapAllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

using namespace skeleton;
using namespace skeleton_test;

// A bone's local transform is its setup transform combined with the weighted offsets added since
// the last resetAnimation. Each step follows the same order: reset, add, updateWorldTransform,
// then read. The data is declared before the bone because the bone refers to it instead of copying
// it.
TEST(ArmatureTest, ABoneTakesOnlyTheOffsetsOfTheUpdateAtHand) {
    BoneData data;
    data.transform = {3.0f, 4.0f, 10.0f, 0.0f, 2.0f, 1.0f};
    Bone bone("b", &data, nullptr);
    const float translate[2] = {1.0f, 2.0f};
    const float rotate[2] = {5.0f, 0.0f};
    const float scale[2] = {1.5f, 1.0f};
    const auto expectLocal = [&](const Transform& expected) {
        const Transform& local = bone.getLocalTransform();
        EXPECT_FLOAT_EQ(local.x, expected.x);
        EXPECT_FLOAT_EQ(local.y, expected.y);
        EXPECT_FLOAT_EQ(local.rotation, expected.rotation);
        EXPECT_FLOAT_EQ(local.skew, expected.skew);
        EXPECT_FLOAT_EQ(local.scaleX, expected.scaleX);
        EXPECT_FLOAT_EQ(local.scaleY, expected.scaleY);
    };
    // At full weight, translation and rotation add to the setup values while scale multiplies
    // them: x 3 + 1 = 4, y 4 + 2 = 6, rotation 10 + 5 = 15, scaleX 2 × 1.5 = 3.
    bone.addAnimation(1.0f, translate, rotate, scale);
    bone.updateWorldTransform();
    expectLocal({4.0f, 6.0f, 15.0f, 0.0f, 3.0f, 1.0f});

    // Without the reset the offsets of the first update would still count. At weight 0.5 the
    // translation gives x 3 + 0.5 = 3.5 and y 4 + 1 = 5; the null rotation and scale leave the
    // setup's 10 and 2 as they are.
    bone.resetAnimation();
    bone.addAnimation(0.5f, translate, nullptr, nullptr);
    bone.updateWorldTransform();
    expectLocal({3.5f, 5.0f, 10.0f, 0.0f, 2.0f, 1.0f});

    // A reset with nothing added afterwards must bring back the setup pose exactly, in the local
    // transform and, as this bone has no parent, in the world matrix too.
    bone.resetAnimation();
    bone.updateWorldTransform();
    expectLocal(data.transform);
    const engine::AffineTransform setup = data.transform.toMatrix();
    EXPECT_FLOAT_EQ(bone.getWorldTransform().a, setup.a);
    EXPECT_FLOAT_EQ(bone.getWorldTransform().c, setup.c);
    EXPECT_FLOAT_EQ(bone.getWorldTransform().tx, setup.tx);
    EXPECT_EQ(&bone.getSetupTransform(), &data.transform) << "read from the shared data, not copied";
}

// isShown combines three conditions: the bone is visible, the slot is visible, and the display
// index selects an entry. It is read straight after each setter, with no advanceTime between, so a
// change must take effect at once.
TEST(ArmatureTest, SlotIsShownOnlyWhenItAndItsBoneAreVisible) {
    HeroFixture hero;
    Armature* armature = hero.build();
    Slot* head = armature->getSlot("head");
    Slot* mouth = armature->getSlot("mouth");
    Slot* propeller = armature->getSlot("propeller");
    Slot* body = armature->getSlot("body");
    EXPECT_TRUE(head->isShown());
    EXPECT_TRUE(mouth->isShown());

    // Visibility is not inherited along the bone tree. Head and mouth hang on the hidden bone
    // itself, while the propeller's slot belongs to a child bone and stays shown.
    armature->getBone("head")->setVisible(false);
    EXPECT_FALSE(head->isShown());
    EXPECT_FALSE(mouth->isShown()) << "every slot of the hidden bone";
    EXPECT_TRUE(propeller->isShown()) << "slots of child bones follow their own bone";
    EXPECT_TRUE(body->isShown());

    armature->getBone("head")->setVisible(true);
    mouth->setVisible(false);
    EXPECT_TRUE(head->isShown());
    EXPECT_FALSE(mouth->isShown());

    mouth->setVisible(true);
    // Either side of the valid range shows nothing: -1 deselects, and 7 lies past the mouth's two
    // entries. Neither index may lead to a read outside the list.
    mouth->setDisplayIndex(-1);
    EXPECT_FALSE(mouth->isShown()) << "nothing selected";
    mouth->setDisplayIndex(7);
    EXPECT_FALSE(mouth->isShown()) << "index past the list";
}

// The three children share one parent and one offset and differ in a single inherit flag, so a
// wrong axis points at the flag that was mishandled. The flags affect a child's own axes, not
// where its origin lands.
TEST(ArmatureTest, WorldTransformsFollowParentsAndInheritFlags) {
    const char* xml = R"(<skeleton><armature name="a">
        <bone name="p" x="10" rotation="90" scaleX="2" scaleY="2"/>
        <bone name="full" parent="p" x="5"/>
        <bone name="noRotation" parent="p" x="5" inheritRotation="false"/>
        <bone name="noScale" parent="p" x="5" inheritScale="false"/>
    </armature></skeleton>)";
    // The pool is declared first and therefore closes last, after the RefPtr below has let go of
    // the armature.
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    factory.addSkeletonData(parse(xml), "s");
    engine::RefPtr<Armature> armature = factory.buildArmature("a");
    // A zero step computes the world transforms without moving time; the lambdas below read them
    // afterwards.
    armature->advanceTime(0.0f);
    // Clockwise quarter turn with y up: the parent's x axis points down.
    const auto origin = [&](const char* bone) {
        const auto& w = armature->getBone(bone)->getWorldTransform();
        return engine::Vec2(w.tx, w.ty);
    };
    const auto xAxis = [&](const char* bone) {
        const auto& w = armature->getBone(bone)->getWorldTransform();
        return engine::Vec2(w.a, w.b);
    };
    // The child's x of 5 is doubled by the parent's scale and turned to point down, so it lands 10
    // below the parent's origin at (10, 0), which is (10, -10), whatever the child's flags say.
    for (const char* bone : {"full", "noRotation", "noScale"}) {
        SCOPED_TRACE(bone);
        EXPECT_NEAR(origin(bone).x, 10.0f, 1e-4f);
        EXPECT_NEAR(origin(bone).y, -10.0f, 1e-4f) << "the origin follows the parent in full";
    }
    // The length of the axis shows the scale and its direction the rotation. With both inherited
    // it is (0, -2); without rotation it keeps the length 2 but points right; without scale it
    // points down with length 1.
    EXPECT_NEAR(xAxis("full").x, 0.0f, 1e-4f);
    EXPECT_NEAR(xAxis("full").y, -2.0f, 1e-4f);
    EXPECT_NEAR(xAxis("noRotation").x, 2.0f, 1e-4f);
    EXPECT_NEAR(xAxis("noRotation").y, 0.0f, 1e-4f);
    EXPECT_NEAR(xAxis("noScale").x, 0.0f, 1e-4f);
    EXPECT_NEAR(xAxis("noScale").y, -1.0f, 1e-4f);
}

// Only the parent is advanced here, so the blade can turn only if the parent passes the time on to
// the armature in its slot. A quarter of the full turn is 90 degrees.
TEST(ArmatureTest, ChildArmatureInASlotAdvancesWithItsParent) {
    HeroFixture hero;
    Armature* armature = hero.build();
    Armature* child = armature->getSlot("propeller")->getChildArmature();
    ASSERT_TRUE(child);
    child->getAnimation().gotoAndPlay("spin");
    armature->advanceTime(0.125f); // a quarter of the spin
    EXPECT_NEAR(child->getBone("blade")->getLocalTransform().rotation, 90.0f, 1e-3f);
}

TEST(ArmatureTest, BonesAndSlotsAddedAndRemovedAtRunTime) {
    HeroFixture hero;
    Armature* armature = hero.build();
    Bone* parent = armature->getBone("head");
    Bone* added = armature->addBone("head___newAdd", parent);
    ASSERT_TRUE(added);
    EXPECT_EQ(armature->addBone("head___newAdd", parent), nullptr) << "names are unique";
    // The slot is initialised and given its display while the test still owns it. addSlot then
    // takes over the unique_ptr and returns a plain pointer, which is valid only as long as the
    // armature keeps the slot.
    auto slot = std::make_unique<Slot>();
    slot->init(nullptr, added, "head___newAdd", 10);
    slot->setDisplay(0, engine::Node::create());
    Slot* addedSlot = armature->addSlot(std::move(slot));
    EXPECT_EQ(armature->getSlots().back().get(), addedSlot) << "highest z draws last";
    armature->getAnimation().gotoAndPlay("idle", 0.0f);
    armature->advanceTime(0.5f);
    // The added bone has no data and therefore no offset of its own, so its origin must coincide
    // with its parent's even while the movement is moving that parent.
    const auto& headWorld = parent->getWorldTransform();
    EXPECT_FLOAT_EQ(added->getWorldTransform().tx, headWorld.tx);
    EXPECT_FLOAT_EQ(added->getWorldTransform().ty, headWorld.ty);

    // Removing a bone also removes the slots attached to it, so the lookup by name finds nothing
    // afterwards and a second removal reports false.
    EXPECT_TRUE(armature->removeBone("head___newAdd"));
    EXPECT_EQ(armature->getSlot("head___newAdd"), nullptr);
    EXPECT_FALSE(armature->removeBone("head___newAdd"));
    EXPECT_TRUE(armature->removeBone("body")) << "a data bone and its descendants";
    EXPECT_EQ(armature->getBone("head"), nullptr);
    EXPECT_EQ(armature->getSlot("mouth"), nullptr);
    armature->advanceTime(0.5f); // timelines of removed bones are skipped
    // With body, everything below it has gone, head and its slots included. The one bone left is
    // the one that is not a descendant of body.
    EXPECT_EQ(armature->getBones().size(), 1u);
}

// Covers the display list of a slot that belongs to no armature. An index may replace an existing
// entry or equal the current count, which appends; a larger index is refused with a log line.
TEST(ArmatureTest, SlotDisplayListGrowsByAppendingShowsTheSelectedEntryAndEmpties) {
    Bone bone("b", nullptr, nullptr);
    Slot slot;
    slot.init(nullptr, &bone, "extra", 0);
    EXPECT_EQ(slot.getName(), "extra");
    engine::RefPtr<engine::Node> nodes[3] = {engine::RefPtr<engine::Node>(engine::Node::create()),
                                             engine::RefPtr<engine::Node>(engine::Node::create()),
                                             engine::RefPtr<engine::Node>(engine::Node::create())};
    // Taken before the slot sees the node, so that the comparison after clearDisplays shows
    // whether every reference the slot took was given back.
    const unsigned held = nodes[2]->getReferenceCount();
    LogCapture logs;
    // The list is empty, so index 1 would leave a gap at 0. The call must change nothing and log
    // once.
    slot.setDisplay(1, nodes[1].get());
    EXPECT_EQ(slot.getDisplayCount(), 0u) << "past the end is refused";
    EXPECT_EQ(logs.lines.size(), 1u);
    for (size_t i = 0; i < 3; ++i) {
        slot.setDisplay(i, nodes[i].get()); // the first entry is kept apart from the rest
    }
    ASSERT_EQ(slot.getDisplayCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slot.getDisplayEntry(i)->node.get(), nodes[i].get()) << i;
    }
    EXPECT_EQ(slot.getDisplayEntry(3), nullptr);
    EXPECT_EQ(slot.getDisplay(), nodes[0].get());
    slot.setDisplayIndex(2);
    EXPECT_EQ(slot.getDisplay(), nodes[2].get());
    // A null node empties the entry but does not remove it. Later entries keep their indices, so
    // the selected entry 2 is still displayed.
    slot.setDisplay(0, nullptr);
    EXPECT_EQ(slot.getDisplayEntry(0)->node.get(), nullptr);
    EXPECT_EQ(slot.getDisplay(), nodes[2].get());
    slot.clearDisplays();
    EXPECT_EQ(slot.getDisplayCount(), 0u);
    EXPECT_EQ(slot.getDisplay(), nullptr);
    EXPECT_EQ(nodes[2]->getReferenceCount(), held) << "the slot let go of its nodes";
    // The index selected before clearing was 2, so entry 0 is selected explicitly before the new
    // node is expected on display.
    slot.setDisplay(0, nodes[1].get());
    slot.setDisplayIndex(0);
    EXPECT_EQ(slot.getDisplay(), nodes[1].get()) << "a cleared list takes new entries";
}

TEST(ArmatureTest, SlotsAddedTogetherTakeTheirDrawOrderAndPoseEntries) {
    // One binding for the whole batch: every slot, old and new, must still point at its own entries.
    HeroFixture hero;
    Armature* armature = hero.build();
    const size_t before = armature->getSlots().size();
    Bone* body = armature->getBone("body");
    Bone* head = armature->getBone("head");
    std::vector<std::unique_ptr<Slot>> slots;
    // The z values are chosen so that one slot must go before all the existing ones and two must
    // go after them with a tie between them. Inserting at the front shifts the position of every
    // older slot.
    for (const auto& [name, bone, z] :
         {std::tuple{"back", head, 10}, std::tuple{"front", body, -100}, std::tuple{"back2", body, 10}}) {
        slots.push_back(std::make_unique<Slot>());
        slots.back()->init(nullptr, bone, name, z);
        slots.back()->setDisplay(0, engine::Node::create());
    }
    armature->addSlots(std::move(slots));
    const auto& all = armature->getSlots();
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(all.front()->getName(), "front");
    EXPECT_EQ(all[all.size() - 2]->getName(), "back") << "equal z keeps the order of addition";
    EXPECT_EQ(all.back()->getName(), "back2");
    // Slot i must point at pose i. Addresses are compared, because a stale pointer to a moved
    // entry could still hold equal values.
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(&all[i]->pose(), &armature->getSlotPoses()[i]) << all[i]->getName();
    }

    armature->getAnimation().gotoAndPlay("speak", 0.0f);
    armature->advanceTime(0.3f);
    EXPECT_EQ(armature->getSlot("mouth")->getDisplayIndex(), 1) << "movements still reach the data's slots";
    EXPECT_FLOAT_EQ(armature->getSlot("back")->getWorldTransform().tx, head->getWorldTransform().tx);
    EXPECT_FLOAT_EQ(armature->getSlot("front")->getWorldTransform().ty, body->getWorldTransform().ty);
    // Hiding one bone tells apart two slots that were added in the same batch: back hangs on head
    // and disappears, back2 hangs on body and stays.
    head->setVisible(false);
    EXPECT_FALSE(armature->getSlot("back")->isShown());
    EXPECT_TRUE(armature->getSlot("back2")->isShown());
}

TEST(ArmatureTest, MovementsStillReachTheirSlotsAfterSlotsAndBonesAreAddedInFront) {
    // The per-slot and per-bone entries move when slots are inserted before others in draw order and when bones
    // are added; the movements, the pose walk and the visibility must follow them.
    HeroFixture hero;
    Armature* armature = hero.build();
    armature->getAnimation().gotoAndPlay("speak", 0.0f);
    armature->advanceTime(0.3f); // frame 6 at 20 frames per second: mouth open, head tinted
    Slot* mouth = armature->getSlot("mouth");
    Slot* head = armature->getSlot("head");
    // The transform and the colour are copied, not held by reference, because the second run below
    // overwrites the slots' own values.
    const engine::AffineTransform mouthWorld = mouth->getWorldTransform();
    const ColorTransform headColor = head->getColor();
    ASSERT_EQ(mouth->getDisplayIndex(), 1);
    // The tint must differ from the default, or the later comparison would also pass for a slot
    // that the movement no longer reaches.
    ASSERT_FALSE(headColor == ColorTransform{});

    Bone* added = armature->addBone("front", armature->getBone("body"));
    auto slot = std::make_unique<Slot>();
    slot->init(nullptr, added, "front", -100);
    slot->setDisplay(0, engine::Node::create());
    Slot* front = armature->addSlot(std::move(slot));
    ASSERT_EQ(armature->getSlots().front().get(), front) << "lowest z draws first";

    // The same movement is replayed to the same moment, so that any difference from the stored
    // values comes from the inserted bone and slot and not from time.
    armature->getAnimation().gotoAndPlay("speak", 0.0f);
    armature->advanceTime(0.3f);
    EXPECT_EQ(mouth->getDisplayIndex(), 1);
    EXPECT_TRUE(head->getColor() == headColor);
    EXPECT_EQ(front->getDisplayIndex(), 0) << "no key of the movement names the new slot";
    EXPECT_FLOAT_EQ(mouth->getWorldTransform().tx, mouthWorld.tx);
    EXPECT_FLOAT_EQ(mouth->getWorldTransform().ty, mouthWorld.ty);
    EXPECT_FLOAT_EQ(front->getWorldTransform().tx, armature->getBone("body")->getWorldTransform().tx);

    armature->getBone("head")->setVisible(false);
    EXPECT_FALSE(mouth->isShown());
    // What the armature node draws from: each slot entry's copy of its bone's visibility.
    for (size_t i = 0; i < armature->getSlots().size(); ++i) {
        EXPECT_EQ(armature->getSlotPoses()[i].boneVisible, armature->getSlots()[i]->getBone()->isVisible()) << i;
    }
}

// Four armatures with nested children play while listeners count events and restart movements.
// After a warm-up, a further 600 frames must not touch the heap at all.
TEST(ArmatureTest, PlayingArmaturesAllocateNothingPerFrame) {
    HeroFixture hero;
    std::vector<Armature*> armatures;
    int events = 0;
    for (int i = 0; i < 4; ++i) {
        Armature* armature = hero.build();
        armatures.push_back(armature);
        for (EventType type : {EventType::Start, EventType::Complete, EventType::LoopComplete,
                               EventType::BoneFrameEvent, EventType::AnimationFrameEvent, EventType::Sound}) {
            armature->addEventListener(type, [&events](const ArmatureEvent&) { ++events; });
        }
        // Restarting movements from inside events must not allocate either.
        armature->addEventListener(EventType::Complete, [](const ArmatureEvent& e) {
            // Each completed run starts the movement again, so Complete events and restarts keep
            // occurring throughout the counted frames.
            e.getArmature()->getAnimation().gotoAndPlay("touched", -1.0f, -1.0f, 1, 1);
        });
        armature->getAnimation().gotoAndPlay(i % 2 ? "idle" : "speak");
        armature->getAnimation().gotoAndPlay("touched", -1.0f, -1.0f, 1, 1);
        armature->getSlot("propeller")->getChildArmature()->getAnimation().gotoAndPlay("spin");
    }
    // The warm-up runs 120 frames of 1/60 second, two seconds in all, so that buffers which grow
    // on first use have their size before counting begins.
    for (int frame = 0; frame < 120; ++frame) {
        for (Armature* armature : armatures) {
            armature->advanceTime(1.0f / 60.0f);
        }
    }
    const int eventsBefore = events;
    // Counting starts when the window is constructed, so the event total is saved just before it
    // and nothing but advanceTime runs before the count is read.
    testing_support::HeapAllocationWindow window;
    for (int frame = 0; frame < 600; ++frame) {
        for (Armature* armature : armatures) {
            armature->advanceTime(1.0f / 60.0f);
        }
    }
    EXPECT_EQ(window.count(), 0);
    // Guards against an empty success: a count of zero means little if the armatures had stopped
    // and delivered no events.
    EXPECT_GT(events, eventsBefore + 100) << "the counted frames did deliver events";
}

} // namespace
