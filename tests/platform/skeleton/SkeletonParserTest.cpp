/*
 * Feeds XML text to the skeleton parser and checks both the data that comes back and the log lines
 * written on the way. Text comes from a fixture, from small documents built in place and from the
 * fenced example in the format document. A capture object is set up before a parse whose messages
 * matter, since it sees just the lines logged while it is alive. Some tests go on to hand the
 * parsed data to a factory, build an armature and advance its animations, so that a parse result
 * is also judged by how it plays.
 */
#include "SkeletonTestSupport.h"

#include "skeleton/EventTimeline.h"
#include "skeleton/TextureAtlasParser.h"
#include "skeleton/XmlValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace skeleton;
using namespace skeleton_test;

// Checks the fixture as a whole at scale 1. The asserts on sizes come before the indexing that
// depends on them, so a short list stops the test instead of reading past its end.
TEST(SkeletonParserTest, FixtureLoadsWithParentsFirst) {
    LogCapture logs;
    auto data = parse(readFixture("hero.xml"), 1.0f, "hero.xml");
    ASSERT_TRUE(data);
    EXPECT_TRUE(logs.lines.empty()) << logs.all();
    EXPECT_EQ(data->name, "hero");
    EXPECT_FLOAT_EQ(data->frameRate, 20.0f);
    ASSERT_EQ(data->armatures.size(), 2u);
    const ArmatureData& hero = data->armatures[0];
    ASSERT_EQ(hero.bones.size(), 5u);
    // Each parent index must be lower than the bone's own, so one forward pass over the list meets
    // a parent before its children. For bone 0 this also demands a negative parent, the mark of a
    // bone without one.
    for (size_t i = 0; i < hero.bones.size(); ++i) {
        EXPECT_LT(hero.bones[i].parent, static_cast<int>(i)) << hero.bones[i].name;
    }
    EXPECT_EQ(hero.bones[0].name, "root");
    EXPECT_EQ(hero.bones[static_cast<size_t>(hero.findBone("head"))].parent, hero.findBone("body"));
    EXPECT_FALSE(hero.bones[static_cast<size_t>(hero.findBone("arm"))].inheritRotation);
    EXPECT_EQ(hero.slots.size(), 5u);
    EXPECT_EQ(hero.slots[static_cast<size_t>(hero.findSlot("propeller"))].blendMode, BlendMode::Add);
    ASSERT_EQ(hero.skins.size(), 2u);
    EXPECT_EQ(hero.getSkin("")->name, "default");
    // Displays are looked up by slot index, and the result is a pointer that is checked before
    // use. The two entries must keep their order: a nested armature first, a plain node second.
    const auto* propeller = hero.getSkin("")->getDisplays(hero.findSlot("propeller"));
    ASSERT_TRUE(propeller);
    ASSERT_EQ(propeller->size(), 2u);
    EXPECT_EQ((*propeller)[0].kind, DisplayKind::Armature);
    EXPECT_EQ((*propeller)[1].kind, DisplayKind::Node);
    ASSERT_EQ(hero.animations.size(), 5u);
    const AnimationData* idle = hero.getAnimation("idle");
    EXPECT_EQ(idle->duration, 20);
    EXPECT_EQ(idle->playTimes, 0);
    EXPECT_FLOAT_EQ(idle->fadeInTime, 0.25f);
    // The two timeline lists are added up, so this pins the total but not how it is split between
    // bones and slots.
    EXPECT_EQ(idle->boneTimelines.size() + idle->slotTimelines.size(), 2u);
    EXPECT_EQ(idle->eventTimelines.size(), 1u);
}

