#include "skeleton/SkeletonParser.h"

#include "engine/base/Log.h"
#include "skeleton/BoneTimeline.h"
#include "skeleton/EventTimeline.h"
#include "skeleton/SlotTimeline.h"
#include "skeleton/XmlValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <pugixml.hpp>
#include <unordered_map>
#include <unordered_set>

namespace skeleton {

namespace {

constexpr float kMaxFrameRate = 1000.0f;
constexpr int kMaxDisplayIndex = 1 << 20;

struct NamedCurve {
    const char* name;
    engine::tween::Curve curve;
};

constexpr NamedCurve kNamedCurves[] = {
    {"sineIn", engine::tween::Curve::SineIn},
    {"sineOut", engine::tween::Curve::SineOut},
    {"sineInOut", engine::tween::Curve::SineInOut},
    {"backIn", engine::tween::Curve::BackIn},
    {"backOut", engine::tween::Curve::BackOut},
    {"backInOut", engine::tween::Curve::BackInOut},
    {"quarticIn", engine::tween::Curve::QuarticIn},
    {"quarticOut", engine::tween::Curve::QuarticOut},
    {"quarticInOut", engine::tween::Curve::QuarticInOut},
    {"elasticIn", engine::tween::Curve::ElasticIn},
    {"elasticOut", engine::tween::Curve::ElasticOut},
    {"bounceIn", engine::tween::Curve::BounceIn},
    {"bounceOut", engine::tween::Curve::BounceOut},
    {"rateIn", engine::tween::Curve::RateIn},
    {"rateOut", engine::tween::Curve::RateOut},
    {"rateInOut", engine::tween::Curve::RateInOut},
};

/// Parsing state of one file: its name and scale, for every log line and length.
class Parser {
public:
    Parser(const std::string& file, float scale) : file_(file), scale_(scale) {}

    std::shared_ptr<const SkeletonData> parse(const pugi::xml_node& root);

private:
    void warn(const Place& place, const char* what) const {
        engine::logWarning("[skeleton] %s: %s: %s", file_.c_str(), place.str().c_str(), what);
    }

    Transform readTransform(const XmlValues& values, bool scaled) const;
    bool readArmature(const pugi::xml_node& node, ArmatureData& armature, const Place& place);
    void readBones(const pugi::xml_node& node, ArmatureData& armature, const Place& place);
    void readSlots(const pugi::xml_node& node, ArmatureData& armature, const Place& place);
    void readSkins(const pugi::xml_node& node, ArmatureData& armature, const Place& place);
    DisplayData readDisplay(const pugi::xml_node& node, const Place& place);
    bool readAnimation(const pugi::xml_node& node, const ArmatureData& armature, AnimationData& animation,
                       const Place& place);
    bool readEvent(const pugi::xml_node& node, int duration, const Place& place, FrameEvent& event);
    Tween readTween(const XmlValues& values);
    /// Reads `<key>` children into `track`; `read` fills the key's values.
    template <typename Read>
    void readKeys(const pugi::xml_node& node, int duration, KeyTrack& track, const Place& place, Read read,
                  bool stepped = false);

