/*
 * Turns the XML text of a skeleton into a SkeletonData whose bones stand parents first and whose
 * slots, skins and movements refer to each other by index. parseSkeletonData sets up a pull reader
 * and a log, and a Parser walks the document child by child. Names are looked up in tables filled
 * by earlier stages, so bones must be placed before slots are read, and slots before skins and
 * movements; a file in another order is rewound and read stage by stage. Unusable pieces are
 * logged and left out or given defaults, while a malformed document gives null. Per-thread scratch
 * vectors gather the data before it moves to its final place.
 */
#include "skeleton/SkeletonParser.h"

#include "engine/base/Log.h"
#include "skeleton/BoneTimeline.h"
#include "skeleton/EventTimeline.h"
#include "skeleton/NameIndex.h"
#include "skeleton/SlotTimeline.h"
#include "skeleton/XmlPullReader.h"
#include "skeleton/XmlValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>

namespace skeleton {

namespace {

// The warning in parse spells this limit out, so the two must change together.
constexpr float kMaxFrameRate = 1000.0f;
// 1 << 20 is 1048576, well inside the whole numbers a float holds exactly (up to 16777216), as
// display keys are stored as floats.
constexpr int kMaxDisplayIndex = 1 << 20;

struct NamedCurve {
    std::string_view name;
    engine::tween::Curve curve;
};

// Searched in readTween after linear, stepped, none, eased and curve, so an entry under one of
// those names would not be reached. The match is exact, including case.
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

/// Armature children in the order they depend on each other: slots name bones, skins and movements name slots
/// and bones. Files write them in this order; a file that does not is read once per stage.
enum Stage { kBones, kSlots, kRest, kOther };

// Skins and animations share a stage because neither looks up the other, so a file may mix them
// freely.
Stage stageOf(std::string_view element) {
    if (textIs(element, "bone")) {
        return kBones;
    }
    if (textIs(element, "slot")) {
        return kSlots;
    }
    return textIs(element, "skin") || textIs(element, "animation") ? kRest : kOther;
}

/// Moves what `scratch` gathered into `kept`, at its final size, and empties `scratch`.
template <typename T> void moveOut(std::vector<T>& scratch, std::vector<T>& kept) {
    // Empty scratch leaves `kept` alone. readChildren relies on this: it may move the slots out
    // midway and call again at its end, which must not wipe them.
    if (!scratch.empty()) {
        kept.assign(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
        // Clearing keeps the capacity, so the next armature can gather without allocating again.
        scratch.clear();
    }
}

/// A bone as read, before its parent is known to be placed.
struct RawBone {
    // The names stay views and are read again in placeBones, after the reader has moved on, so
    // their text must outlive the reading of the bones.
    std::string_view name;
    std::string_view parentName;
    int parent = -1; ///< index in the raw list; kRoot or kMissing
    Transform transform;
    bool inheritRotation = true;
    bool inheritScale = true;
    float length = 0.0f;
};

// Both marks are negative, so `parent >= 0` is the test for a real index into the raw list.
constexpr int kRoot = -1;
constexpr int kMissing = -2;

/// The keys of one track as read, so that the track takes its exact room in the skeleton's key store at once.
struct KeyScratch {
    int stride = 0;
    std::vector<float> frames;
    std::vector<Tween> tweens;
    std::vector<float> values;

    // Must run before the keys of a track are gathered; what the previous track left here is lost,
    // so it has to be moved out first.
    void reset(int keyStride) {
        stride = keyStride;
        frames.clear();
        tweens.clear();
        values.clear();
    }
    void moveTo(KeyTrack& track, KeyStore& store) const {
        // No stride is passed on, so the values must already lie as the chosen track takes them:
        // the callers gather 2 floats a key for bone tracks, 1 for display and kChannels for
        // colour.
        track.assign(store, frames.size(), frames.data(), tweens.data(), values.data());
    }
};

/// Look-up tables and scratch storage of the reader, kept per thread from file to file (and cleared for each
/// armature), so that reading a file allocates little more than its data.
struct Scratch {
    NameIndex armatureNames;
    // Gives the index in `raw`, in file order, while `bones` gives the final index in the
    // armature. The two differ as soon as a child is written before its parent.
    NameIndex rawBones;
    NameIndex bones;
    NameIndex slots;
    NameIndex movements;
    std::vector<RawBone> raw;
    // For each raw bone its final index in the armature, or -1 while it is not placed.
    std::vector<int> placed;
    // One flag per bone of the armature, reset for each movement, to refuse a second timeline for
    // the same bone.
    std::vector<char> seenBones;
    // One flag per slot, used in turn by skins and movements; each of them resets it before use.
    std::vector<char> seenSlots;
    KeyScratch keys;
    // An armature's slots and movements, a slot's displays and a movement's timelines gather here and are
    // moved out at their final size.
    std::vector<SlotData> slotData;
    std::vector<AnimationData> animationData;
    std::vector<DisplayData> displays;
    std::vector<BoneTimeline> boneTimelines;
    std::vector<SlotTimeline> slotTimelines;
    std::vector<std::unique_ptr<const Timeline>> boneEvents;
};

/// Reading state of one file: the reader, the log, the scale of every length and the scratch storage.
class Parser {
public:
    Parser(XmlPullReader& reader, ParseLog& log, float scale, Scratch& scratch)
        : reader_(reader), log_(log), scale_(scale), s_(scratch) {
        // Armature names must last for the whole file, so they are cleared here; the other tables
        // are cleared by readArmature for each armature.
        s_.armatureNames.clear();
    }
    /// A malformed file may stop the reader inside a movement: its timelines are not kept for the next file.
    ~Parser() {
        s_.slotData.clear();
        s_.animationData.clear();
        s_.boneTimelines.clear();
        s_.slotTimelines.clear();
        s_.boneEvents.clear();
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    /// Reads the <skeleton> element the reader has just entered, to its end. Null when nothing is usable or the
    /// document is malformed.
    std::shared_ptr<const SkeletonData> parse();

private:
    // An element entered by nextChild is finished either by walking its children to the end or by
    // this call.
    void skip() { reader_.skipElement(); }

    Transform readTransform(const XmlValues& values, bool scaled) const;
    bool readArmature(ArmatureData& armature, const Place& place);
    /// One pass over the armature's children: with `only` == kOther all of them in file order, giving false when
    /// one comes before a kind it depends on (the pass then stops inside it); else the children of `only` alone.
    bool readChildren(ArmatureData& armature, const Place& place, Stage only);
    void readBone(const Place& place);
    /// Places the bones read, parents first; false (with a log line) when none is usable.
    bool placeBones(ArmatureData& armature, const Place& place);
    void readSlot(const Place& place);
    void readSkin(ArmatureData& armature, const Place& place);
    DisplayData readDisplay(const Place& place);
    void readAnimation(ArmatureData& armature, const Place& place);
    bool readMovement(const XmlValues& values, const ArmatureData& armature, AnimationData& animation);
    void readBoneTimeline(int duration, const Place& place);
    void readSlotTimeline(int duration, const Place& place);
    bool readEvent(int duration, const Place& place, FrameEvent& event);
    Tween readTween(const XmlValues& values);
    /// Reads the `<key>` children of the element just entered into the key scratch; `read` fills each key's values.
    template <typename Read> void readKeys(int duration, const Place& place, int stride, Read read, bool stepped);

    XmlPullReader& reader_;
    ParseLog& log_;
    float scale_;
    Scratch& s_;
    KeyStore* keys_ = nullptr; ///< the store of the skeleton being read
    // Tells readArmature whether the walk over the children has already placed the bones.
    bool bonesPlaced_ = false;
    // Cleared when no bone could be placed; the armature's remaining children are then skipped
    // instead of read.
    bool usable_ = true;
};

std::shared_ptr<const SkeletonData> Parser::parse() {
    auto skeleton = std::make_shared<SkeletonData>();
    keys_ = &skeleton->keys;
    const Place rootPlace(nullptr, "<skeleton>");
    {
        const XmlValues values(reader_, log_, rootPlace);
        skeleton->name = values.text(Attr::name);
        skeleton->frameRate = values.number(Attr::frameRate, 24.0f);
        // Written as a negated range so that NaN is refused too. Both 0 and 1500 end up as 24.
        if (!(skeleton->frameRate > 0.0f && skeleton->frameRate <= kMaxFrameRate)) {
            log_.warn(rootPlace, "frameRate must be above 0 and at most 1000; using 24");
            skeleton->frameRate = 24.0f;
        }
    }
    while (reader_.nextChild()) {
        if (!textIs(reader_.name(), "armature")) {
            skip();
            continue;
        }
        Place place(nullptr, "armature", std::string_view());
        place.name = XmlValues(reader_, log_, place).text(Attr::name);
        // The name is taken before the armature is read, so a later armature of the same name is
        // left out even if this one proves unusable. An empty name is not inserted.
        if (place.name.empty() || !s_.armatureNames.insert(place.name, 0)) {
            log_.warn(place,
                      place.name.empty() ? "armature without a name; left out" : "repeated armature name; left out");
            skip();
            continue;
        }
        ArmatureData armature;
        armature.name = place.name;
        // An unusable armature is dropped and the walk goes on with the next one.
        if (readArmature(armature, place)) {
            skeleton->armatures.push_back(std::move(armature));
        }
    }
    // Checked after the walk because nextChild ends the loop both at the end and on a failure.
    // Armatures read before the failure are given up with the rest.
    if (reader_.failed()) {
        return nullptr;
    }
    if (skeleton->armatures.empty()) {
        log_.warn(rootPlace, "no usable armature; nothing loaded");
        return nullptr;
    }
    return skeleton;
}

Transform Parser::readTransform(const XmlValues& values, bool scaled) const {
    Transform t;
    // Just the offsets are lengths. With a scale of 0.5, x="40" becomes 20, while rotation, skew
    // and the scale factors stay as written.
    const float lengthScale = scaled ? scale_ : 1.0f;
    t.x = values.number(Attr::x, 0.0f) * lengthScale;
    t.y = values.number(Attr::y, 0.0f) * lengthScale;
    t.rotation = values.number(Attr::rotation, 0.0f);
    t.skew = values.number(Attr::skew, 0.0f);
    t.scaleX = values.number(Attr::scaleX, 1.0f);
    t.scaleY = values.number(Attr::scaleY, 1.0f);
    return t;
}

// Tries one pass in file order first and falls back to one pass per stage when that pass meets a
// child too late. Returns false when the armature must be left out.
bool Parser::readArmature(ArmatureData& armature, const Place& place) {
    const auto reset = [this] {
        s_.raw.clear();
        s_.rawBones.clear();
        s_.bones.clear();
        s_.slots.clear();
        s_.movements.clear();
        s_.slotData.clear();
        s_.animationData.clear();
        bonesPlaced_ = false;
        usable_ = true;
    };
    reset();
    // Taken before the first child, as every pass of the fallback starts again from here.
    const XmlPullReader::Mark start = reader_.mark();
    const size_t logged = log_.size();
    if (readChildren(armature, place, kOther)) {
        // An armature with nothing but bones, or with no known child at all, gives readChildren no
        // change of stage, so its bones are placed here.
        return bonesPlaced_ ? usable_ : placeBones(armature, place);
    }
    // readChildren gives false both for a malformed file and for a wrong order; a malformed file
    // cannot be helped by reading again.
    if (reader_.failed()) {
        return false;
    }
    // A child came before one it needs: forget this pass and its log lines, and read one stage at a time.
    log_.truncate(logged);
    // A fresh value carrying just the name drops the bones, slots and skins that the abandoned
    // pass may have added.
    ArmatureData again;
    again.name = std::move(armature.name);
    armature = std::move(again);
    reset();
    // For a file with a slot before its bone, the first pass finds the bone unknown and then stops
    // at the bone. Here the first round places the bone, so the second can resolve the slot.
    for (const Stage stage : {kBones, kSlots, kRest}) {
        reader_.rewind(start);
        readChildren(armature, place, stage);
        // Bones are placed as soon as their own pass ends, since the next one looks them up. That
        // pass has walked to the armature's end, so returning here leaves the reader ready for the
        // next armature.
        if (reader_.failed() || (stage == kBones && !placeBones(armature, place))) {
            return false;
        }
    }
    return true;
}

bool Parser::readChildren(ArmatureData& armature, const Place& place, Stage only) {
    Stage stage = kBones;
    while (reader_.nextChild()) {
        const Stage kind = stageOf(reader_.name());
        // Unknown elements are skipped in any pass and do not count as a change of order.
        if (kind == kOther || (only != kOther && kind != only)) {
            skip();
            continue;
        }
        if (only == kOther) {
            // Stages are numbered by dependence: a slot (1) after a skin (2) is too late, as the
            // skin has already looked its slots up.
            if (kind < stage) {
                return false;
            }
            // The first child that is not a bone closes the list of bones. They are placed now so
            // that this child can find them by name.
            if (stage == kBones && kind != kBones) {
                placeBones(armature, place);
            }
            if (stage <= kSlots && kind > kSlots) {
                moveOut(s_.slotData, armature.slots); // skins and movements look slots up
            }
            stage = kind;
        }
        // The children are still walked when the armature is unusable, so that the reader reaches
        // its end and the next armature can be read.
        if (!usable_) {
            skip();
        } else if (kind == kBones) {
            readBone(place);
        } else if (kind == kSlots) {
            readSlot(place);
        } else if (textIs(reader_.name(), "skin")) {
            readSkin(armature, place);
        } else {
            readAnimation(armature, place);
        }
    }
    // The loop also ends on a failure, and then nothing gathered is worth moving out.
    if (reader_.failed()) {
        return false;
    }
    // A pass by stage moves out what its own stage gathered.
    moveOut(s_.slotData, armature.slots);
    moveOut(s_.animationData, armature.animations);
    return true;
}

void Parser::readBone(const Place& place) {
    Place bonePlace(&place, "bone", std::string_view());
    const XmlValues values(reader_, log_, bonePlace);
    bonePlace.name = values.text(Attr::name);
    // A bone's children are of no interest, so the reader leaves it before the checks and the
    // early return needs no skip of its own.
    skip();
    // The first bone of a name wins; a later one does not change it.
    if (bonePlace.name.empty() || s_.rawBones.find(bonePlace.name) >= 0) {
        log_.warn(bonePlace, bonePlace.name.empty() ? "bone without a name; left out" : "repeated bone; left out");
        return;
    }
    RawBone bone;
    bone.name = bonePlace.name;
    bone.parentName = values.text(Attr::parent);
    bone.transform = readTransform(values, true);
    bone.inheritRotation = values.flag(Attr::inheritRotation, true);
    bone.inheritScale = values.flag(Attr::inheritScale, true);
    bone.length = values.number(Attr::length, 0.0f) * scale_;
    // Inserted before the push, while the size of the list is still the index this bone is about
    // to get.
    s_.rawBones.insert(bone.name, static_cast<int>(s_.raw.size()));
    s_.raw.push_back(bone);
}

bool Parser::placeBones(ArmatureData& armature, const Place& place) {
    // Set even when no bone turns out usable, so that readArmature does not place them a second
    // time.
    bonesPlaced_ = true;
    for (RawBone& bone : s_.raw) {
        const int parent = bone.parentName.empty() ? kRoot : s_.rawBones.find(bone.parentName);
        // Resolved once all bones are read, so a bone may name a parent written after it. A name
        // that is not found becomes kMissing, as a bare -1 would make the bone a root.
        bone.parent = bone.parentName.empty() ? kRoot : parent >= 0 ? parent : kMissing;
    }
    // Parents first, whatever the order of the file: keep adding bones whose parent is placed until none moves.
    s_.placed.assign(s_.raw.size(), -1);
    armature.bones.reserve(s_.raw.size());
    // For hand (parent arm), arm (parent body) and body, in that file order, round one places body
    // at 0, round two arm at 1, round three hand at 2. Round four changes nothing and ends the
    // loop.
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = 0; i < s_.raw.size(); ++i) {
            const int parent = s_.raw[i].parent;
            // Bones below a missing parent or inside a cycle fail this test in every round, so
            // they stay unplaced and the loop still ends.
            if (s_.placed[i] >= 0 || parent == kMissing ||
                (parent >= 0 && s_.placed[static_cast<size_t>(parent)] < 0)) {
                continue;
            }
            const int index = static_cast<int>(armature.bones.size());
            BoneData& bone = armature.bones.emplace_back();
            bone.name = s_.raw[i].name;
            // Turns the parent's raw index into its final one, which is below the bone's own
            // because the parent was added earlier. Code going through the bones in order thus
            // meets parents first.
            bone.parent = parent >= 0 ? s_.placed[static_cast<size_t>(parent)] : -1;
            bone.transform = s_.raw[i].transform;
            bone.inheritRotation = s_.raw[i].inheritRotation;
            bone.inheritScale = s_.raw[i].inheritScale;
            bone.length = s_.raw[i].length;
            s_.placed[i] = index;
            s_.bones.insert(s_.raw[i].name, index);
            progress = true;
        }
    }
    for (size_t i = 0; i < s_.raw.size(); ++i) {
        if (s_.placed[i] >= 0) {
            continue;
        }
        // Walk up to tell a missing ancestor from a cycle.
        std::string_view missing;
        size_t at = i;
        // The count bounds the walk, which would not end in a cycle. With a and b as each other's
        // parent it stops after three steps without a name, and the empty name means a cycle.
        for (size_t steps = 0; steps <= s_.raw.size(); ++steps) {
            // A chain ending at a root would have been placed, so a negative parent met here is
            // kMissing and its parentName is the name that was not found.
            if (s_.raw[at].parent < 0) {
                missing = s_.raw[at].parentName;
                break;
            }
            at = static_cast<size_t>(s_.raw[at].parent);
        }
        // A view has no terminating zero, so its length goes to printf as the precision. At most
        // 120 characters leave room for the wording in the 256-byte buffer.
        const int shown = static_cast<int>(std::min<size_t>(missing.size(), 120));
        char what[256];
        if (missing.empty()) {
            std::snprintf(what, sizeof what, "its parents form a cycle; left out");
        } else if (missing == s_.raw[i].parentName) {
            std::snprintf(what, sizeof what, "parent '%.*s' is missing; left out", shown, missing.data());
        } else {
            std::snprintf(what, sizeof what, "ancestor '%.*s' is missing; left out", shown, missing.data());
        }
        log_.warn(Place(&place, "bone", s_.raw[i].name), what);
    }
    if (armature.bones.empty()) {
        log_.warn(place, "no usable bone; armature left out");
        usable_ = false;
    }
    return usable_;
}

void Parser::readSlot(const Place& place) {
    Place slotPlace(&place, "slot", std::string_view());
    const XmlValues values(reader_, log_, slotPlace);
    slotPlace.name = values.text(Attr::name);
    if (slotPlace.name.empty() || s_.slots.find(slotPlace.name) >= 0) {
        log_.warn(slotPlace, slotPlace.name.empty() ? "slot without a name; left out" : "repeated slot; left out");
        skip();
        return;
    }
    SlotData slot;
    slot.name = slotPlace.name;
    // Finds placed bones alone, so a slot on a bone that was left out is left out as well.
    slot.bone = s_.bones.find(values.text(Attr::bone));
    if (slot.bone < 0) {
        log_.warn(slotPlace, "its bone is unknown; left out");
        skip();
        return;
    }
    // An index of -5 becomes -1, and one above the limit becomes the limit.
    slot.displayIndex = std::clamp(values.integer(Attr::displayIndex, 0), -1, kMaxDisplayIndex);
    // Without a z a slot takes its position among the slots kept so far: the third one kept gets
    // 2, whatever was left out before it.
    slot.zOrder = values.integer(Attr::z, static_cast<int>(s_.slotData.size()));
    // Without this attribute the slot keeps its default mode and nothing is logged; an unknown
    // word keeps that mode too, with a warning.
    const std::string_view blend = values.text(Attr::blend);
    if (textIs(blend, "add")) {
        slot.blendMode = BlendMode::Add;
    } else if (textIs(blend, "multiply")) {
        slot.blendMode = BlendMode::Multiply;
    } else if (textIs(blend, "screen")) {
        slot.blendMode = BlendMode::Screen;
    } else if (!blend.empty() && !textIs(blend, "normal")) {
        log_.warn(slotPlace, "unknown blend mode; using normal");
    }
    bool colored = false;
    while (reader_.nextChild()) {
        // The first color counts; later ones fall through to the skip.
        if (!colored && textIs(reader_.name(), "color")) {
            colored = true;
            const Place colorPlace(&slotPlace, "<color>");
            const XmlValues c(reader_, log_, colorPlace);
            // The order must follow the fields of ColorTransform, four multipliers and then four
            // offsets, each starting with alpha. Attributes left out give 1 for multipliers and 0
            // for offsets.
            slot.color = {c.number(Attr::alpha, 1),       c.number(Attr::red, 1),         c.number(Attr::green, 1),
                          c.number(Attr::blue, 1),        c.number(Attr::alphaOffset, 0), c.number(Attr::redOffset, 0),
                          c.number(Attr::greenOffset, 0), c.number(Attr::blueOffset, 0)};
        }
        skip();
    }
    // The index is the position in the scratch list, and it stays right when the whole list later
    // moves to the armature.
    s_.slots.insert(slotPlace.name, static_cast<int>(s_.slotData.size()));
    s_.slotData.push_back(std::move(slot));
}

// Reads attributes and leaves closing the element to the caller. A display that cannot be used
// still gives an entry, because entries are addressed by index and dropping one would shift those
// after it.
DisplayData Parser::readDisplay(const Place& place) {
    DisplayData display;
    const XmlValues values(reader_, log_, place);
    const std::string_view type = values.text(Attr::type);
    display.name = values.text(Attr::name);
    if (type.empty() || textIs(type, "image")) {
        display.kind = DisplayKind::Image;
    } else if (textIs(type, "armature")) {
        display.kind = DisplayKind::Armature;
    } else if (textIs(type, "node")) {
        display.kind = DisplayKind::Node;
    } else {
        log_.warn(place, "unknown display type; kept as an empty entry");
        display.kind = DisplayKind::Node;
        display.name.clear();
        return display;
    }
    if (display.kind != DisplayKind::Node && display.name.empty()) {
        log_.warn(place, "display without a name; kept as an empty entry");
        display.kind = DisplayKind::Node;
    }
    display.pivot =
        engine::Vec2(values.number(Attr::pivotX, 0.0f) * scale_, values.number(Attr::pivotY, 0.0f) * scale_);
    display.transform = readTransform(values, true);
    // Derived from the transform, whose offsets are already scaled, so it has to follow
    // readTransform.
    display.matrix = display.transform.toMatrix();
    return display;
}

void Parser::readSkin(ArmatureData& armature, const Place& place) {
    Place skinPlace(&place, "skin", std::string_view());
    skinPlace.name = XmlValues(reader_, log_, skinPlace).text(Attr::name);
    const auto sameName = [&](const SkinData& skin) { return skin.name == skinPlace.name; };
    // Skins without a name are accepted and not compared, so several may exist side by side.
    if (!skinPlace.name.empty() && std::any_of(armature.skins.begin(), armature.skins.end(), sameName)) {
        log_.warn(skinPlace, "repeated skin; left out");
        skip();
        return;
    }
    SkinData skin;
    skin.name = skinPlace.name;
    skin.slots.reserve(armature.slots.size()); // each slot once at most
    // Sized from the armature's own slots, which is why they must have been moved out of the
    // scratch before a skin is read.
    s_.seenSlots.assign(armature.slots.size(), 0);
    while (reader_.nextChild()) {
        if (!textIs(reader_.name(), "slot")) {
            skip();
            continue;
        }
        Place slotPlace(&skinPlace, "slot", std::string_view());
        slotPlace.name = XmlValues(reader_, log_, slotPlace).text(Attr::name);
        const int slot = s_.slots.find(slotPlace.name);
        // The sign is tested first, as an unknown slot has no flag to look at.
        if (slot < 0 || s_.seenSlots[static_cast<size_t>(slot)]) {
            log_.warn(slotPlace, slot < 0 ? "unknown slot; left out" : "repeated slot; left out");
            skip();
            continue;
        }
        s_.seenSlots[static_cast<size_t>(slot)] = 1;
        SkinData::SlotDisplays& entry = skin.slots.emplace_back();
        entry.slot = slot;
        int index = 0;
        s_.displays.clear();
        while (reader_.nextChild()) {
            if (textIs(reader_.name(), "display")) {
                // The running index names the display in the log and equals its place in the list,
                // since readDisplay gives an entry for every element.
                s_.displays.push_back(readDisplay(Place(&slotPlace, "display", index++)));
            }
            skip();
        }
        entry.displays.assign(std::make_move_iterator(s_.displays.begin()), std::make_move_iterator(s_.displays.end()));
    }
    armature.skins.push_back(std::move(skin));
}

Tween Parser::readTween(const XmlValues& values) {
    const std::string_view kind = values.text(Attr::tween);
    // A key without a tween attribute is linear, with no warning.
    if (kind.empty() || textIs(kind, "linear")) {
        return Tween::linear();
    }
    if (textIs(kind, "stepped") || textIs(kind, "none")) {
        return Tween::stepped();
    }
    if (textIs(kind, "eased")) {
        const float easing = values.number(Attr::easing, 0.0f);
        if (easing < -1.0f || easing > 1.0f) {
            log_.warn(values.place(), "easing must be within -1..1; clamped");
        }
        return Tween::eased(easing);
    }
    if (textIs(kind, "curve")) {
        float p[4];
        // Copied because sscanf needs a terminating zero, which a view does not promise.
        const std::string text(values.text(Attr::curve));
        // Four conversions are not enough, since %f also accepts "inf" and "nan". A text such as
        // "0.25 0.1 0.25" converts three and falls back to linear.
        if (std::sscanf(text.c_str(), "%f %f %f %f", &p[0], &p[1], &p[2], &p[3]) != 4 || !std::isfinite(p[0]) ||
            !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3])) {
            log_.warn(values.place(), "curve needs four numbers \"x1 y1 x2 y2\"; using linear");
            return Tween::linear();
        }
        // Room in the skeleton's store is asked for after the checks, so that a refused curve
        // takes none.
        return Tween::curve(p[0], p[1], p[2], p[3], keys_->floats(Tween::kCurveSamples + 1));
    }
    for (const NamedCurve& named : kNamedCurves) {
        // Most names differ in length or first letter, which costs no call to compare.
        if (kind.size() == named.name.size() && kind[0] == named.name[0] && kind == named.name) {
            return Tween::named(named.curve);
        }
    }
    log_.warn(values.place(), "unknown tween; using linear");
    return Tween::linear();
}

