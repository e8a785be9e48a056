/*
 * Checks the catalogue behind the shared ArmatureDataDeal: how animation names and old ids become
 * current names, which armature a name belongs to under each animation version, and how the pet is
 * dressed and coloured. Most cases are tables of inputs and expected answers. The pet cases build
 * a real armature through the factory, write or draw preferences through Utils, and then read the
 * slot displays and colours back. The objects under test are process-wide singletons, so the
 * fixture drops them before and after a case, and a case that changes the pack must also drop the
 * catalogue for its tables to be read again.
 */
#include "resources/ArmatureDataDeal.h"

#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "host/InProcessHost.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/KWArmatureNode.h"
#include "scenes/Speak.h"
#include "session/Utils.h"
#include "skeleton/Slot.h"
#include "support/HeadlessDirector.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Ends in a slash, as do the other root paths that these cases hand to the file utility.
const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

// The catalogue on the sample content pack: the mascot and the pet, the pet colours and dress table.
class ArmatureDataDealCatalogueTest : public ::testing::Test {
protected:
    // The file utility is rebuilt and aimed at the sample pack before the catalogue is next
    // created, so its tables come from this pack. Preferences go to a temp folder, so a dress
    // stored by one case cannot reach another.
    void SetUp() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kAssets);
        engine::FileUtils::getInstance()->setWritablePath(writable_.slashed());
        engine::UserDefault::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        Speak::clearCfg();
    }

    // The fixture's reference to the pet is released and one frame is run while the factory and
    // the sprite frames still exist. The file utility goes last, because the other singletons were
    // set up on top of it.
    void TearDown() override {
        pet_ = nullptr;
        director_.step(0.0f);
        Speak::clearCfg();
        DBCCFactoryAsync::destroyInstance();
        engine::SpriteFrameCache::destroyInstance();
        ArmatureDataDeal::destroyShareDataDeal();
        engine::UserDefault::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    static ArmatureDataDeal* deal() { return ArmatureDataDeal::sharedDataDeal(); }

    // Loads the skeleton and the atlas, then builds the armature under the full path of its data
    // file, the same string that is handed to the node. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value. A second call replaces pet_, while the
    // earlier pet stays a child of the scene.
    KWArmatureNode* makePet() {
        DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
        EXPECT_TRUE(factory->loadDragonBonesData("armAnimations/anipel/PET_01.xml"));
        EXPECT_TRUE(factory->loadTextureAtlas("HDRes/armAnimations/anipel/PET_01.atlas"));
        const std::string data =
            engine::FileUtils::getInstance()->fullPathForFilename("armAnimations/anipel/PET_01.xml");
        skeleton::Armature* armature = factory->buildArmature("PET_01", data);
        EXPECT_NE(armature, nullptr);
        pet_ = KWArmatureNode::create(armature, data);
        director_.scene()->addChild(pet_.get());
        return pet_.get();
    }

    // Reads the pet that makePet built last, so makePet must have run. The slot name has to exist,
    // because the result of getSlot is used unchecked.
    const skeleton::ColorTransform& colourOf(const char* slot) const {
        return pet_->getArmature()->getSlot(slot)->getColor();
    }

    // Members are destroyed in reverse order: pet_ goes before the director, and bridge_ goes
    // before the host_ it refers to.
    testing_support::HeadlessDirector director_;
    host::InProcessHost host_;
    host::ScopedBridge bridge_{host_};
    testing_support::TempDir writable_{"catalogue"};
    engine::RefPtr<KWArmatureNode> pet_;
};

// The right prefix is not enough: "PELN_qidai01" has it and still becomes the default. "PELSPE_"
// is accepted in the middle of a name as well, as "x_PELSPE_y" shows, and "peln_huxi" shows that
// case matters.
TEST_F(ArmatureDataDealCatalogueTest, AnimationNamesOutsideTheCurrentSetBecomeTheDefaultSaying) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"PELN_huxi", "PELN_huxi"},
        {"PELN_good02", "PELN_good02"},
        {"PELN_qidai01", "PELN_say01"},
        {"PELSPE_wave", "PELSPE_wave"},
        {"x_PELSPE_y", "x_PELSPE_y"},
        {"PEL_tishi", "PELN_say01"},
        {"", "PELN_say01"},
        {"peln_huxi", "PELN_say01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deal()->doGetAnimationRealID(c.name), c.expected) << c.name;
    }
}