    const std::string& file_;
    float scale_;
};

std::shared_ptr<const SkeletonData> Parser::parse(const pugi::xml_node& root) {
    auto skeleton = std::make_shared<SkeletonData>();
    const Place rootPlace{nullptr, "<skeleton>"};
    const XmlValues values(file_, root, rootPlace);
    skeleton->name = values.text("name");
    skeleton->frameRate = values.number("frameRate", 24.0f);
    if (!(skeleton->frameRate > 0.0f && skeleton->frameRate <= kMaxFrameRate)) {
        warn(rootPlace, "frameRate must be above 0 and at most 1000; using 24");
        skeleton->frameRate = 24.0f;
    }
    std::unordered_set<std::string> names;
    for (const pugi::xml_node node : root.children("armature")) {
        const std::string name = node.attribute("name").as_string();
        const Place place{nullptr, "armature", name.c_str()};
        if (name.empty() || !names.insert(name).second) {
            warn(place, name.empty() ? "armature without a name; left out" : "repeated armature name; left out");
            continue;
        }
        ArmatureData armature;
        armature.name = name;
        if (readArmature(node, armature, place)) {
            skeleton->armatures.push_back(std::move(armature));
        }
    }
    if (skeleton->armatures.empty()) {
        warn(rootPlace, "no usable armature; nothing loaded");
        return nullptr;
    }
    return skeleton;
}

Transform Parser::readTransform(const XmlValues& values, bool scaled) const {
    Transform t;
    const float lengthScale = scaled ? scale_ : 1.0f;
    t.x = values.number("x", 0.0f) * lengthScale;
    t.y = values.number("y", 0.0f) * lengthScale;
    t.rotation = values.number("rotation", 0.0f);
    t.skew = values.number("skew", 0.0f);
    t.scaleX = values.number("scaleX", 1.0f);
    t.scaleY = values.number("scaleY", 1.0f);
    return t;
}

bool Parser::readArmature(const pugi::xml_node& node, ArmatureData& armature, const Place& place) {
    readBones(node, armature, place);
    if (armature.bones.empty()) {
        warn(place, "no usable bone; armature left out");
        return false;
    }
    readSlots(node, armature, place);
    readSkins(node, armature, place);
    for (const pugi::xml_node child : node.children("animation")) {
        const std::string name = child.attribute("name").as_string();
        const Place animationPlace{&place, "animation", name.c_str()};
        if (name.empty() || armature.findAnimation(name) >= 0) {
            warn(animationPlace, name.empty() ? "movement without a name; left out" : "repeated movement; left out");
            continue;
        }
        AnimationData animation;
        animation.name = name;
        if (readAnimation(child, armature, animation, animationPlace)) {
            armature.animations.push_back(std::move(animation));
        }
    }
    return true;
}

void Parser::readBones(const pugi::xml_node& node, ArmatureData& armature, const Place& place) {
    struct Raw {
        BoneData data;
        std::string parent;
    };
    std::vector<Raw> raw;
    std::unordered_map<std::string, size_t> byName;
    for (const pugi::xml_node child : node.children("bone")) {
        Raw bone;
        bone.data.name = child.attribute("name").as_string();
        const Place bonePlace{&place, "bone", bone.data.name.c_str()};
        if (bone.data.name.empty() || byName.count(bone.data.name)) {
            warn(bonePlace, bone.data.name.empty() ? "bone without a name; left out" : "repeated bone; left out");
            continue;
        }
        const XmlValues values(file_, child, bonePlace);
        bone.parent = values.text("parent");
        bone.data.transform = readTransform(values, true);
        bone.data.inheritRotation = values.flag("inheritRotation", true);
        bone.data.inheritScale = values.flag("inheritScale", true);
        bone.data.length = values.number("length", 0.0f) * scale_;
        byName.emplace(bone.data.name, raw.size());
        raw.push_back(std::move(bone));
    }
    // Parents first, whatever the order of the file: keep adding bones whose parent is placed until none moves.
    std::unordered_map<std::string, int> placed;
    std::vector<bool> done(raw.size(), false);
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (done[i]) {
                continue;
            }
            const auto parent = placed.find(raw[i].parent);
            if (!raw[i].parent.empty() && parent == placed.end()) {
                continue;
            }
            raw[i].data.parent = raw[i].parent.empty() ? -1 : parent->second;
            placed.emplace(raw[i].data.name, static_cast<int>(armature.bones.size()));
            armature.bones.push_back(raw[i].data);
            done[i] = true;
            progress = true;
        }
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (done[i]) {
            continue;
        }
        // Walk up to tell a missing ancestor from a cycle.
        std::string missing;
        size_t at = i;
        for (size_t steps = 0; steps <= raw.size(); ++steps) {
            const auto parent = byName.find(raw[at].parent);
            if (parent == byName.end()) {
                missing = raw[at].parent;
                break;
            }
            at = parent->second;
        }
        char what[256];
        if (missing.empty()) {
            std::snprintf(what, sizeof what, "its parents form a cycle; left out");
        } else if (missing == raw[i].parent) {
            std::snprintf(what, sizeof what, "parent '%.120s' is missing; left out", missing.c_str());
        } else {
            std::snprintf(what, sizeof what, "ancestor '%.120s' is missing; left out", missing.c_str());
        }
        warn(Place{&place, "bone", raw[i].data.name.c_str()}, what);
    }
}

