/*
 * Builds the engine-side displays of armatures: an image name is matched to an atlas region, or
 * failing that to a cached sprite frame, and becomes a sprite anchored at the display's pivot.
 * Beside the base class's atlases it keeps a picture path per atlas name, from which textures are
 * fetched when a display first needs them. During a build, `generateDisplay` shares textures and
 * region frames between displays through `buildCache_`, and `buildFinished` empties it. Displays
 * requested outside a build bypass that cache.
 */
#include "skeleton/EngineFactory.h"

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "skeleton/NodeSlot.h"

namespace skeleton {

namespace {

// Keeps the trailing slash so that a file name can be appended directly; a path without a slash
// gives an empty folder.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

EngineFactory::EngineFactory() = default;
EngineFactory::~EngineFactory() = default;

bool EngineFactory::addTextureAtlas(std::shared_ptr<const TextureAtlasData> atlas, const std::string& name,
                                    const std::string& imagePath) {
    // Key and picture path are read before the atlas is moved into the base call, which leaves the
    // pointer empty. A null atlas gets through here and is left to the base class.
    const std::string key = name.empty() && atlas ? atlas->name : name;
    const std::string picture = imagePath.empty() && atlas ? atlas->imagePath : imagePath;
    if (!BaseFactory::addTextureAtlas(std::move(atlas), key)) {
        return false;
    }
    // Recorded after the base class has accepted the atlas, so a refused name does not overwrite
    // the path of the atlas already using it.
    imagePaths_[key] = picture;
    return true;
}

std::shared_ptr<const TextureAtlasData>
EngineFactory::loadTextureAtlas(const std::string& path, const std::string& name, const std::string& imagePath) {
    const std::string key = name.empty() ? path : name;
    // Has to be asked before loading, since afterwards the atlas is present either way. An atlas
    // that was already loaded keeps its recorded picture path, and `imagePath` is then ignored.
    const bool known = getTextureAtlas(key) != nullptr;
    auto atlas = BaseFactory::loadTextureAtlas(path, key);
    if (atlas && !known) {
        const bool absolute = !atlas->imagePath.empty() && atlas->imagePath[0] == '/';
        // An explicit path wins, then an absolute one from the atlas; a relative one is taken from
        // the atlas file's folder, so "hero.png" in "ui/hero.json" becomes "ui/hero.png".
        imagePaths_[key] = !imagePath.empty() ? imagePath
                           : absolute         ? atlas->imagePath
                                              : folderOf(path) + atlas->imagePath;
    }
    return atlas;
}

std::string EngineFactory::getTextureAtlasImagePath(const std::string& name) const {
    const auto atlas = getTextureAtlas(name);
    return atlas ? imagePathOf(name, *atlas) : std::string();
}

// The reference points into `imagePaths_` or into `atlas` itself, so it must not be kept beyond
// either of them.
const std::string& EngineFactory::imagePathOf(const std::string& name, const TextureAtlasData& atlas) const {
    // Atlases added through the base class keep their image path as written.
    const auto it = imagePaths_.find(name);
    return it != imagePaths_.end() ? it->second : atlas.imagePath;
}

engine::Texture2D* EngineFactory::getTextureAtlasTexture(const std::string& name) const {
    const auto atlas = getTextureAtlas(name);
    if (!atlas) {
        engine::logWarning("[skeleton] no picture for texture atlas '%s'", name.c_str());
        return nullptr;
    }
    return textureOf(name, *atlas);
}

engine::Texture2D* EngineFactory::textureOf(const std::string& name, const TextureAtlasData& atlas) const {
    const std::string& path = imagePathOf(name, atlas);
    if (path.empty()) {
        engine::logWarning("[skeleton] no picture for texture atlas '%s'", name.c_str());
        return nullptr;
    }
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    // A texture already cached under this path is used without touching the file.
    if (engine::Texture2D* texture = cache->getTextureForKey(path)) {
        return texture;
    }
    engine::Texture2D* texture = cache->addImage(path);
    if (!texture) {
        engine::logWarning("[skeleton] texture atlas '%s': cannot load its picture %s", name.c_str(), path.c_str());
    }
    return texture;
}

const EngineFactory::BuildCache::Atlas*
EngineFactory::buildAtlasOf(const std::string& name, const TextureAtlasData& atlas, BuildCache& cache) const {
    for (const BuildCache::Atlas& known : cache.atlases) {
        // Atlases are told apart by address, which spares comparing names for each display.
        if (known.atlas == &atlas) {
            return &known;
        }
    }
    engine::Texture2D* texture = textureOf(name, atlas);
    if (!texture) {
        return nullptr; // a missing picture is retried (and logged) by each display
    }
    // The atlas gets one frame slot per region, in region order, starting at the current end of
    // `frames`; hence the push before the resize. With atlases of 10 and 4 regions the second
    // starts at 10, and its region 3 has slot 13.
    cache.atlases.push_back({&atlas, texture, cache.frames.size()});
    cache.frames.resize(cache.frames.size() + atlas.regions.size());
    return &cache.atlases.back();
}

engine::SpriteFrame* EngineFactory::buildFrameOf(const TextureRegion& region, const std::string& name,
                                                 const TextureAtlasData& atlas, BuildCache& cache) const {
    const BuildCache::Atlas* entry = buildAtlasOf(name, atlas, cache);
    if (!entry) {
        return nullptr;
    }
    // The region is one of the atlas's own (the factory found it there).
    engine::RefPtr<engine::SpriteFrame>& frame =
        cache.frames[entry->firstFrame + static_cast<size_t>(&region - atlas.regions.data())];
    // Made at the first display that uses the region and shared by later ones in the same build; a
    // failed frame stays null and is tried again.
    if (!frame) {
        frame = makeRegionFrame(region, atlas, entry->texture);
    }
    return frame.get();
}

ArmatureNode* EngineFactory::buildArmatureNode(const std::string& armatureName, const std::string& skeletonName,
                                               const std::string& skinName, const std::string& animationArmature,
                                               const std::string& atlasName) {
    Armature* armature = buildArmature(armatureName, skeletonName, skinName, animationArmature, atlasName);
    if (!armature) {
        return nullptr;
    }
    ArmatureNode* node = ArmatureNode::create(armature);
    // Runs an update of zero seconds once the node has bound the displays, so the armature is not
    // left waiting for the first frame's update.
    armature->advanceTime(0.0f);
    return node;
}

engine::Sprite* EngineFactory::getTextureDisplay(const std::string& imageName, const DisplayData& display,
                                                 const std::string& atlasName) const {
    // Without a cache each call makes a new region frame, and nothing is left behind for
    // `buildFinished` to drop.
    return makeDisplay(imageName, display, atlasName, nullptr);
}

engine::Sprite* EngineFactory::makeDisplay(const std::string& imageName, const DisplayData& display,
                                           const std::string& atlasName, BuildCache* cache) const {
    const RegionMatch match = matchTextureRegion(imageName, atlasName);
    engine::SpriteFrame* frame = nullptr;
    // A matching region settles the choice: if its picture cannot be loaded the display stays
    // empty, and sprite frames of the same name are not tried.
    if (match.region) {
        const std::string& name = *match.atlasName;
        const TextureAtlasData& atlas = **match.atlas;
        frame = cache ? buildFrameOf(*match.region, name, atlas, *cache)
                      : makeRegionFrame(*match.region, atlas, textureOf(name, atlas));
    } else {
        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
        // The name with ".png" added is preferred; the bare name is the second try, which also
        // serves names that already carry an extension.
        frame = frames->getSpriteFrameByName(imageName + ".png");
        if (!frame) {
            frame = frames->getSpriteFrameByName(imageName);
        }
        if (!frame) {
            engine::logWarning("[skeleton] no atlas region or sprite frame named '%s'%s%s; the display stays empty",
                               imageName.c_str(), atlasName.empty() ? "" : " in atlas ", atlasName.c_str());
        }
    }
    return frame ? generateDisplayByFrame(frame, display) : nullptr;
}

std::unique_ptr<Slot> EngineFactory::generateSlot() {
    return std::make_unique<NodeSlot>();
}

engine::Node* EngineFactory::generateDisplay(const DisplayData& display, const std::string&,
                                             const std::string& atlasName) {
    return makeDisplay(display.name, display, atlasName, &buildCache_);
}

void EngineFactory::buildFinished() {
    // Entries are recognised by atlas address, which a different atlas could occupy after a
    // removal, so they must not outlive the build.
    buildCache_.atlases.clear();
    buildCache_.frames.clear();
}

engine::Sprite* EngineFactory::generateDisplayByFrame(engine::SpriteFrame* frame, const DisplayData& display) const {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrame(frame);
    const engine::Size& size = sprite->getContentSize();
    // An empty picture keeps its default anchor, as the division needs a size. The pivot counts
    // down from the top and the anchor up from the bottom: pivot (10, 5) on a 40 x 20 picture
    // gives (0.25, 0.75).
    if (size.width > 0.0f && size.height > 0.0f) {
        sprite->setAnchorPoint(engine::Vec2(display.pivot.x / size.width, 1.0f - display.pivot.y / size.height));
    }
    return sprite;
}

engine::SpriteFrame* EngineFactory::makeRegionFrame(const TextureRegion& region, const TextureAtlasData& atlas,
                                                    engine::Texture2D* texture) const {
    if (!texture) {
        return nullptr;
    }
    // A rotated region is stored turned a quarter turn: the picture is as wide as the stored area is high.
    const float width = static_cast<float>(region.rotated ? region.height : region.width);
    const float height = static_cast<float>(region.rotated ? region.width : region.height);
    // Both untrimmed sizes must be positive; otherwise the stored picture counts as the whole
    // frame.
    const bool trimmed = region.frameWidth > 0 && region.frameHeight > 0;
    const float frameWidth = trimmed ? static_cast<float>(region.frameWidth) : width;
    const float frameHeight = trimmed ? static_cast<float>(region.frameHeight) : height;
    // Offset of the stored picture's centre from the untrimmed picture's centre, y up.
    const float left = static_cast<float>(-region.frameX);
    const float top = static_cast<float>(-region.frameY);
    // A 30 x 20 picture with frameX -4 and frameY -6 in a 50 x 40 frame lies 4 from the left and 6
    // from the top: x is 4 + 15 - 25 = -6, y is 20 - 6 - 10 = 4.
    const engine::Vec2 offset(left + width / 2.0f - frameWidth / 2.0f, frameHeight / 2.0f - top - height / 2.0f);
    // The rectangle joins the stored corner with the upright size, so for a rotated region it is
    // not the area covered in the texture; the rotated flag must go with it.
    engine::SpriteFrame* frame = engine::SpriteFrame::createWithTextureInPixels(
        texture, engine::Rect(static_cast<float>(region.x), static_cast<float>(region.y), width, height),
        region.rotated, offset, engine::Size(frameWidth, frameHeight));
    // Sizes up to here are in atlas pixels, while pivots are in points. A scale of 2 makes 80
    // pixels 40 points; a scale of zero or less leaves the frame's own setting.
    if (frame && atlas.scale > 0.0f) {
        frame->setPixelsPerPoint(atlas.scale);
    }
    return frame;
}

} // namespace skeleton
