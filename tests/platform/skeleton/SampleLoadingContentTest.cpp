// The loading scene's part of the sample content pack (assets/, made by tools/build_content.py): the cloud of the
// transitions, the layouts, the panel and background pictures, the sayings in every file form and the examples of
// the first launch's campaign file (tests/data/loading/) must be where and what the loading scene reads.

#include "SkeletonTestSupport.h"

#include "engine/files/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/sprites/SpriteSheet.h"
#include "skeleton/SkeletonParser.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace {

using namespace skeleton;
namespace fs = std::filesystem;

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";
// These examples lie in the source tree and not in the pack, so they are read by full path;
// `exists`, `frameNames` and `picture` look only below kAssets.
const std::string kExamples = std::string(PELORIN_SOURCE_DIR) + "/tests/data/loading/";

// Expects a full path, unlike `exists`. A file that cannot be read gives an empty text, which then
// fails in whatever parses it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& relative) {
    return fs::is_regular_file(kAssets + relative);
}

/// Cut at `separator` (a text), leaving out empty pieces, as the configuration reader does.
std::vector<std::string> cut(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The separator must not be empty, or `start` would never move on. Because empty pieces are
    // dropped, later fields move up: "a||c" gives "a" and "c", so a caller's index 1 is then "c".
    // The field counts checked by the callers catch such gaps.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        // After the last piece `end` is the length of the text, so this step goes past it and ends
        // the loop.
        start = end + separator.size();
    }
    return pieces;
}

// `characters` is a set of single characters, not a sequence: "\r\n" removes each of the two
// wherever it stands. The text is taken by value, so the caller's copy stays as it was.
std::string without(std::string text, const std::string& characters) {
    text.erase(
        std::remove_if(text.begin(), text.end(), [&](char c) { return characters.find(c) != std::string::npos; }),
        text.end());
    return text;
}

// The whole text has to be used up by the conversion: "12.5" passes and "12px" does not. The test
// for an empty text is needed because there the conversion stops at the start, which is also the
// end.
bool isNumber(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// A parse error is not thrown but kept in the document, whose value is then null. Callers
// therefore ask `IsObject` or `HasParseError` before they read a member.
rapidjson::Document json(const std::string& path) {
    rapidjson::Document doc;
    doc.Parse(readFile(path).c_str());
    return doc;
}

/// The skeletal files a path list names for the skeletal runtime, parsed.
std::vector<std::shared_ptr<const SkeletonData>> skeletonsOf(const std::string& list) {
    std::vector<std::shared_ptr<const SkeletonData>> found;
    const rapidjson::Document doc = json(kAssets + "common/pathList/" + list + ".txt");
    if (!doc.IsObject() || !doc.HasMember("xml") || !doc["xml"].HasMember("new")) {
        return found;
    }
    for (const auto& file : doc["xml"]["new"].GetArray()) {
        const std::string xml = readFile(kAssets + file.GetString());
        found.push_back(parseSkeletonData(xml.data(), xml.size(), file.GetString()));
    }
    return found;
}

// The static map keeps the skeletons alive until the program ends, so the pointer returned stays
// valid across tests. Null means that no skeleton of the list holds the armature.
const ArmatureData* armatureIn(const std::string& list, const std::string& name) {
    static std::map<std::string, std::vector<std::shared_ptr<const SkeletonData>>> loaded;
    auto& skeletons = loaded.try_emplace(list, skeletonsOf(list)).first->second;
    for (const auto& data : skeletons) {
        if (data && data->getArmature(name)) {
            return data->getArmature(name);
        }
    }
    return nullptr;
}

// The sheet's texture file name goes into the same set under a "texture:" prefix, which keeps it
// apart from the frames. A sheet that does not parse gives an empty set, so every lookup in it
// fails.
std::set<std::string> frameNames(const std::string& plist) {
    const std::string bytes = readFile(kAssets + plist);
    engine::SpriteSheet sheet;
    std::set<std::string> names;
    if (engine::SpriteSheet::parse(engine::FileUtils::getValueMapFromData(bytes.data(), bytes.size(), plist), plist,
                                   sheet)) {
        for (const engine::SpriteFrameInfo& frame : sheet.frames) {
            names.insert(frame.name);
        }
        names.insert("texture:" + sheet.textureFileName);
    }
    return names;
}

// The result of the decoding is not reported here; callers judge the returned image by `isEmpty`
// or by its size.
engine::Image picture(const std::string& relative) {
    const std::string bytes = readFile(kAssets + relative);
    engine::Image image;
    image.initWithImageData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), relative);
    return image;
}