void Parser::readSlots(const pugi::xml_node& node, ArmatureData& armature, const Place& place) {
    for (const pugi::xml_node child : node.children("slot")) {
        SlotData slot;
        slot.name = child.attribute("name").as_string();
        const Place slotPlace{&place, "slot", slot.name.c_str()};
        if (slot.name.empty() || armature.findSlot(slot.name) >= 0) {
            warn(slotPlace, slot.name.empty() ? "slot without a name; left out" : "repeated slot; left out");
            continue;
        }
        const XmlValues values(file_, child, slotPlace);
        slot.bone = armature.findBone(std::string(values.text("bone")));
        if (slot.bone < 0) {
            warn(slotPlace, "its bone is unknown; left out");
            continue;
        }
        slot.displayIndex = std::clamp(values.integer("displayIndex", 0), -1, kMaxDisplayIndex);
        slot.zOrder = values.integer("z", static_cast<int>(armature.slots.size()));
        const std::string_view blend = values.text("blend");
        if (blend == "add") {
            slot.blendMode = BlendMode::Add;
        } else if (blend == "multiply") {
            slot.blendMode = BlendMode::Multiply;
        } else if (blend == "screen") {
            slot.blendMode = BlendMode::Screen;
        } else if (!blend.empty() && blend != "normal") {
            warn(slotPlace, "unknown blend mode; using normal");
        }
        if (const pugi::xml_node color = child.child("color")) {
            const Place colorPlace{&slotPlace, "<color>"};
            const XmlValues c(file_, color, colorPlace);
            slot.color = {c.number("alpha", 1),       c.number("red", 1),         c.number("green", 1),
                          c.number("blue", 1),        c.number("alphaOffset", 0), c.number("redOffset", 0),
                          c.number("greenOffset", 0), c.number("blueOffset", 0)};
        }
        armature.slots.push_back(std::move(slot));
    }
}

DisplayData Parser::readDisplay(const pugi::xml_node& node, const Place& place) {
    DisplayData display;
    const XmlValues values(file_, node, place);
    const std::string_view type = values.text("type");
    display.name = values.text("name");
    if (type.empty() || type == "image") {
        display.kind = DisplayKind::Image;
    } else if (type == "armature") {
        display.kind = DisplayKind::Armature;
    } else if (type == "node") {
        display.kind = DisplayKind::Node;
    } else {
        warn(place, "unknown display type; kept as an empty entry");
        display.kind = DisplayKind::Node;
        display.name.clear();
        return display;
    }
    if (display.kind != DisplayKind::Node && display.name.empty()) {
        warn(place, "display without a name; kept as an empty entry");
        display.kind = DisplayKind::Node;
    }
    display.pivot = engine::Vec2(values.number("pivotX", 0.0f) * scale_, values.number("pivotY", 0.0f) * scale_);
    display.transform = readTransform(values, true);
    display.matrix = display.transform.toMatrix();
    return display;
}

void Parser::readSkins(const pugi::xml_node& node, ArmatureData& armature, const Place& place) {
    for (const pugi::xml_node child : node.children("skin")) {
        SkinData skin;
        skin.name = child.attribute("name").as_string();
        const Place skinPlace{&place, "skin", skin.name.c_str()};
        if (armature.getSkin(skin.name) && !skin.name.empty()) {
            warn(skinPlace, "repeated skin; left out");
            continue;
        }
        for (const pugi::xml_node slotNode : child.children("slot")) {
            const std::string slotName = slotNode.attribute("name").as_string();
            const Place slotPlace{&skinPlace, "slot", slotName.c_str()};
            const int slot = armature.findSlot(slotName);
            if (slot < 0 || skin.getDisplays(slot)) {
                warn(slotPlace, slot < 0 ? "unknown slot; left out" : "repeated slot; left out");
                continue;
            }
            SkinData::SlotDisplays entry;
            entry.slot = slot;
            int index = 0;
            for (const pugi::xml_node display : slotNode.children("display")) {
                entry.displays.push_back(readDisplay(display, Place{&slotPlace, "display", nullptr, index++}));
            }
            skin.slots.push_back(std::move(entry));
        }
        armature.skins.push_back(std::move(skin));
    }
}

