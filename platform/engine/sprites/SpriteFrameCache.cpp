/*
 * Keeps sprite frames by name, with a table of aliases and a record per sheet of the frames it
 * contributed. Loading a sheet resolves its path to a key, returns early if that key is complete,
 * then parses the dictionary, finds the texture and ends in addSpriteFramesWithSheet, which fills
 * all three tables. Lookup tries frame names before aliases. Removal must keep the three tables in
 * step: forgetFrame clears the frame and its aliases, while its callers look after the sheet
 * records.
 */
#include "engine/sprites/SpriteFrameCache.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Returns a reference to the static pointer, so that destroyInstance can null it and the next
// getInstance builds a new cache.
SpriteFrameCache*& sharedInstance() {
    static SpriteFrameCache* instance = nullptr;
    return instance;
}

// A dot counts as an extension only after the last slash: "ui/hero.plist" gives "ui/hero.png",
// while "ui.v2/hero" has none and gives "ui.v2/hero.png".
std::string withPngExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + ".png";
    }
    return path.substr(0, dot) + ".png";
}

// Keeps the trailing slash, so a file name can be appended directly; a path without a slash gives
// an empty folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    ENGINE_ASSERT_ENGINE_THREAD();
    SpriteFrameCache*& instance = sharedInstance();
    if (instance == nullptr) {
        instance = new SpriteFrameCache();
    }
    return instance;
}

// Releases just the cache's own reference, so an instance retained elsewhere outlives this call,
// though getInstance no longer returns it.
void SpriteFrameCache::destroyInstance() {
    SpriteFrameCache*& instance = sharedInstance();
    if (instance != nullptr) {
        instance->release();
        instance = nullptr;
    }
}

SpriteFrameCache* SpriteFrameCache::create() {
    auto* cache = new SpriteFrameCache();
    cache->autorelease();
    return cache;
}

// Short names and full paths of one sheet must lead to the same record, so each lookup by file
// goes through here. A name that cannot be resolved serves as its own key.
std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    return full.empty() ? plist : full;
}

// Each failure returns before a sheet record is made, so a failed load can be tried again later.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    std::string key = sheetKey(plist);
    if (isSpriteFramesWithFileLoaded(key)) {
        return true;
    }
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(key);
    if (dict.empty()) {
        logWarning("[sprites] cannot read sprite sheet %s", plist.c_str());
        return false;
    }
    SpriteSheet sheet;
    if (!SpriteSheet::parse(dict, key, sheet)) {
        return false;
    }
    // The sheet's own path with ".png" is the default, replaced below only when the metadata names
    // a file inside the sheet's folder.
    std::string texturePath = withPngExtension(key);
    if (!sheet.textureFileName.empty()) {
        if (FileUtils::isNameInsideFolder(sheet.textureFileName)) {
            texturePath = folderOf(key) + sheet.textureFileName;
        } else {
            // The name comes from the file; it must not reach outside the sheet's folder.
            logWarning("[sprites] %s: texture name \"%s\" leaves the sheet's folder; using %s", plist.c_str(),
                       sheet.textureFileName.c_str(), texturePath.c_str());
        }
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    if (texture == nullptr) {
        logWarning("[sprites] %s: cannot load its texture %s", plist.c_str(), texturePath.c_str());
        return false;
    }
    return addSpriteFramesWithSheet(std::move(sheet), texture, key);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (texture == nullptr) {
        logWarning("[sprites] %s: no texture given", plist.c_str());
        return false;
    }
    std::string key = sheetKey(plist);
    if (isSpriteFramesWithFileLoaded(key)) {
        return true;
    }
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(key);
    if (dict.empty()) {
        logWarning("[sprites] cannot read sprite sheet %s", plist.c_str());
        return false;
    }
    return addSpriteFramesWithDictionary(dict, texture, key);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFileName);
    if (texture == nullptr) {
        logWarning("[sprites] %s: cannot load its texture %s", plist.c_str(), textureFileName.c_str());
        return false;
    }
    return addSpriteFramesWithFile(plist, texture);
}

// The fallback name is for the parser alone. The origin is passed on unchanged, because an empty
// one must stay empty for the sheet to go unrecorded.
bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dict, Texture2D* texture,
                                                     const std::string& origin) {
    SpriteSheet sheet;
    if (!SpriteSheet::parse(dict, origin.empty() ? "sprite sheet" : origin, sheet)) {
        return false;
    }
    return addSpriteFramesWithSheet(std::move(sheet), texture, origin);
}

