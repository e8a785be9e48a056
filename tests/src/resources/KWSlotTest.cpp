/*
 * Checks how a slot that shows scene nodes colours, names and swaps what it shows. The tests that
 * need a live skeleton build the kid, hang a slot with a node of their own on it, call the slot
 * directly, and then read both the values the slot recorded and the state of the node itself. A
 * slot keeps its names apart from its display entries, so it can hold three names and one entry,
 * and the switching test relies on that. The colour conversion needs no fixture, as it depends on
 * its two arguments alone.
 */
#include "resources/KWSlot.h"

#include "KWArmatureNodeTestSupport.h"
#include "engine/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::RefPtr;
using kwnode_test::KidFixture;

// makeKid() has to run before addSlot(), which reaches through kid_. The new slot is looked up by
// the name given to the bone, and the cast gives null for a slot of another type, so callers
// assert the result before using it.
class KWSlotTest : public KidFixture {
protected:
    /// A KWSlot on a bone added to the kid, showing `node`.
    KWSlot* addSlot(const std::string& name, engine::Node* node) {
        EXPECT_TRUE(kid_->addNewShowNodeAsNewBone(name, node, "head"));
        return dynamic_cast<KWSlot*>(slot(name));
    }
};

TEST(KWSlotColourTest, EightBitColoursBecomeMultipliersAndOffsets) {
    struct Case {
        engine::Color4B multiplier;
        engine::Color4B offset;
        skeleton::ColorTransform expected;
    };
    // Multipliers are divided by 255, offsets keep their value, and alpha moves from last place to
    // first. In the second row the multiplier 0, 51, 102, 255 becomes 1, 0, 0.2, 0.4 and the
    // offset 1, 2, 3, 4 becomes 4, 1, 2, 3.
    const Case cases[] = {
        {{255, 255, 255, 255}, {0, 0, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {{0, 51, 102, 255}, {1, 2, 3, 4}, {1, 0, 0.2f, 0.4f, 4, 1, 2, 3}},
        {{255, 0, 0, 0}, {255, 255, 255, 255}, {0, 1, 0, 0, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const skeleton::ColorTransform got = KWSlot::colorFrom(c.multiplier, c.offset);
        float values[skeleton::ColorTransform::kChannels];
        float expected[skeleton::ColorTransform::kChannels];
        got.toArray(values);
        c.expected.toArray(expected);
        for (int i = 0; i < skeleton::ColorTransform::kChannels; ++i) {
            EXPECT_NEAR(values[i], expected[i], 1e-6) << "channel " << i;
        }
    }
}

TEST_F(KWSlotTest, DisplayedColourFollowsTheColourRule) {
    makeKid();
    RefPtr<engine::Sprite> hat = factory()->getTextureDisplay("hat", skeleton::DisplayData());
    KWSlot* shown = addSlot("picture", hat.get());
    ASSERT_NE(shown, nullptr);

    // The multiplier is what reaches the sprite, alpha as opacity and the rest as colour. The
    // offsets of 9 are kept in the recorded transform and leave the sprite as it is.
    shown->updateDisplayedColor(engine::Color4B(200, 100, 50, 128), engine::Color4B(9, 9, 9, 9));
    EXPECT_EQ(hat->getOpacity(), 128);
    EXPECT_EQ(hat->getColor(), engine::Color3B(200, 100, 50));
    EXPECT_FLOAT_EQ(shown->getColor().blueOffset, 9.0f);

    // The arguments are four offsets, then four multipliers on the 0 to 255 scale, both in the
    // order alpha, red, green, blue. The offset -5 is recorded with its sign and does not lower
    // the opacity of 51.
    shown->updateDisplayedRGBA(-5, 1, 2, 3, 51.0f, 300.0f, 0.0f, 255.0f); // above 255 shows as 255
    EXPECT_EQ(hat->getOpacity(), 51);
    EXPECT_EQ(hat->getColor(), engine::Color3B(255, 0, 255));
    EXPECT_FLOAT_EQ(shown->getColor().alphaOffset, -5.0f);
    EXPECT_FLOAT_EQ(shown->getColor().greenOffset, 2.0f);

    // Without a display the colour is only recorded.
    shown->setDisplayIndex(-1);
    shown->updateDisplayedColor(engine::Color4B(1, 2, 3, 4), engine::Color4B(0, 0, 0, 0));
    EXPECT_EQ(hat->getOpacity(), 51);
    EXPECT_NEAR(shown->getColor().alphaMultiplier, 4.0f / 255.0f, 1e-6);
}

TEST_F(KWSlotTest, ParticleSystemsAreNeverColoured) {
    makeKid();
    engine::ParticleSystem* sparks =
        kid_->addParticleSystemAsNewBone("sparks", "sparks.plist", engine::ParticlePositionType::FREE, "hand");
    ASSERT_NE(sparks, nullptr);
    auto* shown = dynamic_cast<KWSlot*>(slot("sparks"));
    ASSERT_NE(shown, nullptr);
    // On a sprite these values would give opacity 10 and a nearly black colour.
    shown->updateDisplayedRGBA(0, 0, 0, 0, 10.0f, 10.0f, 10.0f, 10.0f);
    EXPECT_EQ(sparks->getOpacity(), 255);
    EXPECT_EQ(sparks->getColor(), engine::Color3B(255, 255, 255));
}

TEST_F(KWSlotTest, DisplayNamesStartWithTheFirstAuthoredPicture) {
    skeleton::Bone bone("b", nullptr, nullptr);
    skeleton::SlotData data;
    data.name = "face";
    skeleton::DisplayData first;
    first.name = "face_a";

    KWSlot authored;
    authored.init(&data, &bone, data.name, 0);
    skeleton::Slot::Display entry;
    entry.data = &first;
    authored.addDisplay(entry);
    EXPECT_EQ(authored.getDisplayNames(), (std::vector<std::string>{"face_a"}));

    KWSlot added;
    // Without slot data there is no authored picture to name, so the list starts with the slot's
    // own name.
    added.init(nullptr, &bone, "extra", 0);
    EXPECT_EQ(added.getDisplayNames(), (std::vector<std::string>{"extra"}));
    added.setDisplayName(0, "hat");
    // Index 5 lies past the end of a list of one, so the name is appended and no gap is left.
    added.setDisplayName(5, "star");
    EXPECT_EQ(added.getDisplayNames(), (std::vector<std::string>{"hat", "star"}));
}

TEST_F(KWSlotTest, ChangeDisplayWithIndexCases) {
    struct Case {
        int index;
        bool changed;
        const char* shown; // picture of the shown entry afterwards
    };
    const Case cases[] = {
        {1, true, "hat"},   // a name of the list
        {2, true, "star"},  // another
        {3, false, "hand"}, // at the end of the names: nothing
        {4, false, "hand"}, // beyond: nothing
        {-1, true, ""},     // negative: empties the shown entry
        {0, false, "hand"}, // "missing": no such picture, unchanged
    };
    for (const Case& c : cases) {
        makeKid();
        RefPtr<engine::Sprite> hand = factory()->getTextureDisplay("hand", skeleton::DisplayData());
        KWSlot* shown = addSlot("switch", hand.get());
        ASSERT_NE(shown, nullptr);
        // These calls change the names alone; the slot still has its single entry showing the
        // hand.
        shown->setDisplayName(0, "missing");
        shown->setDisplayName(1, "hat");
        shown->setDisplayName(2, "star");
        EXPECT_EQ(shown->changeDisplayWithIndex(c.index), c.changed) << c.index;
        EXPECT_EQ(pictureOf(shown->getDisplay()), picture(c.shown)) << c.index;
        EXPECT_EQ(shown->getDisplayCount(), 1u) << c.index;
    }
}

TEST_F(KWSlotTest, SetChangeDisplayReplacesTheShownEntryOrAnOccupiedOne) {
    makeKid();
    RefPtr<engine::Node> first = engine::Node::create();
    KWSlot* shown = addSlot("swap", first.get());
    ASSERT_NE(shown, nullptr);
    shown->setDisplay(1, nullptr); // an empty second entry
    RefPtr<engine::Node> second = engine::Node::create();
    RefPtr<engine::Node> third = engine::Node::create();

    EXPECT_FALSE(shown->setChangeDisplay(second.get(), 1)); // not shown and empty: refused
    EXPECT_EQ(shown->getDisplayEntry(1)->node.get(), nullptr);
    EXPECT_FALSE(shown->setChangeDisplay(second.get(), 5));

    ASSERT_TRUE(shown->setChangeDisplay(second.get(), 0)); // the shown entry
    EXPECT_EQ(shown->getDisplay(), second.get());
    EXPECT_EQ(first->getParent(), nullptr);
    // With the pool drained, the one reference left is the test's own RefPtr; a count of 2 would
    // mean the slot still held the replaced node.
    director_->step(0.0f); // drains the autorelease pool
    EXPECT_EQ(first->getReferenceCount(), 1u);

    // Showing the empty second entry leaves entry 0 occupied but hidden, the case tried next.
    shown->setDisplayIndex(1);
    ASSERT_TRUE(shown->setChangeDisplay(third.get(), 0)); // occupied, not shown
    EXPECT_EQ(shown->getDisplayEntry(0)->node.get(), third.get());
    EXPECT_EQ(second->getParent(), nullptr);
    // The replacement joins the display container even though its entry is not the one shown.
    EXPECT_EQ(third->getParent(), kid_->getDisplayContainer());
}

} // namespace