// The change is a single lookup, and the real id then applies the check for the current set. "128"
// becomes "PEL_tishi" and then the default "PELN_say01"; a second lookup would have given
// "PELN_say05". An unknown id such as "999" passes through the change as it is.
TEST_F(ArmatureDataDealCatalogueTest, OldIdsMapToCurrentNames) {
    struct Case {
        const char* id;
        const char* changed;
        const char* real;
    };
    const Case cases[] = {
        {"2", "PELN_huxi", "PELN_huxi"},
        {"PEL_0", "PELN_huxi", "PELN_huxi"},
        {"43", "PELN_say01", "PELN_say01"},
        {"PEL_tishi", "PELN_say05", "PELN_say05"},
        {"bq01", "PELN_diantou", "PELN_diantou"},
        {"138", "PELN_tanqi", "PELN_tanqi"},
        // "128" names an animation that is no longer in the current set.
        {"128", "PEL_tishi", "PELN_say01"},
        {"999", "999", "PELN_say01"},
        {"PELN_good", "PELN_good", "PELN_good"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(deal()->doGetV32AnimationIDChange(c.id), c.changed);
        if (c.real) {
            EXPECT_EQ(deal()->doGetV32AnimationRealID(c.id), c.real);
        }
    }
}

// Version 1 gives PEL6 armatures, while 0 and 2 both give PEL5 ones. A name outside the catalogue
// comes back unchanged and has no entry, which the index -1 stands for.
TEST_F(ArmatureDataDealCatalogueTest, ArmaturesFollowTheAnimationVersion) {
    struct Case {
        int version;
        const char* name;
        const char* armature; // doGetV50AnimationRealID
        int index;            // -1: not in the catalogue
    };
    const Case cases[] = {
        {1, "PELN_say03", "PEL6CH", 10}, {1, "PELN_CYout", "PEL6_go", 1}, {1, "PELN_huxi", "PEL6ZH", 0},
        {1, "PEL_tishi", "PEL6ZH", 5},   {1, "PELN_Magic", "PEL6ZH", 22}, {1, "PELN_unknown", "PELN_unknown", -1},
        {0, "PELN_say03", "PEL5CH", 10}, {0, "PELN_CYout", "PEL5_go", 1}, {2, "PELN_good", "PEL5ZH", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version));
        // The version stays on the shared instance from row to row, so it is set before every
        // query.
        deal()->setPelAnimVer(c.version);
        EXPECT_EQ(deal()->doGetV50AnimationRealID(c.name), c.armature);
        std::optional<_ArmatureAndIdx> entry = deal()->doGetArmatureStruct(c.name);
        ASSERT_EQ(entry.has_value(), c.index >= 0);
        if (entry) {
            EXPECT_EQ(entry->index, c.index);
            EXPECT_EQ(entry->armatureName, c.armature);
        }
    }
}

// The rename applies at the start of the name only: "xPEL5ZH" stays, and so does "PEL", which has
// no 5. "PELN5_Rest" also loses its N and becomes "PEL6_Rest".
TEST_F(ArmatureDataDealCatalogueTest, VersionSixRenamesOnlyUnderVersionOne) {
    struct Case {
        int version;
        const char* armature;
        const char* expected;
    };
    const Case cases[] = {
        {1, "PELN5_Rest", "PEL6_Rest"}, {1, "PEL5ZH", "PEL6ZH"},         {1, "PEL5", "PEL6"},
        {1, "PEL6CH", "PEL6CH"},        {1, "xPEL5ZH", "xPEL5ZH"},       {1, "PEL", "PEL"},
        {0, "PEL5ZH", "PEL5ZH"},        {0, "PELN5_Rest", "PELN5_Rest"},
    };
    for (const Case& c : cases) {
        deal()->setPelAnimVer(c.version);
        EXPECT_EQ(deal()->doGetV60AnimationRealID(c.armature), c.expected) << c.armature << " v" << c.version;
    }
}

// A name added at run time gets index 5 on the base armature PEL5ZH. No version is set here, so
// the PEL6ZH in the entry is what a fresh catalogue answers.
TEST_F(ArmatureDataDealCatalogueTest, TheGoTableIsFilledAndEmptiedAtRunTime) {
    EXPECT_FALSE(deal()->doGetArmatureStruct("hello_go"));
    deal()->doAddHelloWorldGoAni("hello_go");
    std::optional<_ArmatureAndIdx> entry = deal()->doGetArmatureStruct("hello_go");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->index, 5);
    EXPECT_EQ(entry->baseArmatureName, "PEL5ZH");
    EXPECT_EQ(entry->armatureName, "PEL6ZH");
    // The catalogue wins over the "go" table.
    deal()->doAddHelloWorldGoAni("PELN_good");
    // Index 6 is the catalogue's own entry for this name; an answer from the run-time table would
    // have had index 5.
    EXPECT_EQ(deal()->doGetArmatureStruct("PELN_good")->index, 6);
    deal()->doClearHelloWorldGoAni();
    EXPECT_FALSE(deal()->doGetArmatureStruct("hello_go"));
    EXPECT_TRUE(deal()->doGetArmatureStruct("PELN_good"));
}