// Takes the sheet by value because rejecting frames edits its list; callers that are done with
// theirs move it in.
bool SpriteFrameCache::addSpriteFramesWithSheet(SpriteSheet sheet, Texture2D* texture, const std::string& origin) {
    ENGINE_ASSERT_ENGINE_THREAD();
    const std::string name = origin.empty() ? "sprite sheet" : origin;
    if (texture == nullptr) {
        logWarning("[sprites] %s: no texture", name.c_str());
        return false;
    }
    sheet.rejectFramesOutside(texture->getContentSizeInPixels(), name);
    SheetRecord* record = nullptr;
    if (!origin.empty()) {
        // Reloading a sheet that lost frames reuses its record: the surviving names stay listed,
        // the loop adds the missing ones, and the sheet counts as complete again.
        record = &sheets_[origin];
        record->complete = true;
    }
    for (const SpriteFrameInfo& info : sheet.frames) {
        // The first frame of a name wins. A skipped frame brings no aliases and is not listed
        // under this sheet, so removing this sheet later leaves the other owner's frame in place.
        if (frames_.count(info.name) != 0) {
            continue;
        }
        frames_[info.name] =
            SpriteFrame::createWithTextureInPixels(texture, info.rect, info.rotated, info.offset, info.originalSize);
        if (record != nullptr) {
            record->names.insert(info.name);
        }
        for (const std::string& alias : info.aliases) {
            // emplace does not overwrite, so an alias keeps pointing at the frame that claimed it
            // first.
            if (!aliases_.emplace(alias, info.name).second) {
                logWarning("[sprites] %s: alias \"%s\" is already taken; ignored", name.c_str(), alias.c_str());
            }
        }
    }
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame == nullptr) {
        logWarning("[sprites] addSpriteFrame \"%s\" without a frame", name.c_str());
        return;
    }
    frames_[name] = frame;
}

// A real frame name hides an alias spelled the same. Aliases are followed one step only, since
// they map straight to frame names.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto found = frames_.find(name);
    if (found == frames_.end()) {
        auto alias = aliases_.find(name);
        if (alias == aliases_.end()) {
            return nullptr;
        }
        found = frames_.find(alias->second);
        if (found == frames_.end()) {
            return nullptr;
        }
    }
    return found->second.get();
}

// A record alone is not enough: one marked incomplete reports false, which lets the loaders read
// the sheet again and restore its lost frames.
bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    auto found = sheets_.find(sheetKey(plist));
    return found != sheets_.end() && found->second.complete;
}

std::vector<std::string> SpriteFrameCache::getSpriteFrameNamesFromFile(const std::string& plist) const {
    auto found = sheets_.find(sheetKey(plist));
    if (found == sheets_.end()) {
        return {};
    }
    return std::vector<std::string>(found->second.names.begin(), found->second.names.end());
}

// Leaves the sheet records alone, which lets removeSpriteFramesFromFile call it while iterating
// over a record's names. Aliases are keyed by alias, so finding those of one frame takes a scan of
// the whole table; erase returns the next valid iterator.
void SpriteFrameCache::forgetFrame(const std::string& name) {
    frames_.erase(name);
    for (auto it = aliases_.begin(); it != aliases_.end();) {
        it = it->second == name ? aliases_.erase(it) : std::next(it);
    }
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto alias = aliases_.find(name);
    // An alias removes the frame it stands for, unless a frame has that very name. The result must
    // be a copy, as forgetFrame erases the alias entry that holds the string.
    std::string frameName = frames_.count(name) == 0 && alias != aliases_.end() ? alias->second : name;
    forgetFrame(frameName);
    for (auto& [sheet, record] : sheets_) {
        record.names.erase(frameName);
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto found = sheets_.find(sheetKey(plist));
    if (found == sheets_.end()) {
        return;
    }
    for (const std::string& name : found->second.names) {
        forgetFrame(name);
    }
    // The record goes last, because the loop above reads its names.
    sheets_.erase(found);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    // Names are gathered first, since erasing from the map while walking it would invalidate the
    // loop's iterator.
    std::vector<std::string> names;
    for (const auto& [name, frame] : frames_) {
        if (frame->getTexture() == texture) {
            names.push_back(name);
        }
    }
    for (const std::string& name : names) {
        removeSpriteFrameByName(name);
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> unused;
    for (const auto& [name, frame] : frames_) {
        // The map's own reference accounts for the 1; a higher count means something else still
        // holds the frame, so it stays.
        if (frame->getReferenceCount() == 1) {
            unused.push_back(name);
        }
    }
    for (const std::string& name : unused) {
        forgetFrame(name);
        // A sheet that lost frames must be read again to be complete; it keeps the names it still has.
        for (auto& [sheet, record] : sheets_) {
            // Only records that listed the name become incomplete. A frame added by hand under an
            // unlisted name affects no sheet.
            if (record.names.erase(name) != 0) {
                record.complete = false;
            }
        }
    }
    if (!unused.empty()) {
        logDebug("[sprites] removed %zu unused sprite frames", unused.size());
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    aliases_.clear();
    sheets_.clear();
}

} // namespace engine