class SampleLoadingContentTest : public ::testing::Test {
protected:
    // There is no SetUp: the tests load what they need through the helpers above, and any line
    // logged on the way fails the test here.
    void TearDown() override { EXPECT_TRUE(log.lines.empty()) << log.all(); }
    skeleton_test::LogCapture log;
};

// The cloud transition builds "cloudts" at movement 1 and loops it; it is not loaded on its own, so its skeleton
// comes with the mascot's path list, and its sheet has the names the transition reloads for each screen kind.
TEST_F(SampleLoadingContentTest, TheCloudComesWithTheMascotAndHasItsSheetForEachScreenKind) {
    const ArmatureData* cloud = armatureIn("anipel", "cloudts");
    ASSERT_TRUE(cloud);
    ASSERT_GE(cloud->animations.size(), 2u);
    EXPECT_EQ(cloud->animations[1].playTimes, 0);

    const std::string folder = "theme/common/animation/hold/";
    const std::set<std::string> hd = frameNames("HDRes/" + folder + "cloudts_ios80.plist");
    const std::set<std::string> low = frameNames("LOWRes/" + folder + "cloudts_an80.plist");
    EXPECT_TRUE(hd.count("texture:cloudts_ios80.png") && exists("HDRes/" + folder + "cloudts_ios80.png"));
    EXPECT_TRUE(low.count("texture:cloudts_an80.png") && exists("LOWRes/" + folder + "cloudts_an80.png"));
    // Both sheets must hold every display of every skin, since either one may be the sheet in use.
    // Display names come without an extension, frame names with ".png".
    for (const SkinData& skin : cloud->skins) {
        for (const auto& slot : skin.slots) {
            for (const DisplayData& display : slot.displays) {
                EXPECT_TRUE(hd.count(display.name + ".png")) << display.name;
                EXPECT_TRUE(low.count(display.name + ".png")) << display.name;
            }
        }
    }
}

TEST_F(SampleLoadingContentTest, LayoutsFollowTheLineRulesAndNameTheLoadingMascot) {
    for (const char* layout : {"armAnimations/aniloading/LoadingA.cfg", "armAnimations/aniloading/LoadingB.cfg"}) {
        SCOPED_TRACE(layout);
        // Carriage returns are removed before cutting, so both kinds of line ending give the same
        // fields, and blank lines disappear in the cut.
        const std::vector<std::string> lines = cut(without(readFile(kAssets + layout), "\r"), "\n");
        ASSERT_GE(lines.size(), 2u);
        const std::vector<std::string> head = cut(lines[0], "|");
        ASSERT_FALSE(head.empty());
        EXPECT_TRUE(exists("HDRes/armAnimations/aniloading/img/" + head[0])) << head[0];
        int mascots = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            // Spaces are only padding. "PEL6_loading | 1 | 640,360 | 1.0 | 0" gives the name, the
            // kind "1", a position that is cut again into 640 and 360, a number and a fifth field.
            const std::vector<std::string> fields = cut(without(lines[i], " "), "|");
            ASSERT_GT(fields.size(), 4u) << lines[i];
            const std::vector<std::string> position = cut(fields[2], ",");
            ASSERT_EQ(position.size(), 2u) << lines[i];
            EXPECT_TRUE(isNumber(position[0]) && isNumber(position[1]) && isNumber(fields[3])) << lines[i];
            // Only lines of kind "1" name an armature to look up; for the others the check ends
            // with position and number.
            if (fields[1] != "1") {
                continue;
            }
            ++mascots;
            // The scene plays its fly-in, idle and fly-out at 0, 1 and 2, the idle looping.
            const ArmatureData* mascot = armatureIn("aniloading", fields[0]);
            ASSERT_TRUE(mascot) << fields[0];
            ASSERT_GE(mascot->animations.size(), 3u);
            EXPECT_EQ(mascot->animations[1].playTimes, 0);
        }
        EXPECT_EQ(mascots, 1);
    }
}

