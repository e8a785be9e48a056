/*
 * Turns the bytes of an XML file into one complete data set by walking the parsed tree from the
 * root down. The root's method reads the armatures, then the animations, and each level fills a
 * fresh local struct that its caller moves into the parent list once it has passed. Names are
 * resolved to indices or looked up on the way, so bones must follow their parents and animations
 * need the armatures already in place. The first failure records a message and byte offset in a
 * shared problem object, and the false result travels straight up. The entry function then logs
 * the line and returns null, dropping what was read.
 */
#include "armature/ArmatureFileReader.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace armature {

namespace {

using Limits = ArmatureFileLimits;

/// The first problem found; the reader stops at it.
class Problem {
public:
    // The message doubles as the flag, so a problem recorded with empty text would go unnoticed.
    // `Reader::fail` always supplies text, as it begins with the element's name in angle brackets.
    bool any() const { return !message_.empty(); }
    void set(ptrdiff_t offset, std::string message) {
        if (!any()) {
            offset_ = offset;
            message_ = std::move(message);
        }
    }
    ptrdiff_t offset() const { return offset_; }
    const std::string& message() const { return message_; }

private:
    // Byte offset into the parsed buffer; a negative value means the position is unknown.
    ptrdiff_t offset_ = 0;
    std::string message_;
};

// Checks and converts one element per method. A method that returns false has already recorded the
// reason and may leave `out` partly filled, so callers must drop `out` and return false
// themselves.
class Reader {
public:
    explicit Reader(Problem& problem) : problem_(problem) {}

    // Always returns false, so a check can record its reason and leave in one statement. The
    // offset is that of the element, so a bad attribute is reported at the line where its
    // element's name stands.
    bool fail(const pugi::xml_node& node, const std::string& message) {
        problem_.set(node.offset_debug(), "<" + std::string(node.name()) + "> " + message);
        return false;
    }

    // A required name. pugixml gives an empty string for an absent attribute, so measuring before
    // testing `found` works. The length is in bytes: 1024 pass and 1025 fail, and a non-ASCII
    // letter in UTF-8 uses up more than one.
    bool name(const pugi::xml_node& node, const char* attribute, std::string& out) {
        const pugi::xml_attribute found = node.attribute(attribute);
        const size_t length = std::strlen(found.value());
        if (!found || length == 0) {
            return fail(node, std::string("needs a non-empty \"") + attribute + "\"");
        }
        if (length > Limits::MaxNameLength) {
            return fail(node, std::string("\"") + attribute + "\" is longer than " +
                                  std::to_string(Limits::MaxNameLength) + " characters");
        }
        // Copies the text, because the document that owns it is gone once `readArmatureFile`
        // returns.
        out.assign(found.value(), length);
        return true;
    }

    /// An optional number within ±limit; `out` keeps its value when the attribute is absent.
    bool number(const pugi::xml_node& node, const char* attribute, float limit, float& out) {
        const pugi::xml_attribute found = node.attribute(attribute);
        if (!found) {
            return true;
        }
        const char* text = found.value();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would reject a good number.
        errno = 0;
        const double value = std::strtod(text, &end);
        // Each test catches a different input: `end == text` an empty or wordy value, `*end`
        // trailing text as in "12px", ERANGE a value like "1e999", and the finite test "nan" and
        // "inf", which strtod accepts. NaN would also slip past the limit, since comparing it is
        // false.
        if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || std::fabs(value) > limit) {
            return fail(node, std::string("\"") + attribute + "\" = \"" + text + "\" is not a number within ±" +
                                  std::to_string(static_cast<long>(limit)));
        }
        out = static_cast<float>(value);
        return true;
    }

