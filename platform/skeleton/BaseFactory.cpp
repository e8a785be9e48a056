/*
 * Keeps skeleton data and texture atlases in two name-ordered maps and builds armatures from them.
 * Adding and loading both end in one insert helper, and the loaders look for an entry already held
 * before they read a file. A build picks the skeleton, sets up an armature, then fills its slots
 * from the skin's display lists, calling itself for displays that are armatures. Virtual hooks
 * create the objects, and a depth counter shared by the nested builds ends the recursion.
 */
#include "skeleton/BaseFactory.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Node.h"
#include "skeleton/NameIndex.h"
#include "skeleton/SkeletonParser.h"
#include "skeleton/TextureAtlasParser.h"

namespace skeleton {

namespace {

/// Deeper than any sensible nesting of armatures inside slots; reached only by data that shows itself.
constexpr int kMaxBuildDepth = 8;

template <typename Map, typename Value>
bool addNamed(Map& map, Value value, const std::string& name, const char* kind) {
    if (!value || name.empty()) {
        engine::logWarning("[skeleton] %s '%s' refused: %s", kind, name.c_str(), value ? "no name" : "no data");
        return false;
    }
    // `emplace` leaves an existing entry as it is, so the first data under a name stays until it
    // is removed.
    if (!map.emplace(name, std::move(value)).second) {
        engine::logWarning("[skeleton] %s '%s' is already loaded; the new one is refused", kind, name.c_str());
        return false;
    }
    return true;
}

template <typename Map> typename Map::mapped_type findNamed(const Map& map, const std::string& name) {
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

/// A skin's display lists for slots asked in increasing order: skins list their slots in that order, so each is
/// found where the last one ended, without a search (any other order is searched).
class SkinCursor {
public:
    explicit SkinCursor(const SkinData* skin) : skin_(skin) {}
    // The position only moves forward. With a skin listing slots 1 and 3, asking for 1 and then 3
    // hits directly, while 0 and 2 fall through to `getDisplays`. A null skin gives null for every
    // slot.
    const std::vector<DisplayData>* of(size_t slot) {
        if (!skin_) {
            return nullptr;
        }
        const auto index = static_cast<int>(slot);
        const auto& slots = skin_->slots;
        while (next_ < slots.size() && slots[next_].slot < index) {
            ++next_;
        }
        if (next_ < slots.size() && slots[next_].slot == index) {
            return &slots[next_++].displays;
        }
        return skin_->getDisplays(index);
    }

private:
    const SkinData* skin_;
    size_t next_ = 0;
};

} // namespace

BaseFactory::BaseFactory() = default;
BaseFactory::~BaseFactory() = default;

bool BaseFactory::addSkeletonData(std::shared_ptr<const SkeletonData> data, const std::string& name) {
    // The key is a copy taken before `data` is moved from on the next line. Null data without a
    // name gives an empty key, which `addNamed` refuses.
    const std::string key = name.empty() && data ? data->name : name;
    return addNamed(skeletons_, std::move(data), key, "skeleton data");
}

std::shared_ptr<const SkeletonData> BaseFactory::getSkeletonData(const std::string& name) const {
    return findNamed(skeletons_, name);
}

bool BaseFactory::removeSkeletonData(const std::string& name) {
    return skeletons_.erase(name) > 0;
}

std::shared_ptr<const SkeletonData> BaseFactory::loadSkeletonData(const std::string& path, const std::string& name,
                                                                  float scale) {
    const std::string key = name.empty() ? path : name;
    // The key alone decides: a second load under the same name returns the first result, whatever
    // `path` or `scale` it asks for.
    if (auto loaded = getSkeletonData(key)) {
        return loaded;
    }
    const std::vector<uint8_t> bytes = engine::FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) {
        engine::logWarning("[skeleton] cannot read skeleton file %s", path.c_str());
        return nullptr;
    }
    auto data = parseSkeletonData(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, scale);
    // `data` is passed as a copy of the shared pointer, so it can still be returned after the map
    // has taken its share.
    return data && addSkeletonData(data, key) ? data : nullptr;
}

bool BaseFactory::addTextureAtlas(std::shared_ptr<const TextureAtlasData> atlas, const std::string& name) {
    const std::string key = name.empty() && atlas ? atlas->name : name;
    return addNamed(atlases_, std::move(atlas), key, "texture atlas");
}

std::shared_ptr<const TextureAtlasData> BaseFactory::getTextureAtlas(const std::string& name) const {
    return findNamed(atlases_, name);
}

bool BaseFactory::removeTextureAtlas(const std::string& name) {
    return atlases_.erase(name) > 0;
}

std::shared_ptr<const TextureAtlasData> BaseFactory::loadTextureAtlas(const std::string& path,
                                                                      const std::string& name) {
    const std::string key = name.empty() ? path : name;
    if (auto loaded = getTextureAtlas(key)) {
        return loaded;
    }
    const std::vector<uint8_t> bytes = engine::FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) {
        engine::logWarning("[skeleton] cannot read atlas file %s", path.c_str());
        return nullptr;
    }
    auto atlas = parseTextureAtlas(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path);
    return atlas && addTextureAtlas(atlas, key) ? atlas : nullptr;
}