TEST_F(SampleLoadingContentTest, PanelBackgroundsAndTheMainViewFolderAreThere) {
    const engine::Image panel = picture("HDRes/vora/img/load/loading_panel.png");
    const engine::Image fill = picture("HDRes/vora/img/load/loading_panel_content.png");
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_FALSE(fill.isEmpty());
    // The filling must not be larger than the panel in either direction.
    EXPECT_LE(fill.getWidth(), panel.getWidth());
    EXPECT_LE(fill.getHeight(), panel.getHeight());
    // Shown unscaled and centred, the first launch's background covers every window of the 1280-wide profile.
    const engine::Image welcome = picture("HDRes/vora/img/bg.png");
    EXPECT_GE(welcome.getWidth(), 1600);
    EXPECT_GE(welcome.getHeight(), 960);
    EXPECT_FALSE(picture("HDRes/armAnimations/anienter/img/load.jpg").isEmpty());
    EXPECT_TRUE(exists("vora/audio/zov001/action.cfg") && exists("vora/audio/zov001/zov001.mp3"));

    EXPECT_TRUE(armatureIn("anienter", "wjkx_a1"));
    const ArmatureData* saying = armatureIn("animianmian", "PELSPE_mianmian");
    ASSERT_TRUE(saying);
    EXPECT_EQ(saying->animations.size(), 3u);
    EXPECT_EQ(saying->animations[1].playTimes, 0);
}

/// Checks one saying: header, sound, steps and name animation, against the mascot and the folder of its sounds.
void checkSaying(const std::string& where, const std::string& action, const std::string& nick,
                 const std::string& folder) {
    SCOPED_TRACE(where);
    const ArmatureData* mascot = armatureIn("anipel", "PEL6ZH");
    ASSERT_TRUE(mascot);
    const std::vector<std::string> lines = cut(without(action, "\r"), "\n");
    ASSERT_FALSE(lines.empty());
    // Only the part of the first line before any "|" is the header. It needs all four fields
    // filled, because an empty one would be dropped by `cut`; "null" stands where there is nothing
    // to name.
    const std::vector<std::string> header = cut(cut(lines[0], "|")[0], ",");
    ASSERT_EQ(header.size(), 4u);
    if (header[0].rfind("PELSPE_", 0) == 0) {
        // outside the catalogue: the character becomes that armature and says it in three parts
        const ArmatureData* special = armatureIn("animianmian", header[0]);
        ASSERT_TRUE(special) << header[0];
        EXPECT_GE(special->animations.size(), 3u);
    } else {
        EXPECT_TRUE(header[0] == "null" || mascot->findAnimation(header[0]) >= 0) << header[0];
    }
    // A saying without a sound is accepted only if it has at least one step line, as it would
    // otherwise have nothing to show.
    EXPECT_TRUE((header[1] == "null" && lines.size() > 1) || exists(folder + header[1])) << header[1];
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = cut(lines[i], "|");
        ASSERT_EQ(fields.size(), 3u) << lines[i];
        EXPECT_TRUE(isNumber(fields[0])) << lines[i];
        const std::vector<std::string> animation = cut(fields[1], ",");
        ASSERT_GE(animation.size(), 2u) << lines[i];
        const int index = mascot->findAnimation(animation[0]);
        EXPECT_EQ(index, std::stoi(animation[1])) << lines[i];
        // Without a sound the steps advance on movement ends, so none of them may loop for ever.
        if (header[1] == "null" && index >= 0) {
            EXPECT_NE(mascot->animations[size_t(index)].playTimes, 0) << lines[i];
        }
    }
    // The name animation is optional, and an empty text skips it. Otherwise it has three fields,
    // of which the first two are the armature and the movement index.
    if (!nick.empty()) {
        const std::vector<std::string> name = cut(without(nick, "\r\n"), ",");
        ASSERT_EQ(name.size(), 3u) << nick;
        const ArmatureData* armature = armatureIn("anipel", name[0]);
        ASSERT_TRUE(armature) << name[0];
        // The cast turns a negative index into a huge number, so one comparison covers both ends
        // of the range.
        EXPECT_LT(size_t(std::stoi(name[1])), armature->animations.size()) << nick;
    }
    if (header[3] == "1") {
        EXPECT_TRUE(exists("allaudios/13/baobao.mp3")) << "the default name sound";
    }
}