    /// An optional whole number in [low, high]; `out` keeps its value when the attribute is absent.
    bool integer(const pugi::xml_node& node, const char* attribute, long low, long high, int& out) {
        const pugi::xml_attribute found = node.attribute(attribute);
        if (!found) {
            return true;
        }
        const char* text = found.value();
        char* end = nullptr;
        errno = 0;
        // Base 10 is fixed, so "010" is ten and not octal eight. "2.5" stops at the point and is
        // refused by the `*end` test.
        const long value = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || errno == ERANGE || value < low || value > high) {
            return fail(node, std::string("\"") + attribute + "\" = \"" + text + "\" is not a whole number from " +
                                  std::to_string(low) + " to " + std::to_string(high));
        }
        // The range check has to come before this narrowing; callers pass bounds that fit an int.
        out = static_cast<int>(value);
        return true;
    }

    // The limits apply to the absolute value, so a negative scale, which mirrors, is accepted down
    // to -10000. The chain stops at the first bad attribute, and absent ones keep what `out` held.
    bool transform(const pugi::xml_node& node, BoneTransform& out) {
        return number(node, "x", Limits::MaxCoordinate, out.x) && number(node, "y", Limits::MaxCoordinate, out.y) &&
               number(node, "rotation", Limits::MaxCoordinate, out.rotation) &&
               number(node, "scaleX", Limits::MaxScale, out.scaleX) &&
               number(node, "scaleY", Limits::MaxScale, out.scaleY);
    }

    bool display(const pugi::xml_node& node, DisplayData& out) {
        const std::string type = node.attribute("type").value();
        // An absent type reads as an empty string and means an image.
        if (type.empty() || type == "image") {
            out.type = DisplayType::Image;
        } else if (type == "particle") {
            out.type = DisplayType::Particle;
        } else if (type == "armature") {
            out.type = DisplayType::Armature;
        } else {
            return fail(node, "has an unknown type \"" + type + "\" (image, particle or armature)");
        }
        if (!name(node, "name", out.name) || !transform(node, out.transform)) {
            return false;
        }
        // A particle file is a path the module opens: it must stay inside the package.
        if (out.type == DisplayType::Particle && !engine::FileUtils::isNameInsideFolder(out.name)) {
            return fail(node, "names the particle file \"" + out.name + "\" outside the package");
        }
        return true;
    }

    // `armature` holds just the bones before this one, as the caller appends it afterwards. Hence
    // one lookup finds duplicates, and a parent's index is always lower than the bone's own: the
    // third bone, index 2, can name bone 0 or 1 but neither itself nor a later one, which rules
    // out cycles.
    bool bone(const pugi::xml_node& node, const ArmatureData& armature, BoneData& out) {
        if (!name(node, "name", out.name)) {
            return false;
        }
        if (armature.findBone(out.name) >= 0) {
            return fail(node, "\"" + out.name + "\" appears twice");
        }
        // An empty parent attribute counts as none, leaving `out.parent` at its default.
        if (const pugi::xml_attribute parent = node.attribute("parent"); parent && *parent.value()) {
            out.parent = armature.findBone(parent.value());
            if (out.parent < 0) {
                return fail(node, "\"" + out.name + "\" names parent \"" + parent.value() +
                                      "\", which is not an earlier bone");
            }
        }
        if (!transform(node, out.pose) || !integer(node, "z", -1000000, 1000000, out.zOrder)) {
            return false;
        }
        for (const pugi::xml_node& child : node.children("display")) {
            // Tested before the element is read, so the 257th display is refused without being
            // parsed.
            if (out.displays.size() >= static_cast<size_t>(Limits::MaxDisplays)) {
                return fail(child, "is one display too many (at most " + std::to_string(Limits::MaxDisplays) + ")");
            }
            DisplayData display;
            // `this->` is needed because the local variable hides the method of the same name; the
            // other levels do likewise.
            if (!this->display(child, display)) {
                return false;
            }
            out.displays.push_back(std::move(display));
        }
        // The first display is the default, or -1 when there are none. The attribute is read after
        // the displays because their count sets its upper bound: three displays allow -1 to 2,
        // none allow just -1.
        out.displayIndex = out.displays.empty() ? -1 : 0;
        return integer(node, "display", -1, static_cast<long>(out.displays.size()) - 1, out.displayIndex);
    }

    bool armature(const pugi::xml_node& node, ArmatureData& out) {
        if (!name(node, "name", out.name)) {
            return false;
        }
        for (const pugi::xml_node& child : node.children("bone")) {
            if (out.bones.size() >= static_cast<size_t>(Limits::MaxBones)) {
                return fail(child, "is one bone too many (at most " + std::to_string(Limits::MaxBones) + ")");
            }
            BoneData bone;
            // Passes the half-built armature so that the new bone is checked against the ones
            // already in it.
            if (!this->bone(child, out, bone)) {
                return false;
            }
            out.bones.push_back(std::move(bone));
        }
        return true;
    }

    // An absent tween keeps the value in `out`. The match is exact and case-sensitive, so an empty
    // or differently cased word is an error.
    bool tween(const pugi::xml_node& node, TweenType& out) {
        static const std::pair<const char*, TweenType> kTweens[] = {
            {"none", TweenType::None},       {"linear", TweenType::Linear},       {"quadIn", TweenType::QuadIn},
            {"quadOut", TweenType::QuadOut}, {"quadInOut", TweenType::QuadInOut}, {"sineInOut", TweenType::SineInOut},
        };
        const pugi::xml_attribute found = node.attribute("tween");
        if (!found) {
            return true;
        }
        for (const auto& [text, type] : kTweens) {
            if (std::strcmp(found.value(), text) == 0) {
                out = type;
                return true;
            }
        }
        return fail(node, std::string("has an unknown tween \"") + found.value() + "\"");
    }

    // Reads one bone's keys in a movement. `movement.duration` must already be read, since it
    // bounds the key starts.
    bool track(const pugi::xml_node& node, const ArmatureData& armature, const MovementData& movement,
               MovementBoneData& out) {
        if (!name(node, "name", out.name)) {
            return false;
        }
        out.bone = armature.findBone(out.name);
        if (out.bone < 0) {
            return fail(node, "\"" + out.name + "\" is not a bone of armature \"" + armature.name + "\"");
        }
        const BoneData& bone = armature.bones[static_cast<size_t>(out.bone)];
        for (const pugi::xml_node& child : node.children("frame")) {
            if (out.frames.size() >= static_cast<size_t>(Limits::MaxFrames)) {
                return fail(child, "is one key too many (at most " + std::to_string(Limits::MaxFrames) + ")");
            }
            FrameData frame;
            // Every key begins from the bone's own display and order, not from the previous key. A
            // key that leaves out "display" therefore returns to the bone's default.
            frame.displayIndex = bone.displayIndex;
            frame.zOrder = bone.zOrder;
            // Keys must rise strictly: after a key at 5 the next may start at 6 or later. The
            // first may start at 0.
            const int earliest = out.frames.empty() ? 0 : out.frames.back().start + 1;
            // `integer` accepts an absent attribute, so presence has to be checked separately.
            if (!child.attribute("start")) {
                return fail(child, "needs a \"start\"");
            }
            // A start equal to the duration is allowed, so a movement of 20 frames can have a key
            // at 20.
            if (!integer(child, "start", 0, movement.duration, frame.start) || !transform(child, frame.transform) ||
                !number(child, "alpha", 1.0f, frame.alpha) ||
                !integer(child, "display", -1, static_cast<long>(bone.displays.size()) - 1, frame.displayIndex) ||
                !integer(child, "z", -1000000, 1000000, frame.zOrder) || !tween(child, frame.tween)) {
                return false;
            }
            if (frame.start < earliest) {
                return fail(child, "starts at " + std::to_string(frame.start) + ", not after the key before it");
            }
            // `number` checks a symmetric range, so an alpha of -0.5 gets through it and becomes 0
            // here.
            frame.alpha = std::max(0.0f, frame.alpha);
            out.frames.push_back(frame);
        }
        // Guarantees that a stored track has at least one key.
        if (out.frames.empty()) {
            return fail(node, "\"" + out.name + "\" has no <frame>");
        }
        return true;
    }

    bool movement(const pugi::xml_node& node, const ArmatureData& armature, MovementData& out) {
        if (!name(node, "name", out.name) || !integer(node, "duration", 1, Limits::MaxDuration, out.duration) ||
            !integer(node, "durationTo", 0, Limits::MaxDuration, out.durationTo) ||
            !number(node, "speed", 1000.0f, out.speed)) {
            return false;
        }
        // `number` lets zero and negative values through, so the lower bound is enforced here.
        if (!(out.speed > 0.0f)) {
            return fail(node, "\"" + out.name + "\" needs a speed above 0");
        }
        int loop = 0;
        if (!integer(node, "loop", 0, 1, loop)) {
            return false;
        }
        out.loop = loop == 1;
        // Bone indices that already have a track. Refusing a second one also caps the tracks at
        // the armature's bone count, which is why the loop needs no limit of its own.
        std::set<int> seen;
        for (const pugi::xml_node& child : node.children("bone")) {
            MovementBoneData track;
            if (!this->track(child, armature, out, track)) {
                return false;
            }
            if (!seen.insert(track.bone).second) {
                return fail(child, "\"" + track.name + "\" has two tracks in movement \"" + out.name + "\"");
            }
            out.bones.push_back(std::move(track));
        }
        return true;
    }

    // An animation belongs to the armature of the same name in the same file, and its tracks are
    // checked against that armature's bones. It may have no movements at all.
    bool animation(const pugi::xml_node& node, const ArmatureFileData& file, AnimationData& out) {
        if (!name(node, "name", out.name)) {
            return false;
        }
        const ArmatureData* armature = file.getArmature(out.name);
        if (!armature) {
            return fail(node, "\"" + out.name + "\" has no armature of its name in the file");
        }
        for (const pugi::xml_node& child : node.children("movement")) {
            if (out.movements.size() >= static_cast<size_t>(Limits::MaxMovements)) {
                return fail(child, "is one movement too many (at most " + std::to_string(Limits::MaxMovements) + ")");
            }
            MovementData movement;
            if (!this->movement(child, *armature, movement)) {
                return false;
            }
            if (out.findMovement(movement.name) >= 0) {
                return fail(child, "\"" + movement.name + "\" appears twice in animation \"" + out.name + "\"");
            }
            out.movements.push_back(std::move(movement));
        }
        return true;
    }

    bool file(const pugi::xml_node& root, ArmatureFileData& out) {
        if (std::strcmp(root.name(), "legacyArmatures") != 0) {
            return fail(root, "is not <legacyArmatures>");
        }
        // Compared as text, so "1.0" or a missing version is refused.
        if (std::strcmp(root.attribute("version").value(), "1") != 0) {
            return fail(root, "needs version=\"1\"");
        }
        if (!number(root, "frameRate", 1000.0f, out.frameRate)) {
            return false;
        }
        if (!(out.frameRate > 0.0f)) {
            return fail(root, "needs a frame rate above 0");
        }
        // Armatures first, so an animation finds its armature wherever it stands in the file.
        for (const pugi::xml_node& child : root.children("armature")) {
            ArmatureData armature;
            if (!this->armature(child, armature)) {
                return false;
            }
            // One duplicate name refuses the whole file; neither the first nor the last entry
            // wins.
            if (out.getArmature(armature.name)) {
                return fail(child, "\"" + armature.name + "\" appears twice");
            }
            out.armatures.push_back(std::move(armature));
        }
        for (const pugi::xml_node& child : root.children("animation")) {
            AnimationData animation;
            if (!this->animation(child, out, animation)) {
                return false;
            }
            if (out.getAnimation(animation.name)) {
                return fail(child, "\"" + animation.name + "\" appears twice");
            }
            out.animations.push_back(std::move(animation));
        }
        // Armatures without animations are accepted, but a file needs at least one armature.
        if (out.armatures.empty()) {
            return fail(root, "holds no <armature>");
        }
        return true;
    }