const TextureRegion* BaseFactory::findTextureRegion(const std::string& imageName, const std::string& atlasName,
                                                    std::shared_ptr<const TextureAtlasData>* atlas) const {
    const RegionMatch match = matchTextureRegion(imageName, atlasName);
    // Without a match the caller's `atlas` keeps its old value; test the returned region, not the
    // atlas.
    if (match.region && atlas) {
        *atlas = *match.atlas;
    }
    return match.region;
}

BaseFactory::RegionMatch BaseFactory::matchTextureRegion(const std::string& imageName,
                                                         const std::string& atlasName) const {
    const size_t hash = NameIndex::hash(imageName); // once for every atlas searched
    // A given name only filters the walk. If atlases "a" and "b" both have "eye", an empty
    // `atlasName` finds the one in "a", and "b" skips straight to its own.
    for (const auto& entry : atlases_) {
        if (!atlasName.empty() && entry.first != atlasName) {
            continue;
        }
        if (const TextureRegion* region = entry.second->getRegion(imageName, hash)) {
            // These point at the map's own key and value, so they end when that entry is erased.
            return {region, &entry.first, &entry.second};
        }
    }
    return {};
}

void BaseFactory::clear() {
    skeletons_.clear();
    atlases_.clear();
}

Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& skeletonName,
                                     const std::string& skinName, const std::string& animationArmature,
                                     const std::string& atlasName) {
    for (const auto& [name, skeleton] : skeletons_) {
        if (!skeletonName.empty() && name != skeletonName) {
            continue;
        }
        // Data without this armature is passed over, so with an empty `skeletonName` the search
        // goes on to the next entry.
        if (const ArmatureData* data = skeleton->getArmature(armatureName)) {
            Armature* armature = build(skeleton, name, *data, skinName, animationArmature, atlasName);
            // Called here and not in `build`, which runs again for each child armature; the hook
            // must come once, after the outermost build.
            buildFinished();
            return armature;
        }
    }
    engine::logWarning("[skeleton] no armature '%s' in %s", armatureName.c_str(),
                       skeletonName.empty() ? "the loaded skeleton data" : skeletonName.c_str());
    return nullptr;
}