Tween Parser::readTween(const XmlValues& values) {
    const std::string_view kind = values.text("tween");
    if (kind.empty() || kind == "linear") {
        return Tween::linear();
    }
    if (kind == "stepped" || kind == "none") {
        return Tween::stepped();
    }
    if (kind == "eased") {
        const float easing = values.number("easing", 0.0f);
        if (easing < -1.0f || easing > 1.0f) {
            warn(values.place(), "easing must be within -1..1; clamped");
        }
        return Tween::eased(easing);
    }
    if (kind == "curve") {
        float p[4];
        const std::string text(values.text("curve"));
        if (std::sscanf(text.c_str(), "%f %f %f %f", &p[0], &p[1], &p[2], &p[3]) != 4 || !std::isfinite(p[0]) ||
            !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3])) {
            warn(values.place(), "curve needs four numbers \"x1 y1 x2 y2\"; using linear");
            return Tween::linear();
        }
        return Tween::curve(p[0], p[1], p[2], p[3]);
    }
    for (const NamedCurve& named : kNamedCurves) {
        if (kind == named.name) {
            return Tween::named(named.curve);
        }
    }
    warn(values.place(), "unknown tween; using linear");
    return Tween::linear();
}

template <typename Read>
void Parser::readKeys(const pugi::xml_node& node, int duration, KeyTrack& track, const Place& place, Read read,
                      bool stepped) {
    const auto keys = node.children("key");
    track.reserve(static_cast<size_t>(std::distance(keys.begin(), keys.end())));
    int index = 0;
    for (const pugi::xml_node key : keys) {
        const Place keyPlace{&place, "key", nullptr, index++};
        const XmlValues values(file_, key, keyPlace);
        const int frame = values.integer("frame", -1);
        if (frame < 0 || frame > duration) {
            warn(values.place(), "frame missing or outside the movement; key left out");
            continue;
        }
        float v[ColorTransform::kChannels] = {};
        read(values, v);
        if (!track.addKey(frame, stepped ? Tween::stepped() : readTween(values), v)) {
            warn(values.place(), "frame not after the previous key; key left out");
        }
    }
}

bool Parser::readEvent(const pugi::xml_node& node, int duration, const Place& place, FrameEvent& event) {
    const XmlValues values(file_, node, place);
    event.frame = values.integer("frame", -1);
    event.name = values.text("name");
    event.sound = values.text("sound");
    event.action = values.text("action");
    if (event.frame < 0 || event.frame > duration) {
        warn(place, "frame missing or outside the movement; event left out");
        return false;
    }
    if (event.name.empty() && event.sound.empty()) {
        warn(place, "event with neither name nor sound; left out");
        return false;
    }
    return true;
}

