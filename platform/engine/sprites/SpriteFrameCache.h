#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteSheet.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// Sprite frames by name, read from sprite-sheet property lists (see SpriteSheet for the formats). Retains every
/// frame it holds; a frame only the cache holds has a reference count of 1 and goes with removeUnusedSpriteFrames.
///
/// One shared instance (`getInstance`) serves the sprites created by frame name; separately created instances
/// (`create`) keep frames of their own, independent of the shared one. Picture files load through the shared
/// texture cache. A frame whose rectangle lies outside its texture is left out with a log line; the other frames
/// of the sheet load. A name already in the cache keeps its first frame. Engine thread only.
class SpriteFrameCache : public Ref {
public:
    /// The shared cache, created on first use; not autoreleased.
    static SpriteFrameCache* getInstance();
    /// Drops the shared cache and its frames; the next getInstance starts empty.
    static void destroyInstance();
    /// A separate, empty cache; autoreleased.
    static SpriteFrameCache* create();

    /// Reads the sheet; its texture is the metadata's texture file (beside the sheet) or, without one, the sheet's
    /// path with ".png" in place of its extension. A sheet already loaded is not read again (true). False with a
    /// log line when the sheet or its texture cannot be read.
    bool addSpriteFramesWithFile(const std::string& plist);
    /// The same over the given texture (null: false with a log line).
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    /// The same over the texture of the picture file `textureFileName` (resolved through the search paths).
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    /// Adds the frames of a sheet's dictionary over `texture`; `origin` names the sheet in log lines and, when not
    /// empty, is recorded as loaded (for isSpriteFramesWithFileLoaded / removeSpriteFramesFromFile).
    bool addSpriteFramesWithDictionary(const ValueMap& dict, Texture2D* texture, const std::string& origin);
    /// Adds an already parsed sheet (for sheets parsed on a worker thread) over `texture`.
    bool addSpriteFramesWithSheet(SpriteSheet sheet, Texture2D* texture, const std::string& origin);

    /// Retains `frame` under `name`, replacing a frame of that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// The frame of that name (or alias), null when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    /// Whether the sheet (by name or full path) has been read into this cache and not removed.
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    /// Names of the frames this cache took from the sheet, sorted.
    std::vector<std::string> getSpriteFrameNamesFromFile(const std::string& plist) const;

    void removeSpriteFrameByName(const std::string& name);
    /// Removes the frames the sheet added and forgets that it was loaded.
    void removeSpriteFramesFromFile(const std::string& plist);
    /// Removes every frame on `texture`.
    void removeSpriteFramesFromTexture(Texture2D* texture);
    /// Removes the frames only this cache holds; sheets that lost frames count as no longer loaded.
    void removeUnusedSpriteFrames();
    /// Removes every frame and forgets every sheet.
    void removeSpriteFrames();

    const std::map<std::string, RefPtr<SpriteFrame>>& getSpriteFrames() const { return frames_; }
    size_t getSpriteFrameCount() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    std::string sheetKey(const std::string& plist) const;
    /// Drops `name`, its aliases and its place in the sheets that list it.
    void forgetFrame(const std::string& name);

    std::map<std::string, RefPtr<SpriteFrame>> frames_;
    std::unordered_map<std::string, std::string> aliases_; ///< alias → frame name
    struct SheetRecord {
        std::set<std::string> names; ///< the frames the sheet added that are still here
        bool complete = true;        ///< false once removeUnusedSpriteFrames took some of them
    };
    std::map<std::string, SheetRecord> sheets_; ///< by full sheet path
};

} // namespace engine