private:
    // Not owned: the caller keeps it alive for the reader's lifetime and reads it after a failure.
    Problem& problem_;
};

int lineOf(const char* bytes, size_t size, ptrdiff_t offset) {
    if (offset < 0) {
        return 0;
    }
    const size_t end = std::min(size, static_cast<size_t>(offset));
    return 1 + static_cast<int>(std::count(bytes, bytes + end, '\n'));
}

} // namespace

std::shared_ptr<const ArmatureFileData> readArmatureFile(const char* bytes, size_t size, const std::string& origin) {
    pugi::xml_document document;
    // pugixml parses its own copy, so `bytes` keeps its newlines for `lineOf`. Fixing the encoding
    // to UTF-8 avoids guessing and conversion, which would shift the offsets.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes, size, pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        engine::logWarning("[armature] %s line %d: not XML (%s)", origin.c_str(), lineOf(bytes, size, parsed.offset),
                           parsed.description());
        return nullptr;
    }
    auto data = std::make_shared<ArmatureFileData>();
    data->origin = origin;
    Problem problem;
    Reader reader(problem);
    if (!reader.file(document.document_element(), *data)) {
        engine::logWarning("[armature] %s line %d: %s; nothing loaded", origin.c_str(),
                           lineOf(bytes, size, problem.offset()), problem.message().c_str());
        return nullptr;
    }
    return data;
}

} // namespace armature