bool Parser::readAnimation(const pugi::xml_node& node, const ArmatureData& armature, AnimationData& animation,
                           const Place& place) {
    const XmlValues values(file_, node, place);
    animation.duration = values.integer("duration", -1);
    if (animation.duration < 0 || animation.duration > kMaxAnimationFrames) {
        warn(place, "duration missing, negative or above 100000 frames; movement left out");
        return false;
    }
    animation.playTimes = values.integer("playTimes", 1);
    if (animation.playTimes < 0) {
        warn(place, "negative playTimes; playing once");
        animation.playTimes = 1;
    }
    animation.fadeInTime = values.number("fadeInTime", 0.0f);
    if (animation.fadeInTime < 0.0f) {
        warn(place, "negative fadeInTime; using 0");
        animation.fadeInTime = 0.0f;
    }
    animation.scale = values.number("scale", 1.0f);
    if (!(animation.scale > 0.0f)) {
        warn(place, "scale must be above 0; using 1");
        animation.scale = 1.0f;
    }
    const int duration = animation.duration;
    auto ownEvents = std::make_unique<EventTimeline>();
    int eventIndex = 0;
    for (const pugi::xml_node child : node.children("event")) {
        FrameEvent event;
        if (readEvent(child, duration, Place{&place, "event", nullptr, eventIndex++}, event)) {
            ownEvents->addEvent(std::move(event));
        }
    }
    if (!ownEvents->getEvents().empty()) {
        animation.eventTimelines.push_back(std::move(ownEvents));
    }

    std::vector<bool> bonesSeen(armature.bones.size());
    for (const pugi::xml_node child : node.children("bone")) {
        const std::string name = child.attribute("name").as_string();
        const Place bonePlace{&place, "bone", name.c_str()};
        const int bone = armature.findBone(name);
        if (bone < 0 || bonesSeen[static_cast<size_t>(bone)]) {
            warn(bonePlace, bone < 0 ? "unknown bone; timeline left out" : "repeated bone; timeline left out");
            continue;
        }
        bonesSeen[static_cast<size_t>(bone)] = true;
        auto timeline = std::make_unique<BoneTimeline>(bone, name);
        const float lengthScale = scale_;
        readKeys(child.child("translate"), duration, timeline->translate(), Place{&bonePlace, "<translate>"},
                 [lengthScale](const XmlValues& v, float* out) {
                     out[0] = v.number("x", 0.0f) * lengthScale;
                     out[1] = v.number("y", 0.0f) * lengthScale;
                 });
        readKeys(child.child("rotate"), duration, timeline->rotate(), Place{&bonePlace, "<rotate>"},
                 [](const XmlValues& v, float* out) {
                     out[0] = v.number("rotation", 0.0f);
                     out[1] = v.number("skew", 0.0f);
                 });
        readKeys(child.child("scale"), duration, timeline->scale(), Place{&bonePlace, "<scale>"},
                 [](const XmlValues& v, float* out) {
                     out[0] = v.number("x", 1.0f);
                     out[1] = v.number("y", 1.0f);
                 });
        std::unique_ptr<EventTimeline> events; // most bones have none
        int index = 0;
        for (const pugi::xml_node eventNode : child.children("event")) {
            FrameEvent event;
            if (readEvent(eventNode, duration, Place{&bonePlace, "event", nullptr, index++}, event)) {
                if (!events) {
                    events = std::make_unique<EventTimeline>(name);
                }
                events->addEvent(std::move(event));
            }
        }
        if (!timeline->translate().empty() || !timeline->rotate().empty() || !timeline->scale().empty()) {
            animation.poseTimelines.push_back(std::move(timeline));
        }
        if (events) {
            animation.eventTimelines.push_back(std::move(events));
        }
    }

    std::vector<bool> slotsSeen(armature.slots.size());
    for (const pugi::xml_node child : node.children("slot")) {
        const std::string name = child.attribute("name").as_string();
        const Place slotPlace{&place, "slot", name.c_str()};
        const int slot = armature.findSlot(name);
        if (slot < 0 || slotsSeen[static_cast<size_t>(slot)]) {
            warn(slotPlace, slot < 0 ? "unknown slot; timeline left out" : "repeated slot; timeline left out");
            continue;
        }
        slotsSeen[static_cast<size_t>(slot)] = true;
        auto timeline = std::make_unique<SlotTimeline>(slot, name);
        readKeys(
            child.child("display"), duration, timeline->display(), Place{&slotPlace, "<display>"},
            [](const XmlValues& v, float* out) {
                // Any index past the list shows nothing; the bound keeps the float exact.
                out[0] = static_cast<float>(std::clamp(v.integer("index", 0), -1, kMaxDisplayIndex));
            },
            true);
        readKeys(child.child("color"), duration, timeline->color(), Place{&slotPlace, "<color>"},
                 [](const XmlValues& v, float* out) {
                     const ColorTransform color{v.number("alpha", 1),       v.number("red", 1),
                                                v.number("green", 1),       v.number("blue", 1),
                                                v.number("alphaOffset", 0), v.number("redOffset", 0),
                                                v.number("greenOffset", 0), v.number("blueOffset", 0)};
                     color.toArray(out);
                 });
        if (!timeline->display().empty() || !timeline->color().empty()) {
            animation.poseTimelines.push_back(std::move(timeline));
        }
    }
    return true;
}

} // namespace

std::shared_ptr<const SkeletonData> parseSkeletonData(const char* data, size_t size, const std::string& fileName,
                                                      float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) {
        engine::logWarning("[skeleton] %s: scale %g must be above 0; using 1", fileName.c_str(),
                           static_cast<double>(scale));
        scale = 1.0f;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(data, size);
    if (!result) {
        engine::logWarning("[skeleton] %s: not a skeleton: %s at byte %td", fileName.c_str(), result.description(),
                           result.offset);
        return nullptr;
    }
    const pugi::xml_node root = document.child("skeleton");
    if (!root) {
        engine::logWarning("[skeleton] %s: not a skeleton: no <skeleton> root", fileName.c_str());
        return nullptr;
    }
    return Parser(fileName, scale).parse(root);
}

} // namespace skeleton