// Leaves the accepted keys in s_.keys, where one frame, one tween and `stride` values belong to
// each key, with frames strictly rising. The caller must move them out before the next call, and
// an empty result means the track has no usable key.
template <typename Read> void Parser::readKeys(int duration, const Place& place, int stride, Read read, bool stepped) {
    s_.keys.reset(stride);
    int index = 0;
    while (reader_.nextChild()) {
        if (!textIs(reader_.name(), "key")) {
            skip();
            continue;
        }
        // Counts the keys left out as well, so that the number in a log line matches the key's
        // position in the file.
        const Place keyPlace(&place, "key", index++);
        const XmlValues values(reader_, log_, keyPlace);
        skip();
        const int frame = values.integer(Attr::frame, -1);
        // A missing frame reads as -1 and fails here too. Both ends are allowed: a movement of 30
        // frames takes keys at 0 to 30.
        if (frame < 0 || frame > duration) {
            log_.warn(keyPlace, "frame missing or outside the movement; key left out");
            continue;
        }
        // Sized for colour, the widest track; narrower ones fill the front, and just `stride`
        // values are copied out.
        float v[ColorTransform::kChannels] = {};
        read(values, v);
        // Made in its slot (taken back when the key is out of order): a tween returned into a temporary and
        // copied in stalled on reading back what the call had just written.
        new (&s_.keys.tweens.emplace_back()) Tween(stepped ? Tween::stepped() : readTween(values));
        // Of keys at 0, 10, 10 and 5, the first two stay. The tween already added is taken back so
        // that the three lists keep matching.
        if (!s_.keys.frames.empty() && static_cast<float>(frame) <= s_.keys.frames.back()) {
            s_.keys.tweens.pop_back();
            log_.warn(keyPlace, "frame not after the previous key; key left out");
            continue;
        }
        s_.keys.frames.push_back(static_cast<float>(frame));
        for (int i = 0; i < stride; ++i) { // a few floats: a range insert costs more than the copy
            s_.keys.values.push_back(v[i]);
        }
    }
}

