#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/sprites/SpriteSheet.h"

#include <map>
#include <string>
#include <vector>

/// The sprite-frame class the skeletal factory's caches hold. The engine's frame type is final in practice (its
/// constructor is private), so the factory's frames are plain engine frames.
using DBCCSpriteFrame = engine::SpriteFrame;

/// A sprite-frame cache of the engine's kind that is not the shared one: the skeletal factory reads sheets into
/// one of these (the engine's standard sheet formats 0 to 3) so that it can keep the frames in its own store and
/// decide when the shared cache sees them.
///
/// Retains every frame it holds. Reference counted; `create` autoreleases. Engine thread only.
class DBCCSpriteFrameCache : public engine::Ref {
public:
    /// An empty cache; autoreleased.
    static DBCCSpriteFrameCache* create();

    /// Adds the frames of an already parsed sheet (parsed on any thread) over `texture`; `origin` names the sheet
    /// in log lines and records which frames it gave. False with a log line for a null texture.
    bool addSpriteFramesWithSheet(engine::SpriteSheet sheet, engine::Texture2D* texture, const std::string& origin);
    /// Reads the sheet's property list (through the search paths) over `texture`. False with a log line when the
    /// sheet cannot be read or parsed.
    bool addSpriteFramesWithFile(const std::string& plist, engine::Texture2D* texture);

    /// The frame of that name, null when absent.
    DBCCSpriteFrame* getSpriteFrameByName(const std::string& name) const;
    /// Names of the frames the sheet gave this cache, sorted.
    std::vector<std::string> getSpriteFrameNamesFromFile(const std::string& plist) const;
    const std::map<std::string, engine::RefPtr<engine::SpriteFrame>>& getSpriteFrames() const;

    /// Drops every frame at once; frames still retained elsewhere (the factory's store, sprites) survive.
    void removeBefore();

private:
    DBCCSpriteFrameCache() = default;

    engine::RefPtr<engine::SpriteFrameCache> frames_;
};
