// The sample content pack (assets/, made by tools/build_content.py) must load cleanly through the runtime: every
// skeleton and atlas parses without a warning, every movement plays to its end firing what it authors, and every
// frame effect, sound and sheet names content that exists.

#include "SkeletonTestSupport.h"

#include "engine/files/FileUtils.h"
#include "engine/particles/ParticleFileReader.h"
#include "engine/sprites/SpriteSheet.h"
#include "skeleton/EventTimeline.h"
#include "skeleton/TextureAtlasParser.h"
#include "support/AssetFiles.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace {

using namespace skeleton;
using namespace skeleton_test;
namespace fs = std::filesystem;

// The root ends in a slash, so a relative path is simply appended, and `assetFiles` can turn a
// full path back into a relative one by cutting this many characters.
const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

// Binary mode keeps the bytes as they are on disk, which the PNG header check below needs. A file
// that cannot be opened gives an empty string, not an error, so callers notice it only through
// their own checks on the content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes a path relative to the asset root. A folder does not count, so a path that ends in a slash
// because the file name came out empty is refused.
bool exists(const std::string& relative) {
    return fs::is_regular_file(kAssets + relative);
}

// Keeps the trailing slash, so a file name can be appended directly: "a/b/c.plist" gives "a/b/". A
// path without a slash gives an empty string, because npos + 1 wraps to 0.
std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

/// Files under the asset root whose names end in `suffix`, as sorted relative paths.
std::vector<std::string> assetFiles(const std::string& suffix) {
    std::vector<std::string> found;
    for (const fs::path& path : testing_support::filesEndingWith(kAssets, suffix)) {
        // The cut is by length alone, so it relies on the helper returning paths that begin with
        // kAssets exactly as spelled above.
        found.push_back(path.string().substr(kAssets.size()));
    }
    return found;
}

// Empty pieces between separators are kept, but one after the last separator is not: "a,,b" gives
// three pieces, "a," gives one and an empty text gives none. A file that ends in a line break
// therefore yields no extra line, while a blank line in the middle still arrives as an empty piece
// and fails the field counts of the tests.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

/// The skeletal files and sheets a path list (type 0) names for the skeletal runtime on an HD screen.
void readPathList(const std::string& list, std::set<std::string>& skeletons, std::set<std::string>& sheets) {
    rapidjson::Document doc;
    doc.Parse(readFile(kAssets + list).c_str());
    // The order of the conditions matters, because `HasMember` may only be asked of an object. A
    // failed ASSERT leaves this function only; SetUp then goes on with the next list.
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("type") && doc["type"].IsInt() && doc["type"].GetInt() == 0) << list;
    ASSERT_TRUE(doc.HasMember("xml") && doc["xml"].HasMember("new") && doc["xml"]["new"].IsArray()) << list;
    ASSERT_TRUE(doc.HasMember("plist") && doc["plist"].HasMember("hd") && doc["plist"]["hd"].IsArray()) << list;
    // Collecting into sets means a file named by several lists is parsed once, and that the
    // samples end up in path order, not in list order.
    for (const auto& file : doc["xml"]["new"].GetArray()) {
        skeletons.insert(file.GetString());
    }
    for (const auto& file : doc["plist"]["hd"].GetArray()) {
        // The legacy module's sheets (beside its files in "/oldAnimation/") have no skeletal atlas.
        if (std::string(file.GetString()).find("/oldAnimation/") == std::string::npos) {
            sheets.insert(file.GetString());
        }
    }
}

// The path is also the key under which the skeleton is handed to the factory, and `build` passes
// it back to pick the same file again.
struct Sample {
    std::string path; ///< relative to the asset root
    std::shared_ptr<const SkeletonData> data;
};

