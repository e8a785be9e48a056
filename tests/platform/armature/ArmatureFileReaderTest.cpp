/*
 * Feeds armature XML held in strings to the reader and checks either the data it builds or the way
 * it refuses. The good file is compared field by field, with parents and tracks given as indexes
 * into the bone list. For faulty input, fileWith() wraps a fragment in an otherwise valid file,
 * read() must return null, and a LogCapture opened before the call must hold the warning. The
 * easing curves are tested here too, as plain functions of progress from 0 to 1.
 */
#include "ArmatureTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using armature_test::kSmallFile;
using armature_test::read;

TEST(ArmatureFileReaderTest, ReadsArmaturesBonesDisplaysAndMovements) {
    const auto file = read(kSmallFile);
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(file->frameRate, 60.0f);
    const armature::ArmatureData* small = file->getArmature("small");
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->bones.size(), 3u);
    // Parents are indexes into bones, with -1 for a root. A parent stands before its children, so
    // one forward pass can place the bones.
    EXPECT_EQ(small->bones[0].parent, -1);
    EXPECT_EQ(small->bones[1].parent, 0);
    EXPECT_EQ(small->bones[2].parent, 1);
    EXPECT_FLOAT_EQ(small->bones[0].pose.x, 10.0f);
    EXPECT_EQ(small->bones[2].displays.size(), 2u);
    EXPECT_EQ(small->bones[2].displays[1].name, "t_eye_shut.png");
    EXPECT_EQ(small->bones[2].displayIndex, 0);

    const armature::AnimationData* animation = file->getAnimation("small");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->movements.size(), 3u);
    // findMovement() gives an index into movements, not the movement itself.
    EXPECT_EQ(animation->findMovement("walk"), 1);
    const armature::MovementData& walk = animation->movements[1];
    EXPECT_EQ(walk.duration, 20);
    EXPECT_TRUE(walk.loop);
    EXPECT_FALSE(animation->movements[0].loop);
    // A movement holds tracks just for the bones it moves: walk has one, for bone 0, the body.
    ASSERT_EQ(walk.bones.size(), 1u);
    EXPECT_EQ(walk.bones[0].bone, 0);
    ASSERT_EQ(walk.bones[0].frames.size(), 3u);
    // The key stores an offset, not a position: 20 here on top of the setup x of 10 puts the body
    // at 30.
    EXPECT_FLOAT_EQ(walk.bones[0].frames[1].transform.x, 20.0f);
    const armature::FrameData& shut = animation->movements[2].bones[0].frames[1];
    EXPECT_EQ(shut.displayIndex, 1);
    EXPECT_EQ(shut.zOrder, 9);
    EXPECT_EQ(shut.tween, armature::TweenType::None);
    // A key without "z" keeps the bone's order, without "display" the bone's setup display.
    EXPECT_EQ(animation->movements[2].bones[0].frames[0].zOrder, 2);
}

/// Wraps a bone and a movement into a file, so that each case shows only what it breaks.
std::string fileWith(const std::string& bones, const std::string& movements) {
    return "<legacyArmatures version=\"1\">\n<armature name=\"a\">\n" + bones +
           "\n</armature>\n<animation name=\"a\">\n" + movements + "\n</animation>\n</legacyArmatures>";
}

// One bone with a single display, so 0 is the highest display index a key may name.
const std::string kBone = "<bone name=\"b\"><display name=\"p.png\"/></bone>";