// Parses at scale 2 and looks at a bone offset, a bone length, a display pivot and an animation
// key. The rotation is read as well, to show that it stays at its unscaled value.
TEST(SkeletonParserTest, ScaleMultipliesEveryLengthAtParseTime) {
    auto data = parse(readFixture("hero.xml"), 2.0f);
    ASSERT_TRUE(data);
    const ArmatureData& hero = data->armatures[0];
    EXPECT_FLOAT_EQ(hero.bones[static_cast<size_t>(hero.findBone("body"))].transform.y, 100.0f);
    EXPECT_FLOAT_EQ(hero.bones[static_cast<size_t>(hero.findBone("body"))].length, 80.0f);
    const DisplayData& body = hero.getSkin("")->getDisplays(hero.findSlot("body"))->front();
    EXPECT_FLOAT_EQ(body.pivot.x, 60.0f);
    EXPECT_FLOAT_EQ(body.pivot.y, 80.0f);
    EXPECT_FLOAT_EQ(hero.bones[static_cast<size_t>(hero.findBone("arm"))].transform.rotation, -30.0f)
        << "angles are not lengths";

    // The pool is declared first so that it is destroyed last, after the armature reference and
    // the factory.
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    factory.addSkeletonData(data, "big");
    engine::RefPtr<Armature> armature = factory.buildArmature("hero");
    armature->getAnimation().gotoAndPlay("fly_in", 0.0f);
    // A step of zero seconds is enough to put the first frame's pose into the bones. Without it
    // the local transform read below would not yet have been set by the animation.
    armature->advanceTime(0.0f);
    EXPECT_FLOAT_EQ(armature->getBone("root")->getLocalTransform().y, 400.0f) << "translation keys too";
}

// Builds each armature in the fixture and runs all its animations in turn on the same instance, so
// state left behind by one animation is carried into the start of the next.
TEST(SkeletonParserTest, FixtureCharacterPlaysEveryMovementWithoutErrors) {
    HeroFixture hero;
    for (const std::string armatureName : {"hero", "propeller"}) {
        Armature* armature = hero.build(armatureName);
        Animation& animation = armature->getAnimation();
        for (size_t i = 0; i < animation.getAnimationCount(); ++i) {
            const std::string name = animation.getAnimationName(i);
            SCOPED_TRACE(name);
            LogCapture logs;
            AnimationState* state = animation.gotoAndPlay(name, 0.0f);
            ASSERT_TRUE(state);
            // At most 300 steps of 1/60 second are taken, which is 5 seconds. An animation with a
            // positive play count must finish within that time, while one with play count 0 loops
            // and has to be still running when the steps run out.
            for (int frame = 0; frame < 300 && !state->isComplete(); ++frame) {
                armature->advanceTime(1.0f / 60.0f);
            }
            EXPECT_EQ(state->isComplete(), state->getPlayTimes() > 0);
            EXPECT_TRUE(logs.lines.empty()) << logs.all();
            for (const auto& bone : armature->getBones()) {
                // One check covers all six matrix values, because a NaN or an infinity in any of
                // them makes the sum non-finite too. Opposite infinities do not cancel out, as
                // they add up to NaN.
                const auto& w = bone->getWorldTransform();
                EXPECT_TRUE(std::isfinite(w.a + w.b + w.c + w.d + w.tx + w.ty)) << bone->getName();
            }
        }
    }
}

// One row of the table of faulty documents: the text to parse, the messages it must cause and a
// check of what is left.
struct BadCase {
    const char* name;
    std::string xml;
    std::vector<std::string> logged; // each must appear in a log line (with the file name)
    // Receives null when the whole document is rejected. The pointer is borrowed from the parse
    // result and is valid for the duration of the call.
    std::function<void(const SkeletonData*)> check;
};

// Wraps the body in an armature that already holds the bone 'root' at index 0. A good bone added
// by the body therefore starts at index 1, and the document stays loadable even when the entire
// body is rejected.
std::string armature(const std::string& body) {
    return R"(<skeleton name="s"><armature name="a"><bone name="root"/>)" + body + "</armature></skeleton>";
}

// Puts the given attributes and children into animation 'm'. The sound animation 'ok' follows it,
// so a case can show that dropping 'm' does not take its neighbour along. The slot 's' gets index
// 0.
std::string movement(const std::string& attributes, const std::string& body) {
    return armature("<slot name=\"s\" bone=\"root\"/><animation name=\"m\" " + attributes + ">" + body +
                    "</animation><animation name=\"ok\" duration=\"5\"/>");
}