TEST_F(SampleLoadingContentTest, SayingsInEveryFileFormNameWhatExists) {
    // folder files: "action.txt" (read before "action.cfg") with "nick.cfg"
    checkSaying("speech/pel_name/", readFile(kAssets + "speech/pel_name/action.txt"),
                readFile(kAssets + "speech/pel_name/nick.cfg"), "speech/pel_name/");

    // a collection file: records cut by "-----", pieces by "#####"; the sounds sit in the folder above the keys
    const std::string collection = readFile(kAssets + "speech/pack/sayings.cfg");
    std::set<std::string> keys;
    for (const std::string& record : cut(collection, "-----")) {
        const std::vector<std::string> pieces = cut(record, "#####");
        ASSERT_GE(pieces.size(), 2u) << record;
        // The line breaks around the separators belong to the pieces, so they are stripped before
        // the key is used in a set and in a path.
        const std::string key = without(pieces[0], "\r\n");
        // `second` is false when the key was already there, so a duplicate record fails.
        EXPECT_TRUE(keys.insert(key).second) << key;
        // The action piece may begin with the line break that follows its separator. `checkSaying`
        // drops empty lines, so its first line is still the header. A failed ASSERT in there ends
        // that saying only, and the loop goes on with the next record.
        checkSaying("speech/pack/" + key + "/", pieces[1], pieces.size() > 2 ? pieces[2] : std::string(),
                    "speech/pack/");
    }
    EXPECT_EQ(keys, (std::set<std::string>{"pel_cheer", "pel_count", "pel_three", "pel_wow"}));
}

TEST_F(SampleLoadingContentTest, CampaignExamplesParseAsTheirNamesSay) {
    const rapidjson::Document campaign = json(kExamples + "sandbox/loading/loading.info");
    ASSERT_TRUE(campaign.IsObject());
    ASSERT_TRUE(campaign.HasMember("haveimg") && campaign["haveimg"].IsInt());
    EXPECT_GE(campaign["haveimg"].GetInt(), 1);
    ASSERT_TRUE(campaign.HasMember("info") && campaign["info"].IsObject());
    const auto& info = campaign["info"];
    for (const char* member : {"mid", "bt", "et", "sc"}) {
        ASSERT_TRUE(info.HasMember(member) && info[member].IsInt64()) << member;
    }
    EXPECT_LT(info["bt"].GetInt64(), info["et"].GetInt64());
    EXPECT_EQ(info["sc"].GetInt(), 2);
    const std::string jpg = readFile(kExamples + "sandbox/loading/loading.jpg");
    engine::Image image;
    EXPECT_TRUE(image.initWithImageData(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size(), "loading.jpg"));

    EXPECT_TRUE(json(kExamples + "info/broken.info").HasParseError());
    for (const char* variant : {"expired.info", "upcoming.info", "no_image.info", "never_shown.info", "no_info.info",
                                "numbers_as_text.info"}) {
        // Only the outer shape is checked, as these variants differ in what their members say. A
        // missing file fails here too, because its empty text does not parse to an object.
        EXPECT_TRUE(json(kExamples + "info/" + variant).IsObject()) << variant;
    }
}

} // namespace