Armature* BaseFactory::build(const std::shared_ptr<const SkeletonData>& skeleton, const std::string& skeletonName,
                             const ArmatureData& data, const std::string& skinName,
                             const std::string& animationArmature, const std::string& atlasName) {
    const ArmatureData* animations = &data;
    if (!animationArmature.empty()) {
        animations = skeleton->getArmature(animationArmature);
        if (!animations) {
            engine::logWarning("[skeleton] %s: no armature '%s' to take movements from; using '%s' own",
                               skeletonName.c_str(), animationArmature.c_str(), data.name.c_str());
            animations = &data;
        }
    }
    const SkinData* skin = data.getSkin(skinName);
    if (!skin && !skinName.empty()) {
        engine::logWarning("[skeleton] %s: armature '%s' has no skin '%s'; using the default one", skeletonName.c_str(),
                           data.name.c_str(), skinName.c_str());
        // An unknown skin falls back to the lookup for an empty name, which may also give null;
        // the cursor accepts that.
        skin = data.getSkin(std::string());
    }
    SkinCursor skinDisplays(skin);
    // A second cursor, because each keeps its own position: this one is asked only for slots the
    // chosen skin does not list, and skips ahead over the others.
    SkinCursor defaultDisplays(data.getSkin(std::string()));
    Armature* armature = generateArmature();
    // Must come before the slot loop, which takes each slot's bone from `getBones()`.
    armature->setup(skeleton, &data, animations);
    ++buildDepth_;
    std::vector<std::unique_ptr<Slot>> slots;
    slots.reserve(data.slots.size());
    for (size_t i = 0; i < data.slots.size(); ++i) {
        const SlotData& slotData = data.slots[i];
        std::unique_ptr<Slot> slot = generateSlot();
        slot->init(&slotData, armature->getBones()[static_cast<size_t>(slotData.bone)].get(), slotData.name,
                   slotData.zOrder);
        // A skin lists only what it changes; other slots keep the default skin's displays.
        const std::vector<DisplayData>* displays = skinDisplays.of(i);
        // Only null, meaning not listed, falls back. A slot the skin lists with no displays gives
        // an empty list and stays empty.
        if (!displays) {
            displays = defaultDisplays.of(i);
        }
        // A named object keeps both sides of the conditional below lvalues, so the loop walks the
        // skin's own vector. With a temporary here the vector would be copied, and the `&display`
        // stored in the entry would dangle.
        static const std::vector<DisplayData> kNone;
        slot->reserveDisplays(displays ? displays->size() : 0);
        for (const DisplayData& display : displays ? *displays : kNone) {
            Slot::Display entry;
            entry.data = &display;
            if (display.kind == DisplayKind::Image) {
                entry.node = generateDisplay(display, skeletonName, atlasName);
            } else if (display.kind == DisplayKind::Armature) {
                const ArmatureData* child = skeleton->getArmature(display.name);
                // The outermost build runs at depth 1, so an armature that shows itself in one
                // slot is built 8 times in a chain, and the display in the eighth stays empty.
                if (!child || buildDepth_ >= kMaxBuildDepth) {
                    engine::logWarning("[skeleton] %s: slot '%s' shows armature '%s', which %s; left empty",
                                       skeletonName.c_str(), slotData.name.c_str(), display.name.c_str(),
                                       child ? "nests too deep (does it show itself?)" : "is not in the data");
                } else {
                    // The child gets its default skin and its own movements; the skin and
                    // animation names asked for apply to the outermost armature, while the atlas
                    // name is passed down.
                    entry.armature = build(skeleton, skeletonName, *child, std::string(), std::string(), atlasName);
                }
            }
            // Added even when it has neither node nor armature, so that a display's position in
            // the slot matches its position in the skin's list.
            slot->addDisplay(std::move(entry));
        }
        slots.push_back(std::move(slot));
    }
    armature->addSlots(std::move(slots));
    // Undoes the increment above, so that sibling children and later builds count from the right
    // depth. A return added between the two must restore it as well.
    --buildDepth_;
    return armature;
}

Armature* BaseFactory::generateArmature() {
    return Armature::create();
}

std::unique_ptr<Slot> BaseFactory::generateSlot() {
    return std::make_unique<Slot>();
}

// With this default, image displays keep their data but have no node.
engine::Node* BaseFactory::generateDisplay(const DisplayData&, const std::string&, const std::string&) {
    return nullptr;
}

void BaseFactory::buildFinished() {}

} // namespace skeleton
