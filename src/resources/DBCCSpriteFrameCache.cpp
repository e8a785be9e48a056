/*
 * Wraps a private instance of the engine's frame cache and forwards each call to it, so frames
 * read here stay out of the shared cache until other code puts them there. Instances have to come
 * from create(), since the constructor alone leaves the inner cache null and the other methods use
 * it unchecked.
 */
#include "resources/DBCCSpriteFrameCache.h"

DBCCSpriteFrameCache* DBCCSpriteFrameCache::create() {
    auto* cache = new DBCCSpriteFrameCache();
    cache->frames_ = engine::SpriteFrameCache::create();
    // The caller gets no reference of its own and must retain the cache to keep it beyond the
    // current autorelease pool.
    cache->autorelease();
    return cache;
}

bool DBCCSpriteFrameCache::addSpriteFramesWithSheet(engine::SpriteSheet sheet, engine::Texture2D* texture,
                                                    const std::string& origin) {
    return frames_->addSpriteFramesWithSheet(std::move(sheet), texture, origin);
}

bool DBCCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, engine::Texture2D* texture) {
    return frames_->addSpriteFramesWithFile(plist, texture);
}

DBCCSpriteFrame* DBCCSpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    return frames_->getSpriteFrameByName(name);
}

std::vector<std::string> DBCCSpriteFrameCache::getSpriteFrameNamesFromFile(const std::string& plist) const {
    return frames_->getSpriteFrameNamesFromFile(plist);
}

const std::map<std::string, engine::RefPtr<engine::SpriteFrame>>& DBCCSpriteFrameCache::getSpriteFrames() const {
    return frames_->getSpriteFrames();
}

void DBCCSpriteFrameCache::removeBefore() {
    frames_->removeSpriteFrames();
}