// The empty name gets "12", the same movement as several of the pets, so a caller gets a usable
// movement even without a pet name.
TEST_F(ArmatureDataDealCatalogueTest, PetMovementsOfThe444Screens) {
    struct Case {
        const char* pet;
        const char* movement;
    };
    const Case cases[] = {
        {"PET_01", "0"}, {"PET_02", "11"}, {"PET_03", "5"},  {"PET_04", "4"},  {"PET_05", "12"}, {"PET_06", "12"},
        {"PET_07", "2"}, {"PET_08", "1"},  {"PET_09", "12"}, {"PET_20", "12"}, {"PET_21", "12"}, {"", "12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArmatureDataDeal::get4_4_4PetMov(c.pet), c.movement) << c.pet;
    }
}

// The dress table has two levels: the part, then the bone, which holds the list of choices. A
// missing key makes at() throw, which fails the case.
TEST_F(ArmatureDataDealCatalogueTest, PetColoursAndDressTableComeFromThePack) {
    const std::vector<std::string>& colours = deal()->getPetColours();
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.front(), "255,252,221");
    const auto& table = deal()->getPetBodyTable();
    ASSERT_EQ(table.count("body"), 1u);
    EXPECT_EQ(table.at("body").at("Pet_body").size(), 3u);
    EXPECT_EQ(table.at("leg").size(), 3u);
}

TEST_F(ArmatureDataDealCatalogueTest, APackWithoutPetFilesLeavesTheTablesEmpty) {
    testing_support::TempDir empty("catalogue-empty");
    fs::create_directories(empty.path() / "petconfigs");
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the catalogue reads it. The JSON is valid but has an array at the top, and there is
    // no colour file at all.
    std::ofstream(empty.path() / "petconfigs" / "petBody.json") << "[\"not an object\"]";
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(empty.slashed());
    // Without this the next deal() could still answer with tables read from the sample pack.
    ArmatureDataDeal::destroyShareDataDeal();
    EXPECT_TRUE(deal()->getPetColours().empty());
    EXPECT_TRUE(deal()->getPetBodyTable().empty());
    // Nothing to draw from: the dress-up leaves the pet and the preferences alone.
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(kAssets);
    // The root is back on the sample pack so that the pet can be built, but the catalogue is not
    // dropped, so its tables are still the empty ones.
    KWArmatureNode* pet = makePet();
    deal()->doRandPetDressNew(pet);
    // Nothing has been stored, so this is the value the preferences give by default. It equals the
    // first colour of the sample list.
    EXPECT_EQ(Utils::GetInstance()->doGetPetBodyRgb(), "255,252,221");
    // A null pet must simply be ignored by all three calls; the case passes if they return.
    deal()->doRandPetDressNew(nullptr);
    deal()->doInitPetArmatureNew(nullptr);
    deal()->doInitPetArmature(nullptr);
}