TEST(SkeletonParserTest, BadPiecesAreLeftOutWithALogLineAndTheRestLoads) {
    // Shorthand for the first armature. Binding the lambda to a const reference extends its life
    // to the end of the test, which the checks need because they capture it by reference. Using
    // at() makes an empty list throw instead of reading out of bounds.
    const auto& A = [](const SkeletonData* d) -> const ArmatureData& { return d->armatures.at(0); };
    const BadCase cases[] = {
        {"malformed XML",
         "<skeleton><armature name='a'><bone name='r'></skeleton>",
         {"not a skeleton"},
         [](const SkeletonData* d) { EXPECT_EQ(d, nullptr); }},
        {"wrong root", "<dragon/>", {"no <skeleton> root"}, [](const SkeletonData* d) { EXPECT_EQ(d, nullptr); }},
        {"empty input", "", {"not a skeleton"}, [](const SkeletonData* d) { EXPECT_EQ(d, nullptr); }},
        {"no usable armature",
         "<skeleton><armature name='a'/><armature/></skeleton>",
         {"armature without a name", "no usable bone", "no usable armature"},
         [](const SkeletonData* d) { EXPECT_EQ(d, nullptr); }},
        {"missing parent",
         armature("<bone name='b' parent='ghost'/><bone name='c' parent='b'/><bone name='d' "
                  "parent='root'/>"),
         {"bone 'b': parent 'ghost' is missing", "bone 'c': ancestor 'ghost' is missing"},
         [&](const SkeletonData* d) {
             // Root and 'd' remain. Bone 'b' goes because its parent is missing, and 'c' goes with
             // it because its chain of parents leads to the same gap.
             EXPECT_EQ(A(d).bones.size(), 2u);
             // Left-out bones leave no holes: 'd' was the fourth bone written but gets index 1,
             // right after root.
             EXPECT_EQ(A(d).findBone("d"), 1);
         }},
        {"parent cycle",
         armature("<bone name='x' parent='y'/><bone name='y' parent='x'/><bone name='self' "
                  "parent='self'/>"),
         {"bone 'x': its parents form a cycle", "bone 'self': its parents form a cycle"},
         [&](const SkeletonData* d) { EXPECT_EQ(A(d).bones.size(), 1u); }},
        {"repeated bone",
         armature("<bone name='root' x='5'/>"),
         {"bone 'root': repeated bone"},
         [&](const SkeletonData* d) { EXPECT_FLOAT_EQ(A(d).bones[0].transform.x, 0.0f); }},
        {"slot on unknown bone",
         armature("<slot name='s' bone='nope'/><slot name='t' bone='root'/>"),
         {"slot 's': its bone is unknown"},
         [&](const SkeletonData* d) {
             // Slot 's' came first in the text, so the survivor 't' has to move down to index 0.
             ASSERT_EQ(A(d).slots.size(), 1u);
             EXPECT_EQ(A(d).slots[0].name, "t");
         }},
        {"skin for unknown slot",
         armature("<slot name='t' bone='root'/><skin><slot name='u'/><slot name='t'>"
                  "<display name='img'/><display type='sprite'/><display/></slot></skin>"),
         {"slot 'u': unknown slot", "display 1: unknown display type", "display 2: display without a name"},
         [&](const SkeletonData* d) {
             // Slot 't' is the sole slot of the armature, hence index 0 here. The skin's entry for
             // 'u' is dropped without harming the entry for 't'.
             const auto* displays = A(d).skins.at(0).getDisplays(0);
             ASSERT_TRUE(displays);
             // Faulty displays keep their places, because display keys choose a display by its
             // index. Removing one would shift those after it and make a key show the wrong
             // picture.
             ASSERT_EQ(displays->size(), 3u) << "indices stay as authored";
             EXPECT_EQ((*displays)[1].kind, DisplayKind::Node);
         }},
        {"animation naming an unknown bone",
         movement("duration='10'", "<bone name='nope'><translate><key frame='0' x='1'/></translate></bone>"
                                   "<slot name='gone'/><bone name='root'><rotate><key frame='0'/></rotate></bone>"),
         {"animation 'm' bone 'nope': unknown bone; timeline left out", "slot 'gone': unknown slot"},
         [&](const SkeletonData* d) {
             // The animation itself survives, with one bone timeline for 'root'. Unknown targets
             // cost their own timeline and nothing more.
             ASSERT_TRUE(A(d).getAnimation("m"));
             EXPECT_EQ(A(d).getAnimation("m")->boneTimelines.size(), 1u);
             EXPECT_TRUE(A(d).getAnimation("m")->slotTimelines.empty());
         }},
        {"negative duration",
         movement("duration='-5'", ""),
         {"animation 'm': duration missing, negative"},
         [&](const SkeletonData* d) {
             // A bad duration drops the whole animation, unlike a bad timeline inside it, and the
             // lookup by name then gives null.
             EXPECT_EQ(A(d).getAnimation("m"), nullptr);
             EXPECT_TRUE(A(d).getAnimation("ok"));
         }},
        {"huge duration",
         movement("duration='100000000'", ""),
         {"animation 'm': duration missing"},
         [&](const SkeletonData* d) { EXPECT_EQ(A(d).getAnimation("m"), nullptr); }},
        {"duration beyond int",
         movement("duration='99999999999999999999'", ""),
         {"is not a whole number"},
         [&](const SkeletonData* d) { EXPECT_EQ(A(d).getAnimation("m"), nullptr); }},
        {"missing duration",
         movement("", ""),
         {"duration missing"},
         [&](const SkeletonData* d) { EXPECT_EQ(A(d).getAnimation("m"), nullptr); }},
        {"keys outside or out of order",
         movement("duration='10'", "<bone name='root'><translate><key frame='11' x='1'/><key frame='5' x='5'/>"
                                   "<key frame='3' x='3'/><key x='0'/></translate></bone>"),
         {"key 0: frame missing or outside", "key 2: frame not after the previous key",
          "key 3: frame missing or outside"},
         [&](const SkeletonData* d) { EXPECT_EQ(A(d).getAnimation("m")->boneTimelines.size(), 1u); }},
        {"events outside or empty",
         movement("duration='10'", "<event frame='20' name='late'/><event frame='2'/><event frame='3' name='ok'/>"),
         {"event 0: frame missing or outside", "event 1: event with neither name nor sound"},
         [&](const SkeletonData* d) { EXPECT_EQ(A(d).getAnimation("m")->eventTimelines.size(), 1u); }},
        {"bad numbers",
         armature("<bone name='b' parent='root' x='nan' y='1e999' rotation='ten'/>"),
         {"x=\"nan\" is not a number", "y=\"1e999\" is not a number", "rotation=\"ten\""},
         [&](const SkeletonData* d) {
             // Index 1 is bone 'b', after root. Its three unreadable numbers all fall back to 0,
             // and the bone itself is kept.
             const Transform& t = A(d).bones.at(1).transform;
             EXPECT_EQ(t.x + t.y + t.rotation, 0.0f);
         }},
        {"bad tween",
         movement("duration='10'", "<bone name='root'><translate><key frame='0' tween='wobble'/>"
                                   "<key frame='5' tween='curve' curve='1 2'/></translate></bone>"),
         {"unknown tween", "curve needs four numbers"},
         [&](const SkeletonData* d) { EXPECT_TRUE(A(d).getAnimation("m")); }},
        {"bad frame rate",
         "<skeleton frameRate='0'><armature name='a'><bone name='r'/></armature></skeleton>",
         {"frameRate must be above 0"},
         [](const SkeletonData* d) { EXPECT_FLOAT_EQ(d->frameRate, 24.0f); }},
    };
    // Each row gets its own capture, so messages from one case cannot satisfy the next.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        auto data = parse(c.xml, 1.0f, "bad.xml");
        // The texts are fragments that may occur in any line and in any order, and further
        // messages are allowed.
        for (const std::string& text : c.logged) {
            EXPECT_TRUE(logs.contains(text)) << "missing \"" << text << "\" in:\n" << logs.all();
        }
        // Every captured line, expected or not, has to carry the prefix and the file name, so that
        // a message can be traced back to its source.
        for (const std::string& line : logs.lines) {
            EXPECT_NE(line.find("[skeleton] bad.xml"), std::string::npos) << line;
        }
        c.check(data.get());
    }
}

} // namespace

