#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/sprites/Animation.h"

#include <map>
#include <string>

namespace engine {

/// Animations by name. Retains them. Engine thread only.
///
/// Animation files are property lists with an "animations" dictionary (name → animation). Format 1 (no
/// "properties"): "frames" (array of sprite-frame names) and "delay" (seconds per frame). Format 2
/// ("properties" → "format" 2, optional "spritesheets" array of sheets loaded into the shared frame cache):
/// "frames" (array of dictionaries with "spriteframe", "delayUnits", "notification"), "delayPerUnit", "loops",
/// "restoreOriginalFrame". Frames are looked up in the shared sprite-frame cache; an unknown frame is left out
/// and an animation without frames is not added (log lines).
class AnimationCache {
public:
    /// Created on first use.
    static AnimationCache* getInstance();
    /// Drops every animation; the next getInstance starts empty.
    static void destroyInstance();

    void addAnimation(Animation* animation, const std::string& name);
    /// Null when there is none of that name.
    Animation* getAnimation(const std::string& name) const;
    void removeAnimation(const std::string& name);
    size_t getAnimationCount() const { return animations_.size(); }

    /// The animations of the file (see above); false with a log line when it cannot be read.
    bool addAnimationsWithFile(const std::string& plist);
    bool addAnimationsWithDictionary(const ValueMap& dict, const std::string& origin);

private:
    AnimationCache() = default;
    void addFormat1(const std::string& name, const ValueMap& animation, const std::string& origin);
    void addFormat2(const std::string& name, const ValueMap& animation, const std::string& origin);

    std::map<std::string, RefPtr<Animation>> animations_;
};

} // namespace engine