// The dress is stored per bone as the name of the chosen skin, and the colour as "red,green,blue"
// text from 0 to 255. Both are stored before the pet is initialised, which is when they are read.
TEST_F(ArmatureDataDealCatalogueTest, StoredDressAndColourAreShownOnThePet) {
    Utils* utils = Utils::GetInstance();
    utils->setPetBodyBone("Pet_tail", "Pet_tail_2");
    utils->setPetBodyBone("Pet_hand", "Pet_hand_1");
    utils->doSetPetBodyRgb("10,20,30");
    KWArmatureNode* pet = makePet();
    // The displays are compared by pointer, so they have to be taken before the stored dress is
    // applied.
    engine::Node* tailBefore = pet->getArmature()->getSlot("Pet_tail")->getDisplay();
    engine::Node* adornBefore = pet->getArmature()->getSlot("Pet_adorn")->getDisplay();
    deal()->doInitPetArmatureNew(pet);
    EXPECT_NE(pet->getArmature()->getSlot("Pet_tail")->getDisplay(), tailBefore);
    EXPECT_EQ(pet->getArmature()->getSlot("Pet_adorn")->getDisplay(), adornBefore); // nothing stored for it
    for (const char* slot : {"Pet_earA", "Pet_body", "Pet_leg03", "Pet_tail"}) {
        // A stored red of 10 becomes a multiplier of 10 / 255, about 0.039, and a blue of 30
        // becomes about 0.118.
        EXPECT_FLOAT_EQ(colourOf(slot).redMultiplier, 10 / 255.0f) << slot;
        EXPECT_FLOAT_EQ(colourOf(slot).blueMultiplier, 30 / 255.0f) << slot;
    }
    // The eye patch is not tinted when a stored dress is shown, unlike after a random dress.
    EXPECT_FLOAT_EQ(colourOf("Pet_zezhao").redMultiplier, 1.0f);

    // A stored colour that is not three values leaves the colours alone.
    utils->doSetPetBodyRgb("10,20");
    // The first pet is tinted already, so a new one is needed to see that nothing changes.
    // colourOf reads this one from here on.
    KWArmatureNode* second = makePet();
    deal()->doInitPetArmatureNew(second);
    EXPECT_FLOAT_EQ(colourOf("Pet_body").redMultiplier, 1.0f);
}

// A part's count is the exclusive upper limit of its index. The tail is set to 2, so it may only
// draw 0 or 1; the other parts have no count stored and stay below 3.
TEST_F(ArmatureDataDealCatalogueTest, ARandomDressIsStoredWithinTheCountsAndABodyColourOfTheList) {
    Utils* utils = Utils::GetInstance();
    utils->doSetPetBodyDCount("tail", 2);
    KWArmatureNode* pet = makePet();
    const std::vector<std::string>& colours = deal()->getPetColours();
    // The draw is random, so it is repeated to give an index out of range a fair chance to show.
    for (int round = 0; round < 20; ++round) {
        deal()->doRandPetDressNew(pet);
        EXPECT_LT(utils->doGetPetBodyIdx("tail"), 2);
        for (const char* part : {"adorn", "body", "ear", "hand", "leg", "zezhao"}) {
            EXPECT_GE(utils->doGetPetBodyIdx(part), 0) << part;
            EXPECT_LT(utils->doGetPetBodyIdx(part), 3) << part;
        }
        const std::string rgb = utils->doGetPetBodyRgb();
        ASSERT_NE(std::find(colours.begin(), colours.end(), rgb), colours.end()) << rgb;
        // The text up to the first comma is the red value: "255,252,221" gives 255 and a
        // multiplier of 1. The ASSERT above makes sure the text is an entry of the list before it
        // is parsed.
        const int red = std::stoi(rgb.substr(0, rgb.find(',')));
        // Body, legs and eye patch wear the body colour; the ears keep theirs.
        for (const char* slot : {"Pet_body", "Pet_leg02", "Pet_zezhao"}) {
            EXPECT_FLOAT_EQ(colourOf(slot).redMultiplier, red / 255.0f) << slot;
        }
        EXPECT_FLOAT_EQ(colourOf("Pet_earA").redMultiplier, 1.0f);
    }
}

// The same id gets two answers: the packaged folder while the speech collection does not know it,
// and the story's own audio folder once the collection has been read. The answer for "zov001" does
// not depend on the folder being there.
TEST_F(ArmatureDataDealCatalogueTest, StoryAudioFoldersKnownToTheSpeechCollectionAreKept) {
    testing_support::TempDir pack("catalogue-story");
    fs::create_directories(pack.path() / "storysource" / "zov002");
    std::ofstream(pack.path() / "sayings.txt") << "zov001#####null,zov001.mp3,0,0";
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(pack.slashed());
    const std::string dir = pack.slashed() + "story/";
    // Neither folder exists under the story; only the collection knows "zov001".
    // Packaged answers are named relative to the package root.
    EXPECT_EQ(deal()->getStoryAudioPath("zov001", dir), "storysource/zov001/");
    Speak::readCfgByPath("sayings.txt");
    EXPECT_EQ(deal()->getStoryAudioPath("zov001", dir), dir + "audio/zov001/");
    EXPECT_EQ(deal()->getStoryAudioPath("zov002", dir), "storysource/zov002/");
    EXPECT_TRUE(engine::FileUtils::getInstance()->isDirectoryExist(deal()->getStoryAudioPath("zov002", dir)));
}

} // namespace
