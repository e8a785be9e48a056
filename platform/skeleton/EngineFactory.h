#pragma once

#include "engine/base/RefPtr.h"
#include "skeleton/ArmatureNode.h"
#include "skeleton/BaseFactory.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Sprite;
class SpriteFrame;
class Texture2D;
} // namespace engine

namespace skeleton {

/// The factory for the engine: armatures with `NodeSlot`s shown by `ArmatureNode`s, image displays as sprites of
/// atlas regions (trimmed and rotated regions included) or, when no atlas has the picture, of the shared sprite
/// frame cache's frame "<name>.png" or "<name>". Atlas pictures come from the director's texture cache, loaded the
/// first time a display needs them (or put there beforehand by an asynchronous loader under the same path).
///
/// Engine thread only (it touches the texture and sprite-frame caches).
class EngineFactory : public BaseFactory {
public:
    EngineFactory();
    ~EngineFactory() override;

    // --- atlases --------------------------------------------------------------------------------------------------
    /// Adds `atlas` under `name` (its own name when empty) with the path of its picture: `imagePath` when given,
    /// else the atlas's own image path as written. False (log line) as `BaseFactory::addTextureAtlas`.
    bool addTextureAtlas(std::shared_ptr<const TextureAtlasData> atlas, const std::string& name = std::string(),
                         const std::string& imagePath = std::string());
    /// Reads and parses the atlas file and adds it under `name` (the path when empty). Its picture is `imagePath`
    /// when given, else the atlas's image path taken relative to the atlas file's folder. Already loaded under
    /// that name: the loaded atlas.
    std::shared_ptr<const TextureAtlasData> loadTextureAtlas(const std::string& path,
                                                             const std::string& name = std::string(),
                                                             const std::string& imagePath = std::string());
    /// The picture path of atlas `name` ("" when no such atlas is loaded).
    std::string getTextureAtlasImagePath(const std::string& name) const;
    /// The texture of atlas `name`'s picture, from the texture cache (decoded now when missing). Not retained for
    /// the caller. Null with a log line when the atlas or its picture is missing.
    engine::Texture2D* getTextureAtlasTexture(const std::string& name) const;

    // --- building -------------------------------------------------------------------------------------------------
    /// `buildArmature` wrapped in an armature node, posed at its setup (advanced by 0 s). Autoreleased; null with a
    /// log line when the data or armature is missing.
    ArmatureNode* buildArmatureNode(const std::string& armatureName, const std::string& skeletonName = std::string(),
                                    const std::string& skinName = std::string(),
                                    const std::string& animationArmature = std::string(),
                                    const std::string& atlasName = std::string());
    /// A sprite of picture `imageName` from atlas `atlasName` (any atlas when empty) or the sprite frame cache,
    /// anchored at `display`'s pivot. Autoreleased; null with a log line when no atlas or frame has it.
    engine::Sprite* getTextureDisplay(const std::string& imageName, const DisplayData& display,
                                      const std::string& atlasName = std::string()) const;

protected:
    std::unique_ptr<Slot> generateSlot() override;
    engine::Node* generateDisplay(const DisplayData& display, const std::string& skeletonName,
                                  const std::string& atlasName) override;
    void buildFinished() override;
    /// The sprite showing `frame` for `display` (autoreleased): anchored at (pivot x / width, 1 − pivot y / height)
    /// of the frame's untrimmed size. Subclasses may scale or otherwise dress it.
    virtual engine::Sprite* generateDisplayByFrame(engine::SpriteFrame* frame, const DisplayData& display) const;

private:
    /// What the build in progress has looked up, until `buildFinished`: atlas pictures found in the texture cache
    /// (nothing drops a texture while a build runs) and the frame made of each region, which every display of the
    /// region shares (frames are not changed once made).
    struct BuildCache {
        struct Atlas {
            const TextureAtlasData* atlas = nullptr;
            engine::Texture2D* texture = nullptr;
            size_t firstFrame = 0; ///< where the frames of its regions start, in region order
        };
        std::vector<Atlas> atlases;
        /// By region of each atlas above: found by position, with no search (null until made).
        std::vector<engine::RefPtr<engine::SpriteFrame>> frames;
    };

    /// As getTextureDisplay; with `cache`, atlas pictures and region frames are taken from and added to it.
    engine::Sprite* makeDisplay(const std::string& imageName, const DisplayData& display, const std::string& atlasName,
                                BuildCache* cache) const;
    /// The frame of `region` of `atlas` (added under `name`) through `cache`; null when its picture is missing.
    engine::SpriteFrame* buildFrameOf(const TextureRegion& region, const std::string& name,
                                      const TextureAtlasData& atlas, BuildCache& cache) const;
    /// A frame of `region` of `atlas`, whose picture is `texture` (autoreleased), at the atlas's scale when it
    /// states one; null when `texture` is null.
    engine::SpriteFrame* makeRegionFrame(const TextureRegion& region, const TextureAtlasData& atlas,
                                         engine::Texture2D* texture) const;
    /// The picture path of `atlas`, added under `name`.
    const std::string& imagePathOf(const std::string& name, const TextureAtlasData& atlas) const;
    /// The texture of `atlas`'s picture (added under `name`), as getTextureAtlasTexture.
    engine::Texture2D* textureOf(const std::string& name, const TextureAtlasData& atlas) const;
    /// `cache`'s entry of `atlas` (added under `name`), made on first use; null while its picture is missing.
    const BuildCache::Atlas* buildAtlasOf(const std::string& name, const TextureAtlasData& atlas,
                                          BuildCache& cache) const;

    std::map<std::string, std::string> imagePaths_; ///< atlas name -> picture path
    BuildCache buildCache_;
};

} // namespace skeleton