bool Parser::readEvent(int duration, const Place& place, FrameEvent& event) {
    const XmlValues values(reader_, log_, place);
    // Done before the checks, so that the reader has left the event whichever way the method
    // returns.
    skip();
    event.frame = values.integer(Attr::frame, -1);
    event.name = values.text(Attr::name);
    event.sound = values.text(Attr::sound);
    event.action = values.text(Attr::action);
    if (event.frame < 0 || event.frame > duration) {
        log_.warn(place, "frame missing or outside the movement; event left out");
        return false;
    }
    // A sound alone is enough for an event, but an action alone is not.
    if (event.name.empty() && event.sound.empty()) {
        log_.warn(place, "event with neither name nor sound; left out");
        return false;
    }
    return true;
}

void Parser::readAnimation(ArmatureData& armature, const Place& place) {
    Place animationPlace(&place, "animation", std::string_view());
    const XmlValues values(reader_, log_, animationPlace);
    animationPlace.name = values.text(Attr::name);
    if (animationPlace.name.empty() || s_.movements.find(animationPlace.name) >= 0) {
        log_.warn(animationPlace,
                  animationPlace.name.empty() ? "movement without a name; left out" : "repeated movement; left out");
        skip();
        return;
    }
    AnimationData animation;
    animation.name = animationPlace.name;
    // The name is registered after the movement is accepted, so a refused movement leaves its name
    // free for a later one in the file. The list's size before the push is its index.
    if (readMovement(values, armature, animation)) {
        s_.movements.insert(animationPlace.name, static_cast<int>(s_.animationData.size()));
        s_.animationData.push_back(std::move(animation));
    }
}

