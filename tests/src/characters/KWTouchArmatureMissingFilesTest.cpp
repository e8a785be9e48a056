/*
 * Checks that a sound or particle file that cannot be used is skipped with one warning naming its
 * path. Each name gets its own log capture, so the counts cover one attempt.
 */
#include "KWTouchArmatureTestSupport.h"

#include "support/LogCapture.h"

namespace {

using namespace kwtouch_test;
using engine::RefPtr;

class KWTouchArmatureMissingFilesTest : public KWTouchArmatureTestBase {};

TEST_F(KWTouchArmatureMissingFilesTest, SoundFramesAndParticleEffectsWithoutTheirFileSayWhichFile) {
    // Folders named like the files, found first through the search paths.
    testing_support::TempDir shadow{"kwtouch-shadow"};
    // A folder passes a bare existence check, so these names show that the lookup asks for a
    // regular file.
    std::filesystem::create_directories(shadow.path() / "allaudios/animationSound/folder.mp3");
    std::filesystem::create_directories(shadow.path() / "common/folder.plist");
    // The flag puts this folder at the front of the search order, so the shadows are met before
    // the real resources.
    engine::FileUtils::getInstance()->addSearchPath(shadow.slashed(), true);
    RefPtr<KWTouchArmature> character = show();
    skeleton::Armature* armature = character->getArmatureNode()->getArmature();

    for (const std::string name : {"missing.mp3", "folder.mp3"}) {
        testing_support::LogCapture log;
        host_.clearCalls();
        character->dealCustomSoundEvent(name);
        EXPECT_TRUE(playedSounds().empty()) << name;
        EXPECT_EQ(log.count(engine::LogLevel::Warning, "allaudios/animationSound/" + name), 1u) << log.text();
        EXPECT_TRUE(log.contains("[characters]")) << log.text();
    }
    for (const std::string name : {"missing.plist", "folder.plist"}) {
        testing_support::LogCapture log;
        character->dealCustomFrameEvent("T+LZ+" + name, armature, "fx");
        EXPECT_EQ(armature->getBone("fx___newAdd"), nullptr) << name;
        EXPECT_EQ(log.count(engine::LogLevel::Warning, "common/" + name), 1u) << log.text();
        EXPECT_TRUE(log.contains("[characters]")) << log.text();
        // Removes the record that the failed effect leaves, so the second name is handled as a
        // first effect.
        character->dealCustomFrameEvent("T+DEL", armature, "fx");
    }
}

} // namespace
