/*
 * Keeps animations by name and fills itself from property lists. A file is read into a dictionary,
 * its format is checked, the sprite sheets it lists are loaded, and each entry then goes to
 * addFormat1 or addFormat2, which look up the sprite frames and store the result through
 * addAnimation. The sheets have to come before the entries, because frame names are looked up in
 * the shared SpriteFrameCache.
 */
#include "engine/sprites/AnimationCache.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/sprites/SpriteFrameCache.h"

#include <memory>

namespace engine {

namespace {

// getInstance and destroyInstance share this one pointer, so destroying before first use merely
// resets an empty pointer, and a later getInstance creates a new cache.
std::unique_ptr<AnimationCache>& sharedCache() {
    static std::unique_ptr<AnimationCache> cache;
    return cache;
}

// Gives a shared null Value for an absent key, so callers can read optional entries without
// checking first. The reference otherwise points into `map`, which must outlive it.
const Value& member(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

SpriteFrame* frameNamed(const std::string& frameName, const std::string& animation, const std::string& origin) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (frame == nullptr) {
        logWarning("[sprites] %s: animation \"%s\" names an unknown sprite frame \"%s\"; left out", origin.c_str(),
                   animation.c_str(), frameName.c_str());
    }
    return frame;
}

} // namespace

AnimationCache* AnimationCache::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::unique_ptr<AnimationCache>& cache = sharedCache();
    if (!cache) {
        cache.reset(new AnimationCache());
    }
    return cache.get();
}

void AnimationCache::destroyInstance() {
    sharedCache().reset();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (animation == nullptr) {
        logWarning("[sprites] addAnimation \"%s\" without an animation", name.c_str());
        return;
    }
    // An animation already stored under this name is replaced and the cache's reference to it
    // released.
    animations_[name] = animation;
}

// The caller gets a borrowed pointer: it must retain the animation to keep it beyond a removal, a
// replacement or destroyInstance.
Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto found = animations_.find(name);
    return found == animations_.end() ? nullptr : found->second.get();
}

void AnimationCache::removeAnimation(const std::string& name) {
    animations_.erase(name);
}

bool AnimationCache::addAnimationsWithFile(const std::string& plist) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    // A path that was not found becomes an empty dictionary, so one check covers both that case
    // and a file that yields nothing.
    ValueMap dict = path.empty() ? ValueMap() : FileUtils::getInstance()->getValueMapFromFile(path);
    if (dict.empty()) {
        logWarning("[sprites] cannot read animation file %s", plist.c_str());
        return false;
    }
    return addAnimationsWithDictionary(dict, plist);
}

bool AnimationCache::addAnimationsWithDictionary(const ValueMap& dict, const std::string& origin) {
    const Value& animations = member(dict, "animations");
    if (animations.getType() != Value::Type::Map) {
        logWarning("[sprites] %s: no \"animations\" dictionary", origin.c_str());
        return false;
    }
    const ValueMap& properties = member(dict, "properties").asValueMap();
    // Without properties the format is 1; otherwise the "format" entry decides. Other numbers are
    // refused before any sheet is loaded or animation added.
    int format = properties.empty() ? 1 : member(properties, "format").asInt();
    if (format != 1 && format != 2) {
        logWarning("[sprites] %s: unsupported animation format %d", origin.c_str(), format);
        return false;
    }
    for (const Value& sheet : member(properties, "spritesheets").asValueVector()) {
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet.asString());
    }
    for (const auto& [name, value] : animations.asValueMap()) {
        if (format == 1) {
            addFormat1(name, value.asValueMap(), origin);
        } else {
            addFormat2(name, value.asValueMap(), origin);
        }
    }
    // True means that the dictionary was accepted; single animations may still have been left out
    // for lack of frames.
    return true;
}

// One delay applies to all frames, and an unknown name shortens the animation instead of leaving a
// gap: four names with one unknown and a delay of 0.1 give three frames and 0.3 seconds.
void AnimationCache::addFormat1(const std::string& name, const ValueMap& animation, const std::string& origin) {
    std::vector<SpriteFrame*> frames;
    for (const Value& frameName : member(animation, "frames").asValueVector()) {
        if (SpriteFrame* frame = frameNamed(frameName.asString(), name, origin)) {
            frames.push_back(frame);
        }
    }
    if (frames.empty()) {
        logWarning("[sprites] %s: animation \"%s\" has no usable frames; not added", origin.c_str(), name.c_str());
        return;
    }
    addAnimation(Animation::createWithSpriteFrames(frames, member(animation, "delay").asFloat()), name);
}

void AnimationCache::addFormat2(const std::string& name, const ValueMap& animation, const std::string& origin) {
    std::vector<AnimationFrame*> frames;
    for (const Value& entry : member(animation, "frames").asValueVector()) {
        const ValueMap& frameDict = entry.asValueMap();
        SpriteFrame* frame = frameNamed(member(frameDict, "spriteframe").asString(), name, origin);
        if (frame == nullptr) {
            continue;
        }
        const Value& units = member(frameDict, "delayUnits");
        // Only an absent entry defaults to one unit; an explicit 0 is kept, so such a frame starts
        // at the same time as the next one.
        frames.push_back(AnimationFrame::create(frame, units.isNull() ? 1.0f : units.asFloat(),
                                                member(frameDict, "notification").asValueMap()));
    }
    if (frames.empty()) {
        logWarning("[sprites] %s: animation \"%s\" has no usable frames; not added", origin.c_str(), name.c_str());
        return;
    }
    const Value& loops = member(animation, "loops");
    Animation* result = Animation::create(frames, member(animation, "delayPerUnit").asFloat(),
                                          loops.isNull() ? 1u : unsigned(std::max(1, loops.asInt())));
    result->setRestoreOriginalFrame(member(animation, "restoreOriginalFrame").asBool());
    addAnimation(result, name);
}

} // namespace engine