/// Every skeleton and atlas of the pack, parsed and added to a factory, with the log watched for the whole test.
class SampleCharactersTest : public ::testing::Test {
protected:
    // Works in two passes: the path lists are read first to collect names, then each named
    // skeleton and atlas is parsed and registered. The tests read `samples` and `atlasPaths` and
    // build armatures from the factory, so all of them depend on this having run to its end.
    void SetUp() override {
        std::set<std::string> skeletons, sheets;
        for (const std::string& list : assetFiles(".txt")) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test: other text files of the pack are passed over.
            if (list.rfind("common/pathList/", 0) == 0) {
                readPathList(list, skeletons, sheets);
            }
        }
        for (const std::string& path : skeletons) {
            const std::string xml = readFile(kAssets + path);
            samples.push_back({path, parseSkeletonData(xml.data(), xml.size(), path)});
            ASSERT_TRUE(samples.back().data) << path;
            ASSERT_TRUE(factory.addSkeletonData(samples.back().data, path)) << path;
        }
        for (const std::string& sheet : sheets) {
            // Each sheet's atlas sits beside it; both are found through the HD folder first.
            const std::string path = "HDRes/" + sheet.substr(0, sheet.size() - 6) + ".atlas";
            const std::string xml = readFile(kAssets + path);
            auto atlas = parseTextureAtlas(xml.data(), xml.size(), path);
            ASSERT_TRUE(atlas) << path;
            ASSERT_TRUE(factory.addTextureAtlas(atlas, path)) << path;
            atlasPaths.push_back(path);
        }
    }
    // Runs after the test body, so a line logged while parsing in SetUp or while building and
    // playing in the test fails that test, even if its own checks passed.
    void TearDown() override { EXPECT_TRUE(log.lines.empty()) << log.all(); }

    // The armature is kept in `held` until the fixture goes away, so the returned raw pointer can
    // be used for the rest of the test. It is null when the factory could not build the armature,
    // which callers check.
    Armature* build(const Sample& sample, const std::string& armature, const std::string& skin = std::string()) {
        held.emplace_back(factory.buildArmature(armature, sample.path, skin));
        return held.back().get();
    }

    /// The first sample holding armature `name`, or null.
    const Sample* sampleWith(const std::string& name) const {
        // The pointer returned leads into `samples`, which is filled in SetUp only; adding a
        // sample later in a test could leave it dangling.
        for (const Sample& sample : samples) {
            if (sample.data->getArmature(name)) {
                return &sample;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the order here matters: the held armatures go
    // first, then the parsed data, the factory and the pool, and the log last, so that it outlives
    // everything that might still write to it.
    LogCapture log;
    engine::PoolManager::ScopedPool pool;
    TestFactory factory;
    std::vector<Sample> samples;
    std::vector<std::string> atlasPaths;
    std::vector<engine::RefPtr<Armature>> held;
};

TEST_F(SampleCharactersTest, TheMascotCompanionsAndPetAreAllThere) {
    for (const char* name : {"PEL6ZH", "PEL6CH", "PEL6_go", "PEL6_loading", "wjkx_a1", "gushi_tuzi", "PET_01"}) {
        // A non-fatal check, so one run reports every missing armature and not just the first.
        EXPECT_TRUE(sampleWith(name)) << name;
    }
    EXPECT_GE(atlasPaths.size(), 4u);
}

// Each atlas is compared with the plist beside it and with the header of the PNG they share. The
// image size is read from the raw bytes, so the two descriptions are held against the picture
// itself and not only against each other.
TEST_F(SampleCharactersTest, SheetsDescribeTheSamePicturesAsTheirAtlases) {
    for (const std::string& atlasPath : atlasPaths) {
        // ".atlas" is six characters long as well, so "HDRes/x/y.atlas" gives "HDRes/x/y.plist".
        const std::string plistPath = atlasPath.substr(0, atlasPath.size() - 6) + ".plist";
        const std::string bytes = readFile(kAssets + plistPath);
        engine::SpriteSheet sheet;
        ASSERT_TRUE(engine::SpriteSheet::parse(
            engine::FileUtils::getValueMapFromData(bytes.data(), bytes.size(), plistPath), plistPath, sheet))
            << plistPath;
        EXPECT_EQ(sheet.format, 2) << plistPath;
        EXPECT_EQ(sheet.rejectFramesOutside(sheet.textureSize, plistPath), 0u);
        EXPECT_TRUE(exists(folderOf(plistPath) + sheet.textureFileName)) << plistPath;

        auto atlas = factory.getTextureAtlas(atlasPath);
        // Equal counts make the lookup by name further down work in both directions: with distinct
        // names, once every frame has found its region, the atlas cannot hold a region that the
        // sheet lacks.
        ASSERT_EQ(sheet.frames.size(), atlas->regions.size()) << plistPath;
        // Both files state the image's real size, and no two pictures share a pixel.
        const std::string png = readFile(kAssets + folderOf(atlasPath) + atlas->imagePath);
        // A PNG starts with an 8-byte signature, then the length and type of its header chunk at 4
        // bytes each, so the width lies at offset 16 and the height at 20. The size check keeps
        // the reads below within the string.
        ASSERT_GT(png.size(), 24u);
        // Reads four bytes, the highest first, as PNG stores its numbers: 00 00 04 00 gives 1024.
        // The cast to uint8_t is needed because char may be signed, and a byte of 0x80 or more
        // would otherwise spread its sign over the higher bits.
        auto be32 = [&png](size_t at) {
            return int(uint8_t(png[at])) << 24 | int(uint8_t(png[at + 1])) << 16 | int(uint8_t(png[at + 2])) << 8 |
                   int(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(atlas->imageWidth, be32(16)) << atlasPath;
        EXPECT_EQ(atlas->imageHeight, be32(20)) << atlasPath;
        EXPECT_EQ(sheet.textureSize.width, float(be32(16))) << plistPath;
        EXPECT_EQ(sheet.textureSize.height, float(be32(20))) << plistPath;
        for (size_t i = 0; i < atlas->regions.size(); ++i) {
            // Starting at i + 1 visits each pair once and never compares a region with itself,
            // which would count as an overlap.
            for (size_t j = i + 1; j < atlas->regions.size(); ++j) {
                const TextureRegion& a = atlas->regions[i];
                const TextureRegion& b = atlas->regions[j];
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. Touching edges are allowed: a region at x 0 with width 10 and one
                // at x 10 share no pixel.
                EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                            b.y + b.height <= a.y)
                    << a.name << " overlaps " << b.name;
            }
        }
        EXPECT_EQ(folderOf(atlasPath) + atlas->imagePath, folderOf(plistPath) + sheet.textureFileName);
        for (const engine::SpriteFrameInfo& frame : sheet.frames) {
            // Frame names carry a four-character extension that region names leave out: "arm.png"
            // is looked up as "arm".
            const std::string name = frame.name.substr(0, frame.name.size() - 4);
            const TextureRegion* region = atlas->getRegion(name);
            ASSERT_TRUE(region) << frame.name;
            EXPECT_EQ(region->rotated, frame.rotated) << name;
            EXPECT_EQ(float(region->x), frame.rect.origin.x) << name;
            // The atlas gives the size as the picture lies in the sheet, the plist the size before
            // turning. A picture 30 wide and 50 high that was rotated lies 50 by 30, so its
            // region's height of 30 must match the frame's width.
            EXPECT_EQ(float(region->rotated ? region->height : region->width), frame.rect.size.width) << name;
            // A frameWidth of 0 means that the region states no untrimmed size, so the frame's own
            // width is expected. With a width of 40, frameWidth 0 expects 40, while frameWidth 64
            // expects 64.
            const float untrimmed = float(region->frameWidth ? region->frameWidth : frame.rect.size.width);
            EXPECT_EQ(untrimmed, frame.originalSize.width) << name;
        }
    }
}

// Checks the data first, then builds every armature once for each of its skins and looks at what
// the slots really hold, so a name that exists but is not turned into a child armature is caught
// too.
TEST_F(SampleCharactersTest, EveryDisplayHasItsPictureAndEveryChildArmatureResolves) {
    int children = 0;
    for (const Sample& sample : samples) {
        for (const ArmatureData& data : sample.data->armatures) {
            for (const SkinData& skin : data.skins) {
                for (const SkinData::SlotDisplays& slot : skin.slots) {
                    for (const DisplayData& display : slot.displays) {
                        if (display.kind == DisplayKind::Image) {
                            // Pictures are looked up across all the atlases added to the factory,
                            // whereas a child armature must come from the same skeleton file as
                            // its parent.
                            EXPECT_TRUE(factory.findTextureRegion(display.name)) << sample.path << " " << display.name;
                        } else if (display.kind == DisplayKind::Armature) {
                            EXPECT_TRUE(sample.data->getArmature(display.name)) << display.name;
                        }
                    }
                }
                Armature* armature = build(sample, data.name, skin.name);
                ASSERT_TRUE(armature) << data.name << " skin " << skin.name;
                for (const auto& slot : armature->getSlots()) {
                    for (size_t i = 0; i < slot->getDisplayCount(); ++i) {
                        const Slot::Display* entry = slot->getDisplayEntry(i);
                        // An entry can be without display data, so the pointer is tested before
                        // its kind is read.
                        if (entry->data && entry->data->kind == DisplayKind::Armature) {
                            ASSERT_TRUE(entry->armature) << data.name << " slot " << slot->getName();
                            EXPECT_EQ(entry->armature->getName(), entry->data->name);
                            ++children;
                        }
                    }
                }
            }
        }
    }
    // Without this count, a pack that had no child armatures left would pass the loop above
    // without checking one.
    EXPECT_GT(children, 0) << "no sample shows a child armature in a slot";
}

/// "type:bone:text" for every frame event and sound a movement authors, once per play.
std::multiset<std::string> authoredEvents(const AnimationData& movement, int plays) {
    // A multiset, because the same event may be due several times. Comparing two of them checks
    // how often each event fired, but not in what order.
    std::multiset<std::string> expected;
    for (const auto& timeline : movement.eventTimelines) {
        // The cast gives null for other kinds of timeline, and those add nothing to the
        // expectation.
        const auto* events = dynamic_cast<const EventTimeline*>(timeline.get());
        if (!events) {
            continue;
        }
        // An empty bone name marks a timeline that belongs to the whole movement, whose events
        // arrive under the other event type.
        const bool onBone = !events->getBoneName().empty();
        for (const FrameEvent& event : events->getEvents()) {
            for (int play = 0; play < plays; ++play) {
                // One frame event can carry both a name and a sound, and then counts as two
                // entries. With bone "hand", name "T+DEL" and two plays,
                // "boneFrameEvent:hand:T+DEL" goes in twice. These texts must match the ones the
                // listener builds in the next test, character for character.
                if (!event.name.empty()) {
                    expected.insert(std::string(onBone ? "boneFrameEvent:" : "animationFrameEvent:") +
                                    events->getBoneName() + ":" + event.name);
                }
                if (!event.sound.empty()) {
                    expected.insert("sound::" + event.sound);
                }
            }
        }
    }
    return expected;
}

// Plays each movement on an armature of its own at 60 steps a second, records what the listeners
// receive and compares it with `authoredEvents`.
TEST_F(SampleCharactersTest, EveryMovementPlaysToItsEndFiringItsEvents) {
    int movements = 0;
    for (const Sample& sample : samples) {
        for (const ArmatureData& data : sample.data->armatures) {
            for (const AnimationData& movement : data.animations) {
                SCOPED_TRACE(sample.path + " " + data.name + " " + movement.name);
                Armature* armature = build(sample, data.name);
                ASSERT_TRUE(armature);
                // A playTimes of 0 means endless, which would never complete. Such a movement is
                // played twice, which is enough to pass one loop end and still reach Complete.
                const int plays = movement.playTimes == 0 ? 2 : movement.playTimes;
                std::map<EventType, int> counts;
                std::multiset<std::string> fired;
                for (EventType type : {EventType::Start, EventType::Complete, EventType::LoopComplete,
                                       EventType::BoneFrameEvent, EventType::AnimationFrameEvent, EventType::Sound}) {
                    // The listeners hold references to `counts` and `fired`, which end with this
                    // loop pass, while the armature lives on in `held`. It must therefore not be
                    // played or advanced again later. They are added before the movement starts so
                    // that an event raised by the start itself is counted as well.
                    armature->addEventListener(type, [&](const ArmatureEvent& e) {
                        ++counts[e.getType()];
                        if (e.getType() == EventType::Sound) {
                            fired.insert("sound::" + e.getSoundName());
                        } else if (e.getType() == EventType::BoneFrameEvent ||
                                   e.getType() == EventType::AnimationFrameEvent) {
                            fired.insert(std::string(eventTypeName(e.getType())) + ":" + e.getBoneName() + ":" +
                                         e.getEventName());
                        }
                    });
                }
                ASSERT_TRUE(armature->getAnimation().gotoAndPlay(movement.name, 0.0f, -1.0f, plays));
                // Length in frames, stretched by the scale, divided by frames per second and
                // multiplied by the plays. 48 frames at scale 1 and 24 frames a second, played
                // twice, take 4 seconds, so the limit is 240 + 10 = 250 steps. The ten extra steps
                // absorb rounding and leave a movement of zero length some steps to complete.
                const double seconds = movement.duration * movement.scale / sample.data->frameRate * plays;
                const int limit = int(std::ceil(seconds * 60.0)) + 10;
                int steps = 0;
                // The step limit turns a movement that never completes into a failed check below
                // instead of a test that hangs.
                while (counts[EventType::Complete] == 0 && steps < limit) {
                    armature->advanceTime(1.0f / 60.0f);
                    ++steps;
                }
                EXPECT_EQ(counts[EventType::Start], 1);
                EXPECT_EQ(counts[EventType::Complete], 1) << "after " << steps << " steps";
                // The last play ends with Complete and not with LoopComplete, so three plays give
                // two loop ends and a single play gives none.
                EXPECT_EQ(counts[EventType::LoopComplete], plays - 1);
                EXPECT_TRUE(armature->getAnimation().isComplete());
                EXPECT_EQ(fired, authoredEvents(movement, plays));
                ++movements;
            }
        }
    }
    // A lower bound, so that a pack that lost most of its movements does not pass merely because
    // the loops had little to do.
    EXPECT_GE(movements, 70);
}

/// What the characters do with a frame event: the kind it names and the content it needs.
TEST_F(SampleCharactersTest, FrameEffectsAndSoundsNameContentThatExists) {
    std::set<std::string> kinds;
    for (const Sample& sample : samples) {
        const std::string folder = folderOf(sample.path);
        for (const ArmatureData& data : sample.data->armatures) {
            for (const AnimationData& movement : data.animations) {
                for (const auto& timeline : movement.eventTimelines) {
                    const auto* events = dynamic_cast<const EventTimeline*>(timeline.get());
                    // Stricter than `authoredEvents`, which skips other kinds: here every entry of
                    // eventTimelines has to be an EventTimeline.
                    ASSERT_TRUE(events);
                    const std::string& bone = events->getBoneName();
                    for (const FrameEvent& event : events->getEvents()) {
                        SCOPED_TRACE(data.name + " " + movement.name + " " + event.name + event.sound);
                        if (!event.sound.empty()) {
                            kinds.insert("sound");
                            // A sound may lie either in the folder shared by all characters or in
                            // the "sounds" folder beside the skeleton.
                            EXPECT_TRUE(exists("allaudios/animationSound/" + event.sound) ||
                                        exists(folder + "sounds/" + event.sound));
                        }
                        // "T+TP+hat" gives the three items "T", "TP" and "hat", and "T+DEL" gives
                        // two. An event with only a sound has an empty name and no items, so fewer
                        // than two items is accepted only when the name is empty; a lone word
                        // fails.
                        const std::vector<std::string> items = split(event.name, '+');
                        if (items.size() < 2) {
                            EXPECT_TRUE(event.name.empty());
                            continue;
                        }
                        if (items[0] == "E") {
                            kinds.insert("E");
                            continue;
                        }
                        ASSERT_EQ(items[0], "T");
                        // Effects act on the slot named after the bone that carries them.
                        ASSERT_FALSE(bone.empty());
                        EXPECT_GE(data.findSlot(bone), 0) << bone;
                        kinds.insert(items[1]);
                        // This kind needs no third item, so it has to leave before the count of
                        // three is required.
                        if (items[1] == "DEL") {
                            continue;
                        }
                        ASSERT_EQ(items.size(), 3u);
                        if (items[1] == "TP") {
                            EXPECT_TRUE(factory.findTextureRegion(items[2]));
                        } else if (items[1] == "LZ") {
                            const std::string particle = folder + "AutoPartical/" + items[2];
                            ASSERT_TRUE(exists(particle));
                            engine::ParticleConfig config;
                            const std::string bytes = readFile(kAssets + particle);
                            EXPECT_TRUE(engine::ParticleFileReader::read(
                                engine::FileUtils::getValueMapFromData(bytes.data(), bytes.size(), particle), particle,
                                config));
                            // The picture's name in the particle file is taken relative to that
                            // file's own folder, not to the skeleton's.
                            EXPECT_TRUE(exists(folderOf(particle) + config.textureFileName));
                        } else if (items[1] == "DH") {
                            // The third item holds two armature names joined by a comma, and both
                            // must be in the skeleton file that carries the event.
                            const std::vector<std::string> names = split(items[2], ',');
                            ASSERT_EQ(names.size(), 2u);
                            EXPECT_TRUE(sample.data->getArmature(names[0]));
                            EXPECT_TRUE(sample.data->getArmature(names[1]));
                        } else {
                            ADD_FAILURE() << "unknown effect";
                        }
                    }
                }
            }
        }
    }
    // Equality works both ways: an unexpected kind fails, and so does a pack that no longer uses
    // one of the six, since its branch above would then go unchecked.
    EXPECT_EQ(kinds, (std::set<std::string>{"DEL", "DH", "E", "LZ", "TP", "sound"}));
}

TEST_F(SampleCharactersTest, MovementSoundTablesNameMovementsAndFilesThatExist) {
    const std::vector<std::string> tables = assetFiles("anisound.cfg");
    EXPECT_EQ(tables.size(), 4u);
    for (const std::string& table : tables) {
        for (const std::string& line : split(readFile(kAssets + table), '\n')) {
            const std::vector<std::string> fields = split(line, ',');
            ASSERT_EQ(fields.size(), 2u) << table << ": " << line;
            // The last underscore is the one that counts, because armature names contain
            // underscores themselves: "wjkx_a1_1" is armature "wjkx_a1" and movement 1.
            const size_t cut = fields[0].rfind('_');
            const std::string armature = fields[0].substr(0, cut);
            const size_t index = std::stoul(fields[0].substr(cut + 1));
            const Sample* sample = sampleWith(armature);
            ASSERT_TRUE(sample) << line;
            EXPECT_LT(index, sample->data->getArmature(armature)->animations.size()) << line;
            EXPECT_TRUE(exists(folderOf(table) + fields[1])) << line;
        }
    }
}

// Sayings name the mascot's movements by catalogue name and index; the sample catalogue entries live in PEL6ZH.
// The course sayings (vora/audio/zov002/ to zov042/) name the course mascot's armature and a movement index instead.
TEST_F(SampleCharactersTest, SayingsNameMascotMovementsAndSoundsThatExist) {
    const ArmatureData* mascot = sampleWith("PEL6ZH")->data->getArmature("PEL6ZH");
    const std::vector<std::string> sayings = assetFiles("action.cfg");
    EXPECT_EQ(sayings.size(), 3u + 41u + 2u); // the launch, the course platform, the background-scene module
    for (const std::string& saying : sayings) {
        const std::vector<std::string> lines = split(readFile(kAssets + saying), '\n');
        ASSERT_FALSE(lines.empty()) << saying;
        const std::vector<std::string> header = split(lines[0], ',');
        ASSERT_EQ(header.size(), 4u) << saying;
        // The first field is either "null", a movement of the mascot or the name of an armature in
        // the pack.
        EXPECT_TRUE(header[0] == "null" || mascot->findAnimation(header[0]) >= 0 || sampleWith(header[0])) << saying;
        EXPECT_TRUE(exists(folderOf(saying) + header[1])) << saying;
        if (header[2] == "1") {
            // Dropping the last three characters keeps the dot, so "zov001.mp3" leads to
            // "zov001.png".
            EXPECT_TRUE(exists(folderOf(saying) + header[1].substr(0, header[1].size() - 3) + "png")) << saying;
        }
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> fields = split(lines[i], '|');
            ASSERT_EQ(fields.size(), 3u) << saying << ": " << lines[i];
            const std::vector<std::string> animation = split(fields[1], ',');
            ASSERT_GE(animation.size(), 2u) << lines[i];
            // The armature form is tried first. It has only an index, so all that can be checked
            // is that the index is in range; the other form states name and index, which must
            // agree.
            if (const Sample* armature = sampleWith(animation[0])) {
                EXPECT_LT(std::stoul(animation[1]), armature->data->getArmature(animation[0])->animations.size());
                continue;
            }
            // The lookup gives the position of the movement, or a negative number when there is
            // none. "PELN_diantou,4" passes because that movement sits at 4, and a misspelt name
            // cannot match a valid index.
            EXPECT_EQ(mascot->findAnimation(animation[0]), std::stoi(animation[1])) << lines[i];
        }
    }
}

TEST_F(SampleCharactersTest, MovementsSitWhereTheCataloguesLookForThem) {
    // The index is the position in the armature's list of movements, so inserting or reordering
    // movements in the content breaks these rows even when every name is still there.
    struct Expected {
        const char* armature;
        size_t index;
        const char* movement;
    };
    const Expected cases[] = {
        {"PEL6ZH", 0, "PELN_huxi"},    {"PEL6ZH", 4, "PELN_diantou"},  {"PEL6ZH", 5, "PELN_say01"},
        {"PEL6ZH", 16, "PELN_letsgo"}, {"PEL6ZH", 22, "PELN_Magic"},   {"PEL6CH", 10, "PELN_say03"},
        {"PEL6CH", 18, "PELN_say04"},  {"PEL6_go", 1, "PELN_CYout"},   {"PEL6_loading", 0, "fly_in"},
        {"PEL6_loading", 1, "idle"},   {"PEL6_loading", 2, "fly_out"}, {"wjkx_a1", 0, "idle"},
        {"wjkx_a1", 1, "greeting"},    {"PET_01", 12, "show"},
    };
    for (const Expected& c : cases) {
        const Sample* sample = sampleWith(c.armature);
        ASSERT_TRUE(sample) << c.armature;
        const ArmatureData* data = sample->data->getArmature(c.armature);
        ASSERT_LT(c.index, data->animations.size()) << c.armature;
        EXPECT_EQ(data->animations[c.index].name, c.movement) << c.armature << " " << c.index;
    }
    EXPECT_EQ(sampleWith("PEL6_loading")->data->getArmature("PEL6_loading")->animations[1].playTimes, 0);

    // Speaking needs a mouth with at least closed and open shapes.
    for (const auto& [armature, mouth] : std::map<std::string, std::string>{
             {"PEL6ZH", "mouth"}, {"wjkx_a1", "beak"}, {"gushi_tuzi", "mouth"}, {"PET_01", "Pet_mouth"}}) {
        // The armature has to be built, because the number of displays is asked of the live slot
        // and not of the parsed data.
        Armature* built = build(*sampleWith(armature), armature);
        ASSERT_TRUE(built && built->getSlot(mouth)) << armature;
        EXPECT_GE(built->getSlot(mouth)->getDisplayCount(), 2u) << armature;
    }
}

TEST_F(SampleCharactersTest, ThePetHasItsDressSlotsSkinsAndColours) {
    const Sample* sample = sampleWith("PET_01");
    ASSERT_TRUE(sample);
    const ArmatureData* data = sample->data->getArmature("PET_01");
    for (const char* slot : {"Pet_adorn", "Pet_hand", "Pet_earA", "Pet_earB", "Pet_tail", "Pet_body", "Pet_leg01",
                             "Pet_leg02", "Pet_leg03", "Pet_zezhao"}) {
        EXPECT_GE(data->findSlot(slot), 0) << slot;
    }
    for (const char* skin : {"default", "dress1", "dress2"}) {
        ASSERT_TRUE(data->getSkin(skin)) << skin;
        // Comparing the name as well makes sure that the skin found is the one asked for and not
        // another given in its place.
        EXPECT_EQ(data->getSkin(skin)->name, skin);
        EXPECT_TRUE(build(*sample, "PET_01", skin)) << skin;
    }
    const std::vector<std::string> colours = split(readFile(kAssets + "petconfigs/petRGB.txt"), '\n');
    EXPECT_GE(colours.size(), 2u);
    // Each line is one colour as three numbers from 0 to 255, such as "255,200,180". A blank line
    // between colours gives no fields and fails.
    for (const std::string& line : colours) {
        const std::vector<std::string> rgb = split(line, ',');
        ASSERT_EQ(rgb.size(), 3u) << line;
        for (const std::string& value : rgb) {
            EXPECT_LE(std::stoi(value), 255) << line;
            EXPECT_GE(std::stoi(value), 0) << line;
        }
    }
}

} // namespace