bool Parser::readMovement(const XmlValues& values, const ArmatureData& armature, AnimationData& animation) {
    const Place& place = values.place();
    animation.duration = values.integer(Attr::duration, -1);
    // A missing duration reads as -1 and is refused here, while 0 is a valid length.
    if (animation.duration < 0 || animation.duration > kMaxAnimationFrames) {
        log_.warn(place, "duration missing, negative or above 100000 frames; movement left out");
        skip();
        return false;
    }
    animation.playTimes = values.integer(Attr::playTimes, 1);
    // Zero is kept as written; negative counts alone are replaced.
    if (animation.playTimes < 0) {
        log_.warn(place, "negative playTimes; playing once");
        animation.playTimes = 1;
    }
    animation.fadeInTime = values.number(Attr::fadeInTime, 0.0f);
    if (animation.fadeInTime < 0.0f) {
        log_.warn(place, "negative fadeInTime; using 0");
        animation.fadeInTime = 0.0f;
    }
    animation.scale = values.number(Attr::scale, 1.0f);
    // The negated form also turns NaN into 1.
    if (!(animation.scale > 0.0f)) {
        log_.warn(place, "scale must be above 0; using 1");
        animation.scale = 1.0f;
    }
    const int duration = animation.duration;
    std::unique_ptr<EventTimeline> ownEvents;
    int eventIndex = 0;
    // Reset for each movement, so a bone or slot may have one timeline in every movement but not
    // two in the same one.
    s_.seenBones.assign(armature.bones.size(), 0);
    s_.seenSlots.assign(armature.slots.size(), 0);
    s_.boneTimelines.clear();
    s_.slotTimelines.clear();
    s_.boneEvents.clear();
    while (reader_.nextChild()) {
        const std::string_view element = reader_.name();
        if (textIs(element, "bone")) {
            readBoneTimeline(duration, place);
        } else if (textIs(element, "slot")) {
            readSlotTimeline(duration, place);
        } else if (textIs(element, "event")) {
            FrameEvent event;
            if (readEvent(duration, Place(&place, "event", eventIndex++), event)) {
                // Made for the first accepted event, so that a movement without events gets no
                // empty timeline.
                if (!ownEvents) {
                    ownEvents = std::make_unique<EventTimeline>();
                }
                ownEvents->addEvent(std::move(event));
            }
        } else {
            skip();
        }
    }
    const auto moveInto = [](auto& scratch, auto& timelines) {
        // Assigning a known range sizes the target exactly. The emptied objects stay in the
        // scratch until the next movement or the parser's end clears them.
        timelines.assign(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
    };
    moveInto(s_.boneTimelines, animation.boneTimelines);
    moveInto(s_.slotTimelines, animation.slotTimelines);
    // The movement's own events, then each bone's, as the file lists them.
    animation.eventTimelines.reserve((ownEvents ? 1 : 0) + s_.boneEvents.size());
    if (ownEvents) {
        animation.eventTimelines.push_back(std::move(ownEvents));
    }
    std::move(s_.boneEvents.begin(), s_.boneEvents.end(), std::back_inserter(animation.eventTimelines));
    return true;
}

void Parser::readBoneTimeline(int duration, const Place& place) {
    Place bonePlace(&place, "bone", std::string_view());
    bonePlace.name = XmlValues(reader_, log_, bonePlace).text(Attr::name);
    const int bone = s_.bones.find(bonePlace.name);
    // The flags are looked at for known bones alone; a second element for the same bone does not
    // add to the first.
    if (bone < 0 || s_.seenBones[static_cast<size_t>(bone)]) {
        log_.warn(bonePlace, bone < 0 ? "unknown bone; timeline left out" : "repeated bone; timeline left out");
        skip();
        return;
    }
    s_.seenBones[static_cast<size_t>(bone)] = 1;
    BoneTimeline* timeline = nullptr;      // made for the first key
    std::unique_ptr<EventTimeline> events; // most bones have none
    const float lengthScale = scale_;
    const auto translate = [lengthScale](const XmlValues& v, float* out) {
        out[0] = v.number(Attr::x, 0.0f) * lengthScale;
        out[1] = v.number(Attr::y, 0.0f) * lengthScale;
    };
    const auto rotate = [](const XmlValues& v, float* out) {
        out[0] = v.number(Attr::rotation, 0.0f);
        out[1] = v.number(Attr::skew, 0.0f);
    };
    // The scale track uses the same attributes as translate, but they are factors: they default to
    // 1 and are not multiplied by the file's scale.
    const auto scale = [](const XmlValues& v, float* out) {
        out[0] = v.number(Attr::x, 1.0f);
        out[1] = v.number(Attr::y, 1.0f);
    };
    // Only the first track of each kind counts.
    bool translated = false;
    bool rotated = false;
    bool scaled = false;
    int eventIndex = 0;
    while (reader_.nextChild()) {
        const std::string_view element = reader_.name();
        // Each branch picks the accessor of its track, so that storing the keys is written once
        // below. Branches that read no keys continue before that point.
        KeyTrack& (BoneTimeline::*track)() = nullptr;
        // A second translate fails this test, matches no other branch and is skipped; rotate and
        // scale work the same way.
        if (textIs(element, "translate") && !translated) {
            translated = true;
            readKeys(duration, Place(&bonePlace, "<translate>"), 2, translate, false);
            track = &BoneTimeline::translate;
        } else if (textIs(element, "rotate") && !rotated) {
            rotated = true;
            readKeys(duration, Place(&bonePlace, "<rotate>"), 2, rotate, false);
            track = &BoneTimeline::rotate;
        } else if (textIs(element, "scale") && !scaled) {
            scaled = true;
            readKeys(duration, Place(&bonePlace, "<scale>"), 2, scale, false);
            track = &BoneTimeline::scale;
        } else if (textIs(element, "event")) {
            FrameEvent event;
            if (readEvent(duration, Place(&bonePlace, "event", eventIndex++), event)) {
                if (!events) {
                    events = std::make_unique<EventTimeline>(std::string(bonePlace.name));
                }
                events->addEvent(std::move(event));
            }
            continue;
        } else {
            skip();
            continue;
        }
        // A track whose keys were all left out is not stored, and a bone with no usable key in any
        // track gets no timeline.
        if (!s_.keys.frames.empty()) {
            if (!timeline) {
                // The pointer into the vector stays valid for the rest of the method, because
                // nothing else is added to the vector before it returns.
                timeline = &s_.boneTimelines.emplace_back(bone, std::string(bonePlace.name));
            }
            s_.keys.moveTo(((*timeline).*track)(), *keys_);
        }
    }
    // Kept apart from the tracks, so a bone with events but no keys still has its events in the
    // movement.
    if (events) {
        s_.boneEvents.push_back(std::move(events));
    }
}

void Parser::readSlotTimeline(int duration, const Place& place) {
    Place slotPlace(&place, "slot", std::string_view());
    slotPlace.name = XmlValues(reader_, log_, slotPlace).text(Attr::name);
    const int slot = s_.slots.find(slotPlace.name);
    if (slot < 0 || s_.seenSlots[static_cast<size_t>(slot)]) {
        log_.warn(slotPlace, slot < 0 ? "unknown slot; timeline left out" : "repeated slot; timeline left out");
        skip();
        return;
    }
    s_.seenSlots[static_cast<size_t>(slot)] = 1;
    SlotTimeline* timeline = nullptr;
    const auto display = [](const XmlValues& v, float* out) {
        // Any index past the list shows nothing; the bound keeps the float exact.
        out[0] = static_cast<float>(std::clamp(v.integer(Attr::index, 0), -1, kMaxDisplayIndex));
    };
    const auto color = [](const XmlValues& v, float* out) {
        const ColorTransform c{v.number(Attr::alpha, 1),       v.number(Attr::red, 1),
                               v.number(Attr::green, 1),       v.number(Attr::blue, 1),
                               v.number(Attr::alphaOffset, 0), v.number(Attr::redOffset, 0),
                               v.number(Attr::greenOffset, 0), v.number(Attr::blueOffset, 0)};
        // Writes all the channels, for which readKeys provides the room in its buffer.
        c.toArray(out);
    };
    bool displayed = false;
    bool colored = false;
    while (reader_.nextChild()) {
        const std::string_view element = reader_.name();
        KeyTrack& (SlotTimeline::*track)() = nullptr;
        if (textIs(element, "display") && !displayed) {
            displayed = true;
            // The last argument makes every key stepped and ignores its tween attribute: a value
            // between two display indices would mean nothing.
            readKeys(duration, Place(&slotPlace, "<display>"), 1, display, true);
            track = &SlotTimeline::display;
        } else if (textIs(element, "color") && !colored) {
            colored = true;
            readKeys(duration, Place(&slotPlace, "<color>"), ColorTransform::kChannels, color, false);
            track = &SlotTimeline::color;
        } else {
            skip();
            continue;
        }
        // As for bones, the timeline is made for the first track with a usable key, and the keys
        // move out before another readKeys clears them.
        if (!s_.keys.frames.empty()) {
            if (!timeline) {
                timeline = &s_.slotTimelines.emplace_back(slot, std::string(slotPlace.name));
            }
            s_.keys.moveTo(((*timeline).*track)(), *keys_);
        }
    }
}

} // namespace

std::shared_ptr<const SkeletonData> parseSkeletonData(const char* data, size_t size, const std::string& fileName,
                                                      float scale) {
    // Zero, negative, infinite and NaN scales are all replaced by 1, and the file is still read.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        engine::logWarning("[skeleton] %s: scale %g must be above 0; using 1", fileName.c_str(),
                           static_cast<double>(scale));
        scale = 1.0f;
    }
    XmlPullReader reader(data, size);
    ParseLog log(fileName);
    return readDocument<std::shared_ptr<const SkeletonData>>(reader, log, "skeleton", "a skeleton", [&] {
        // Not re-entered: no log line is written while it is in use (they wait in `log`).
        thread_local Scratch scratch;
        // The parser is a temporary: it is gone when this statement ends, and its destructor
        // empties the scratch lists of slots, movements and timelines, while the result owns its
        // data.
        return Parser(reader, log, scale, scratch).parse();
    });
}

} // namespace skeleton