TEST(ArmatureFileReaderTest, MalformedFilesGiveNothingAndOneLineNamingTheFileAndTheFault) {
    struct Case {
        const char* name;
        std::string text;
        // Part of the warning that must appear. It pins down the expected fault, since a different
        // mistake in the text would return null as well.
        const char* says;
    };
    // Several cases sit right at a limit. Display 1 is refused for a bone with one display, and a
    // key at 6 for a duration of 5. Two keys both at 3 are refused too, so starts must rise
    // strictly. A parent must come earlier in the file, which rules out cycles and a bone that is
    // its own parent. Numbers must be finite, and a scale of 1e30 is refused although it is
    // finite.
    const Case cases[] = {
        {"not XML", "<legacyArmatures version=\"1\"><armature", "not XML"},
        {"empty", "", "not XML"},
        {"other root", "<skeleton/>", "is not <legacyArmatures>"},
        {"no version", "<legacyArmatures><armature name=\"a\"/></legacyArmatures>", "version"},
        {"no armature", "<legacyArmatures version=\"1\"/>", "holds no <armature>"},
        {"frame rate 0", "<legacyArmatures version=\"1\" frameRate=\"0\"><armature name=\"a\"/></legacyArmatures>",
         "frame rate"},
        {"nameless bone", fileWith("<bone/>", ""), "\"name\""},
        {"twice the bone", fileWith(kBone + kBone, ""), "appears twice"},
        {"parent after child", fileWith("<bone name=\"c\" parent=\"b\"/>" + kBone, ""), "not an earlier bone"},
        {"parent of itself", fileWith("<bone name=\"b\" parent=\"b\"/>", ""), "not an earlier bone"},
        {"not a number", fileWith("<bone name=\"b\" x=\"left\"/>", ""), "\"x\""},
        {"infinite", fileWith("<bone name=\"b\" y=\"inf\"/>", ""), "\"y\""},
        {"huge scale", fileWith("<bone name=\"b\" scaleX=\"1e30\"/>", ""), "\"scaleX\""},
        {"unknown display type", fileWith("<bone name=\"b\"><display type=\"mesh\" name=\"m\"/></bone>", ""),
         "unknown type"},
        {"particle outside",
         fileWith("<bone name=\"b\"><display type=\"particle\" name=\"../../x.plist\"/></bone>", ""),
         "outside the package"},
        {"particle absolute",
         fileWith("<bone name=\"b\"><display type=\"particle\" name=\"/etc/x.plist\"/></bone>", ""),
         "outside the package"},
        {"display index too big", fileWith("<bone name=\"b\" display=\"1\"><display name=\"p\"/></bone>", ""),
         "\"display\""},
        {"animation without armature",
         "<legacyArmatures version=\"1\"><armature name=\"a\"/><animation name=\"z\"/></legacyArmatures>",
         "no armature of its name"},
        {"duration 0", fileWith(kBone, "<movement name=\"m\" duration=\"0\"/>"), "\"duration\""},
        {"unknown bone in movement",
         fileWith(kBone, "<movement name=\"m\" duration=\"5\"><bone name=\"x\"><frame start=\"0\"/></bone></movement>"),
         "not a bone"},
        {"track without keys", fileWith(kBone, "<movement name=\"m\" duration=\"5\"><bone name=\"b\"/></movement>"),
         "no <frame>"},
        {"key after the end",
         fileWith(kBone, "<movement name=\"m\" duration=\"5\"><bone name=\"b\"><frame start=\"6\"/></bone></movement>"),
         "\"start\""},
        {"keys out of order",
         fileWith(kBone, "<movement name=\"m\" duration=\"5\"><bone name=\"b\"><frame start=\"3\"/><frame "
                         "start=\"3\"/></bone></movement>"),
         "not after the key before it"},
        {"key without start",
         fileWith(kBone, "<movement name=\"m\" duration=\"5\"><bone name=\"b\"><frame/></bone></movement>"),
         "needs a \"start\""},
        {"unknown tween",
         fileWith(kBone,
                  "<movement name=\"m\" duration=\"5\"><bone name=\"b\"><frame start=\"0\" tween=\"bounce\"/></bone>"
                  "</movement>"),
         "unknown tween"},
        {"key display outside",
         fileWith(kBone,
                  "<movement name=\"m\" duration=\"5\"><bone name=\"b\"><frame start=\"0\" display=\"3\"/></bone>"
                  "</movement>"),
         "\"display\""},
        {"two tracks of a bone",
         fileWith(kBone, "<movement name=\"m\" duration=\"5\"><bone name=\"b\"><frame start=\"0\"/></bone><bone "
                         "name=\"b\"><frame start=\"0\"/></bone></movement>"),
         "two tracks"},
        {"twice the movement", fileWith(kBone, "<movement name=\"m\"/><movement name=\"m\"/>"), "appears twice"},
        {"loop 2", fileWith(kBone, "<movement name=\"m\" loop=\"2\"/>"), "\"loop\""},
        {"speed 0", fileWith(kBone, "<movement name=\"m\" speed=\"0\"/>"), "speed above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the warnings of earlier cases out of the count.
        testing_support::LogCapture log;
        EXPECT_EQ(read(c.text, "broken.xml"), nullptr);
        const auto lines = log.lines(engine::LogLevel::Warning);
        // Exactly one line is required: a fault must not set off further warnings, and lines[0] is
        // read below.
        ASSERT_EQ(lines.size(), 1u) << log.text();
        // A line number is expected even where the text is empty.
        EXPECT_NE(lines[0].find("[armature] broken.xml line "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    }
}

TEST(ArmatureFileReaderTest, TheLineOfTheFaultIsNamed) {
    testing_support::LogCapture log;
    EXPECT_EQ(read(fileWith(kBone, "<movement name=\"m\" duration=\"-3\"/>"), "f.xml"), nullptr);
    EXPECT_TRUE(log.contains("f.xml line 6:")) << log.text();
}

TEST(ArmatureFileReaderTest, UnknownElementsAndAttributesAreSkipped) {
    // One unknown element and three unknown attributes, spread over bone, display and movement.
    // The bone count below shows that the note element was not taken for a bone.
    const auto file = read(fileWith("<note/><bone name=\"b\" colour=\"red\"><display name=\"p\" glow=\"1\"/></bone>",
                                    "<movement name=\"m\" author=\"x\"/>"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->armatures[0].bones.size(), 1u);
}

TEST(ArmatureFileReaderTest, TooManyKeysAreRefused) {
    std::string keys;
    // The <= is needed: it writes the keys 0 to MaxFrames, one more than the limit.
    for (int i = 0; i <= armature::ArmatureFileLimits::MaxFrames; ++i) {
        keys += "<frame start=\"" + std::to_string(i) + "\"/>";
    }
    testing_support::LogCapture log;
    // The duration has to reach the last start, MaxFrames. Otherwise a key past the end could be
    // reported instead of the count, so a limit raised above 20000 needs a longer duration here.
    EXPECT_EQ(read(fileWith(kBone,
                            "<movement name=\"m\" duration=\"20000\"><bone name=\"b\">" + keys + "</bone></movement>")),
              nullptr);
    EXPECT_TRUE(log.contains("one key too many")) << log.text();
}

TEST(ArmatureFileReaderTest, EasingsRunFromZeroToOne) {
    using armature::TweenType;
    for (TweenType type :
         {TweenType::Linear, TweenType::QuadIn, TweenType::QuadOut, TweenType::QuadInOut, TweenType::SineInOut}) {
        EXPECT_NEAR(armature::easeProgress(type, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(armature::easeProgress(type, 1.0f), 1.0f, 1e-6f);
    }
    // Going in, 0.5 * 0.5 = 0.25; going out is the mirror image, 1 - 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(armature::easeProgress(TweenType::QuadIn, 0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(armature::easeProgress(TweenType::QuadOut, 0.5f), 0.75f, 1e-6f);
    // Without a tween the progress is still 0 at 0.7, so a key holds its own values instead of
    // moving towards the next. That is why None is missing from the loop above.
    EXPECT_FLOAT_EQ(armature::easeProgress(TweenType::None, 0.7f), 0.0f);
}

} // namespace
