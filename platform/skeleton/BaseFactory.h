#pragma once

#include "skeleton/Armature.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/TextureAtlasData.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
class Node;
}

namespace skeleton {

/// Keeps loaded skeleton data and texture atlases by name and builds armatures from them. Subclasses decide what
/// an armature, a slot and an image display are (the engine-side factory makes sprites; a test factory can make
/// plain nodes). Removing data never breaks armatures built from it (they share it).
/// Engine thread only; the parsers it uses are pure and may run on any thread before `add...`.
class BaseFactory {
public:
    BaseFactory();
    virtual ~BaseFactory();
    BaseFactory(const BaseFactory&) = delete;
    BaseFactory& operator=(const BaseFactory&) = delete;

    // --- skeleton data --------------------------------------------------------------------------------------------
    /// Adds `data` under `name` (its own name when empty). A null data, an empty name or a name already in use is
    /// refused with a log line (false).
    bool addSkeletonData(std::shared_ptr<const SkeletonData> data, const std::string& name = std::string());
    /// Null when absent.
    std::shared_ptr<const SkeletonData> getSkeletonData(const std::string& name) const;
    /// False when absent.
    bool removeSkeletonData(const std::string& name);
    const std::map<std::string, std::shared_ptr<const SkeletonData>>& getAllSkeletonData() const { return skeletons_; }
    /// Reads and parses `path` (through engine::FileUtils) and adds it under `name` (the path when empty).
    /// Already loaded under that name: the loaded data. Null with a log line when unreadable or unparsable.
    std::shared_ptr<const SkeletonData> loadSkeletonData(const std::string& path,
                                                         const std::string& name = std::string(), float scale = 1.0f);

    // --- atlases --------------------------------------------------------------------------------------------------
    bool addTextureAtlas(std::shared_ptr<const TextureAtlasData> atlas, const std::string& name = std::string());
    std::shared_ptr<const TextureAtlasData> getTextureAtlas(const std::string& name) const;
    bool removeTextureAtlas(const std::string& name);
    const std::map<std::string, std::shared_ptr<const TextureAtlasData>>& getAllTextureAtlases() const {
        return atlases_;
    }
    std::shared_ptr<const TextureAtlasData> loadTextureAtlas(const std::string& path,
                                                             const std::string& name = std::string());
    /// The region named `imageName` in atlas `atlasName`, or in any atlas (in name order) when that is empty.
    /// Null when none has it; `atlas` (when given) receives the atlas that has it.
    const TextureRegion* findTextureRegion(const std::string& imageName, const std::string& atlasName = std::string(),
                                           std::shared_ptr<const TextureAtlasData>* atlas = nullptr) const;
    /// Where `findTextureRegion` finds a region: the region and the entry of the atlas that has it (its name and
    /// data, valid until atlases are added or removed); all null when none has it.
    struct RegionMatch {
        const TextureRegion* region = nullptr;
        const std::string* atlasName = nullptr;
        const std::shared_ptr<const TextureAtlasData>* atlas = nullptr;
    };
    RegionMatch matchTextureRegion(const std::string& imageName, const std::string& atlasName = std::string()) const;

    /// Drops every skeleton data and atlas.
    void clear();

    // --- building -------------------------------------------------------------------------------------------------
    /// Builds armature `armatureName` from skeleton data `skeletonName` (or the first data, in name order, that
    /// has it), with skin `skinName` (the "default" or unnamed skin, else the first, when empty; slots the skin does
    /// not list take the default skin's displays) and the movements of armature `animationArmature` of the same data
    /// (its own when empty). Child-armature displays are built from the same data. Autoreleased; null with a log line
    /// when the data or armature is missing.
    Armature* buildArmature(const std::string& armatureName, const std::string& skeletonName = std::string(),
                            const std::string& skinName = std::string(),
                            const std::string& animationArmature = std::string(),
                            const std::string& atlasName = std::string());

protected:
    /// An empty armature (autoreleased) for `buildArmature` to set up.
    virtual Armature* generateArmature();
    /// An empty slot for `buildArmature` to set up.
    virtual std::unique_ptr<Slot> generateSlot();
    /// The engine node showing image `display` (autoreleased), or null for an empty entry (the default).
    virtual engine::Node* generateDisplay(const DisplayData& display, const std::string& skeletonName,
                                          const std::string& atlasName);
    /// Called once `buildArmature` is done with every display (child armatures included), so that what a
    /// subclass kept for the build is dropped. Does nothing by default.
    virtual void buildFinished();

private:
    Armature* build(const std::shared_ptr<const SkeletonData>& skeleton, const std::string& skeletonName,
                    const ArmatureData& data, const std::string& skinName, const std::string& animationArmature,
                    const std::string& atlasName);

    std::map<std::string, std::shared_ptr<const SkeletonData>> skeletons_;
    std::map<std::string, std::shared_ptr<const TextureAtlasData>> atlases_;
    /// Nesting of child-armature builds: an armature that shows itself stops here.
    int buildDepth_ = 0;
};

} // namespace skeleton