namespace {

// Keeps the format document honest by parsing the very XML it prints. Changing the example or the
// format without the other makes this test fail.
TEST(SkeletonParserTest, DocumentedExampleLoadsCleanly) {
    std::ifstream in(std::string(PELORIN_SOURCE_DIR) + "/docs/skeleton-format.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const size_t example = doc.find("## A complete example");
    ASSERT_NE(example, std::string::npos);
    std::vector<std::string> blocks;
    // Walks the fenced XML blocks after the heading. The content starts on the line after the
    // opening fence and ends at the next fence. Moving the position past that closing fence is
    // what lets the loop advance; otherwise the search would find the same opening fence again.
    for (size_t at = doc.find("```xml", example); at != std::string::npos; at = doc.find("```xml", at)) {
        const size_t begin = doc.find('\n', at) + 1;
        const size_t end = doc.find("```", begin);
        blocks.push_back(doc.substr(begin, end - begin));
        at = end + 3;
    }
    // The order of the blocks matters below: the skeleton comes first and the atlas second.
    ASSERT_EQ(blocks.size(), 2u);
    skeleton_test::LogCapture logs;
    auto data = skeleton_test::parse(blocks[0], 1.0f, "example.xml");
    ASSERT_TRUE(data);
    auto atlas = skeleton::parseTextureAtlas(blocks[1].data(), blocks[1].size(), "example_atlas.xml");
    ASSERT_TRUE(atlas);
    // This capture has been alive since before both parses, so neither block may cause a single
    // message.
    EXPECT_TRUE(logs.lines.empty()) << logs.all();
    EXPECT_EQ(data->armatures.size(), 2u);
    EXPECT_EQ(atlas->regions.size(), 5u);

    engine::PoolManager::ScopedPool pool;
    skeleton_test::TestFactory factory;
    factory.addSkeletonData(data);
    engine::RefPtr<skeleton::Armature> bird = factory.buildArmature("bird");
    // The listeners go on before anything is played, so the start events are recorded too.
    skeleton_test::EventLog events(bird.get());
    bird->getAnimation().gotoAndPlay("fly");
    // This second call does not replace 'fly': with these arguments both animations run together,
    // and both report events in the one step that follows.
    bird->getAnimation().gotoAndPlay("blink", 0.0f, -1.0f, -1, 1);
    bird->advanceTime(0.3f);
    EXPECT_TRUE(logs.lines.empty()) << logs.all();
    // The comparison pins the order as well as the content. The events of 'blink' come ahead of
    // those of 'fly' at the start although it was played second, and one step of 0.3 seconds has
    // to deliver all the events it passes over.
    EXPECT_EQ(events.entries,
              (std::vector<std::string>{"start:blink", "start:fly", "animationFrameEvent:T+TP+head_blink",
                                        "complete:blink", "boneFrameEvent:wing:E+flap", "sound:flap.mp3"}));
}

} // namespace

namespace {

using namespace skeleton;
using namespace skeleton_test;

/// What a test compares of parsed data: names, links and key counts.
std::string summary(const SkeletonData* data) {
    // A rejected document gets a text of its own, so two results can be compared without testing
    // for null first.
    if (!data) {
        return "null";
    }
    std::string out;
    // Everything is written in list order, so equal texts mean equal order as well as equal
    // content.
    for (const ArmatureData& a : data->armatures) {
        out += "armature " + a.name + "\n";
        for (const BoneData& b : a.bones) {
            // The parent is written as an index, so a bone that lands in another place shows up in
            // its children's lines too.
            out += " bone " + b.name + " " + std::to_string(b.parent) + " " + std::to_string(b.transform.x) + "\n";
        }
        for (const SlotData& s : a.slots) {
            out += " slot " + s.name + " " + std::to_string(s.bone) + " " + std::to_string(s.zOrder) + "\n";
        }
        for (const SkinData& skin : a.skins) {
            for (const SkinData::SlotDisplays& entry : skin.slots) {
                out += " skin '" + skin.name + "' " + std::to_string(entry.slot);
                for (const DisplayData& d : entry.displays) {
                    out += " " + d.name;
                }
                out += "\n";
            }
        }
        for (const AnimationData& m : a.animations) {
            // Timelines are counted and their keys are not looked into, so a difference in key
            // values would not show here.
            out += " movement " + m.name + " " + std::to_string(m.boneTimelines.size()) + " " +
                   std::to_string(m.slotTimelines.size()) + " " + std::to_string(m.eventTimelines.size()) + "\n";
        }
    }
    return out;
}

// Writes the same children in several orders. References that point forward in the text, such as
// an animation naming a bone that comes later, must resolve as if everything had been written in
// dependency order. Even the base order has 'b' ahead of its parent 'root'.
TEST(SkeletonParserTest, ChildrenInAnyOrderReadAsInDependencyOrderWithEachLineOnce) {
    const std::string bones = "<bone name='b' parent='root' x='2'/><bone name='root'/><bone name='lost' parent='x'/>";
    const std::string slots = "<slot name='s' bone='b'/><slot name='t' bone='root'/><slot name='u' bone='none'/>";
    const std::string skins = "<skin><slot name='t'><display name='pic'/></slot><slot name='u'/></skin>";
    const std::string movements = "<animation name='m' duration='4'><bone name='b'><rotate><key frame='1'/></rotate>"
                                  "</bone><slot name='s'><display><key frame='0' index='-1'/></display></slot>"
                                  "<bone name='lost'/></animation>";
    // The second armature 'c' has nothing wrong with it and follows the first, so the parser must
    // also find its way on to the next armature after each ordering.
    const auto file = [](const std::string& body) {
        return "<skeleton><armature name='a'>" + body +
               "</armature><armature name='c'><bone name='r'/>"
               "</armature></skeleton>";
    };
    LogCapture inOrderLogs;
    const auto inOrder = parse(file(bones + slots + skins + movements));
    // A sorted copy is kept for comparison, since the message order may differ between the
    // orderings.
    std::vector<std::string> expectedLines = inOrderLogs.lines;
    std::sort(expectedLines.begin(), expectedLines.end());
    ASSERT_TRUE(inOrder);
    EXPECT_EQ(inOrder->armatures[0].slots.size(), 2u);
    // Four pieces are faulty: bone 'lost' with its missing parent, slot 'u' on an unknown bone,
    // the skin entry for the dropped 'u', and the animation's timeline for the dropped 'lost'. One
    // line each makes four.
    EXPECT_EQ(expectedLines.size(), 4u) << inOrderLogs.all();
    for (const std::string& body :
         {movements + skins + slots + bones, slots + movements + bones + skins, bones + movements + slots + skins}) {
        SCOPED_TRACE(body);
        LogCapture logs;
        const auto data = parse(file(body));
        EXPECT_EQ(summary(data.get()), summary(inOrder.get()));
        std::sort(logs.lines.begin(), logs.lines.end()); // skins and movements log in file order
        // Comparing whole lists catches repeats as well as omissions: a parser that visits a piece
        // twice must not report it twice.
        EXPECT_EQ(logs.lines, expectedLines);
    }
}

TEST(SkeletonParserTest, AFileMalformedFurtherOnLogsOnlyThatWithItsLine) {
    LogCapture logs;
    EXPECT_EQ(parse("<skeleton>\n<armature name='a'><bone name='r' x='ten'/><slot name='s' bone='q'/></armature>\n"
                    "<armature name='b'>\n<bone name='r'>\n</armature></skeleton>",
                    1.0f, "cut.xml"),
              nullptr);
    ASSERT_EQ(logs.lines.size(), 1u) << logs.all();
    EXPECT_EQ(logs.lines[0],
              "[skeleton] cut.xml: not a skeleton: an end tag that does not match its start tag at line 5");
}

// Each of the 1200 nameless bones is worth one message. With 200 reported as left out, 1000 are
// written in full, and the closing summary is the one extra line beyond the limit.
TEST(SkeletonParserTest, AFloodOfBadPiecesIsCutWithOneLineSayingSo) {
    std::string bones;
    for (int i = 0; i < 1200; ++i) {
        bones += "<bone/>";
    }
    LogCapture logs;
    // The helper adds a good root bone, so the parse still succeeds in spite of the flood.
    ASSERT_TRUE(parse(armature(bones), 1.0f, "flood.xml"));
    ASSERT_EQ(logs.lines.size(), ParseLog::kMaxLines + 1);
    EXPECT_EQ(logs.lines.back(), "[skeleton] flood.xml: 200 more lines like these left out");
}

TEST(SkeletonParserTest, AttributeTextIsDecodedAndTheFirstOfARepeatedAttributeCounts) {
    // The text opens with a UTF-8 byte order mark, an XML declaration, a document type and a
    // comment, all of which must be skipped before the root element. The reference &#x41; is the
    // letter A, and x is given twice to show that the value 1 wins over 2.
    auto data =
        parse("\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE skeleton><!-- made by hand -->"
              "<skeleton name='a&amp;b'><armature name='&#x41;rm'><bone name='r&lt;1&gt;' x='1' x='2'/>"
              "<animation name='m' duration='3'><event frame='1' name='say\nhi' action=\"it's&#10;&quot;ok&quot;\"/>"
              "</animation></armature></skeleton>");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "a&b");
    const ArmatureData& armature = data->armatures.at(0);
    EXPECT_EQ(armature.name, "Arm");
    EXPECT_EQ(armature.bones.at(0).name, "r<1>");
    EXPECT_FLOAT_EQ(armature.bones[0].transform.x, 1.0f);
    // Event timelines are stored through a base type, so the cast gives null if the entry is of
    // another kind.
    const auto* events = dynamic_cast<const EventTimeline*>(armature.animations.at(0).eventTimelines.at(0).get());
    ASSERT_TRUE(events);
    EXPECT_EQ(events->getEvents().at(0).name, "say hi") << "a line break in a value reads as a space";
    EXPECT_EQ(events->getEvents()[0].action, "it's\n\"ok\"") << "a character reference is what it names";
}

// Tries number spellings through two attributes: x on a bone for floats and z on a slot for
// integers. A rejected spelling must yield 0 and a message, an accepted one its value and no such
// message.
TEST(SkeletonParserTest, NumbersReadTheSameWhicheverFormTheyTake) {
    // A leading space, a plus sign and hexadecimal are accepted, while a trailing space or a
    // decimal comma is not. Size matters too: the twenty-digit number, about 1.2e19, passes, but
    // 1e31 is refused although a float could hold it.
    const struct {
        const char* text;
        float number; // as x
        bool logged;
    } numbers[] = {
        {"1.5", 1.5f, false},
        {"-0.25", -0.25f, false},
        {"007", 7.0f, false},
        {"0.1", 0.1f, false},
        {"123456.789", 123456.789f, false},
        {"1e3", 1000.0f, false},
        {"2.5E-1", 0.25f, false},
        {"+3", 3.0f, false},
        {" 4", 4.0f, false},
        {"0x10", 16.0f, false},
        {"1.", 1.0f, false},
        {".5", 0.5f, false},
        {"12345678901234567890", 12345678901234567890.0f, false},
        {"", 0.0f, true},
        {"1 ", 0.0f, true},
        {"1,5", 0.0f, true},
        {"inf", 0.0f, true},
        {"1e31", 0.0f, true},
        {"--1", 0.0f, true},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.text);
        LogCapture logs;
        auto data = parse(armature(std::string("<bone name='b' parent='root' x='") + n.text + "'/>"));
        ASSERT_TRUE(data);
        // Index 1 is the bone under test, as the helper puts root at 0.
        EXPECT_FLOAT_EQ(data->armatures[0].bones.at(1).transform.x, n.number);
        // The comparison works both ways: a missing message fails, and so does an unwanted one.
        EXPECT_EQ(logs.contains("is not a number"), n.logged) << logs.all();
    }
    // The limit is on the value and not on the number of digits: twelve digits with leading zeros
    // read as 42, and 2147483647, the largest 32-bit int, passes, while one more is refused and
    // gives 0.
    const struct {
        const char* text;
        int value; // as z
        bool logged;
    } integers[] = {
        {"12", 12, false},       {"-3", -3, false}, {"000000000042", 42, false},
        {"+5", 5, false},        {" 6", 6, false},  {"2147483647", 2147483647, false},
        {"2147483648", 0, true}, {"1.5", 0, true},  {"", 0, true},
    };
    for (const auto& n : integers) {
        SCOPED_TRACE(n.text);
        LogCapture logs;
        auto data = parse(armature(std::string("<slot name='s' bone='root' z='") + n.text + "'/>"));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->armatures[0].slots.at(0).zOrder, n.value);
        EXPECT_EQ(logs.contains("is not a whole number"), n.logged) << logs.all();
    }
}

} // namespace
