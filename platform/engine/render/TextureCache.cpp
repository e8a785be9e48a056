/*
 * Keeps one retained texture per key, a resolved file path or a name the caller chose, so repeated
 * requests share it. Synchronous adds look in the map, then in the set of failed paths, and only
 * then decode. Asynchronous adds make the same checks, then pass a request to one worker thread,
 * which decodes and posts the image through the scheduler; `deliver` makes the texture and calls
 * back on the engine thread. The mutex guards just the request queue and the quit flag; textures,
 * failures and callbacks belong to the engine thread.
 */
#include "engine/render/TextureCache.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Scheduler.h"

#include <cstdio>
#include <vector>

namespace engine {

TextureCache* TextureCache::create(Scheduler* scheduler) {
    auto* cache = new TextureCache();
    cache->scheduler_ = scheduler;
    cache->link_ = std::make_shared<Link>();
    cache->link_->cache = cache;
    cache->autorelease();
    return cache;
}

TextureCache::~TextureCache() {
    ENGINE_ASSERT_ENGINE_THREAD();
    // Functions still queued in the scheduler hold the link, so clearing it first turns them into
    // no-ops.
    link_->cache = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep.
        quit_ = true;
        requests_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        // Waits for a decode in progress to end. The worker reads `scheduler_` and `link_`, so it
        // must stop before the members are destroyed.
        worker_.join();
    }
}

std::string TextureCache::resolveKey(const std::string& path) const {
    if (path.empty()) {
        return std::string();
    }
    return FileUtils::getInstance()->fullPathForFilename(path);
}

Texture2D* TextureCache::addImage(const std::string& path, PixelFormat format) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string key = resolveKey(path);
    if (key.empty()) {
        logWarning("[render] image file not found: %s", path.c_str());
        return nullptr;
    }
    auto found = textures_.find(key);
    if (found != textures_.end()) {
        return found->second.get();
    }
    if (knownToFail(key)) {
        return nullptr;
    }
    Image image;
    if (!image.initWithImageFile(key)) {
        // Remembered so that later adds return null without touching the file.
        failed_.insert(key);
        return nullptr;
    }
    return addImage(image, key, format);
}

bool TextureCache::knownToFail(const std::string& key) const {
    if (failed_.count(key) == 0) {
        return false;
    }
    logDebug("[render] %s failed before; not read again until the cache is cleared", key.c_str());
    return true;
}

Texture2D* TextureCache::addImage(const Image& image, const std::string& key, PixelFormat format) {
    ENGINE_ASSERT_ENGINE_THREAD();
    auto found = textures_.find(key);
    if (found != textures_.end()) {
        return found->second.get();
    }
    Texture2D* texture = Texture2D::create(image, format);
    if (texture == nullptr) {
        logWarning("[render] no texture for %s", key.c_str());
        return nullptr;
    }
    // The map's reference keeps the texture alive after the autorelease pool drains.
    textures_.emplace(key, texture);
    failed_.erase(key); // a picture made elsewhere now stands under that key
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = textures_.find(key);
    if (found == textures_.end()) {
        // The key is tried as given first, because a caller's own key need not name a file.
        found = textures_.find(resolveKey(key));
    }
    return found != textures_.end() ? found->second.get() : nullptr;
}

bool TextureCache::reloadTexture(const std::string& path) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string key = resolveKey(path);
    if (key.empty()) {
        logWarning("[render] cannot reload %s: file not found", path.c_str());
        return false;
    }
    // Must come before `addImage`, which would otherwise turn the file down as known to fail.
    failed_.erase(key);
    auto found = textures_.find(key);
    if (found == textures_.end()) {
        return addImage(key) != nullptr;
    }
    Image image;
    if (!image.initWithImageFile(key)) {
        logWarning("[render] cannot reload %s; keeping the old picture", key.c_str());
        return false;
    }
    return found->second->updateWithImage(image);
}

void TextureCache::removeTexture(Texture2D* texture) {
    ENGINE_ASSERT_ENGINE_THREAD();
    for (auto it = textures_.begin(); it != textures_.end();) {
        it = it->second == texture ? textures_.erase(it) : std::next(it);
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (textures_.erase(key) == 0) {
        textures_.erase(resolveKey(key));
    }
    // The emptiness test saves a path lookup when no failure is recorded.
    if (!failed_.empty() && failed_.erase(key) == 0) {
        failed_.erase(resolveKey(key));
    }
}

void TextureCache::removeUnusedTextures() {
    ENGINE_ASSERT_ENGINE_THREAD();
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the map's own reference. A texture made during this frame still has its
        // autorelease reference as well, so it stays until the pool has drained.
        it = it->second->getReferenceCount() == 1 ? textures_.erase(it) : std::next(it);
    }
    failed_.clear();
}

void TextureCache::removeAllTextures() {
    ENGINE_ASSERT_ENGINE_THREAD();
    textures_.clear();
    failed_.clear();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    size_t bytes = 0;
    for (const auto& entry : textures_) {
        const Texture2D* texture = entry.second.get();
        info += entry.first + " " + texture->getDescription() + "\n";
        // Widened before multiplying, so large sizes do not overflow `int`. A 256×128 RGBA8888
        // texture counts 256 × 128 × 4 = 131072 bytes, shown as 128.0 KiB.
        bytes += static_cast<size_t>(texture->getPixelsWide()) * static_cast<size_t>(texture->getPixelsHigh()) *
                 Texture2D::bytesPerPixel(texture->getPixelFormat());
    }
    char total[96];
    std::snprintf(total, sizeof(total), "%zu textures, %.1f KiB", textures_.size(), static_cast<double>(bytes) / 1024);
    return info + total;
}

// --- async --------------------------------------------------------------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, AsyncCallback callback, PixelFormat format) {
    ENGINE_ASSERT_ENGINE_THREAD();
    std::string key = resolveKey(path);
    if (key.empty()) {
        logWarning("[render] image file not found: %s", path.c_str());
        if (callback) {
            callback(nullptr);
        }
        return;
    }
    auto found = textures_.find(key);
    if (found == textures_.end() && knownToFail(key)) {
        if (callback) {
            callback(nullptr);
        }
        return;
    }
    // Nothing to wait for, or nothing to carry a result back: the callback runs before this method
    // returns.
    if (found != textures_.end() || !scheduler_) {
        Texture2D* texture = found != textures_.end() ? found->second.get() : addImage(key, format);
        if (callback) {
            callback(texture);
        }
        return;
    }
    AsyncRequest request;
    request.fullPath = key;
    request.format = format;
    // Tickets rather than paths identify requests, so two pending adds of one file each keep their
    // own callback.
    request.ticket = nextTicket_++;
    // Stored before the request is queued and kept out of it, so the worker never handles the
    // callback.
    callbacks_.emplace(request.ticket, std::make_pair(key, std::move(callback)));
    startWorker();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(request));
    }
    wake_.notify_one();
}

void TextureCache::unbindImageAsync(const std::string& path) {
    std::string key = resolveKey(path);
    for (auto& entry : callbacks_) {
        // The plain path is compared too, for a file that no longer resolves but was asked for by
        // its full path.
        if (entry.second.first == key || entry.second.first == path) {
            // Emptied, not erased: the request still runs, and `deliver` removes the entry.
            entry.second.second = nullptr;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    for (auto& entry : callbacks_) {
        entry.second.second = nullptr;
    }
}

void TextureCache::startWorker() {
    // The thread starts with the first request that needs it and then serves the rest until the
    // destructor joins it.
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { workerLoop(); });
    }
}

void TextureCache::workerLoop() {
    for (;;) {
        AsyncRequest request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The condition is tested before sleeping, so a request queued before the worker got
            // here is not missed.
            wake_.wait(lock, [this] { return quit_ || !requests_.empty(); });
            // Quitting wins over requests still waiting.
            if (quit_) {
                return;
            }
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        // Shared so that copying the posted function does not copy the pixels.
        auto image = std::make_shared<Image>();
        // The result is not tested here; `deliver` takes an empty image as the failure.
        image->initWithImageFile(request.fullPath);
        // The cache may be gone by the time the engine thread runs this; the link tells.
        std::shared_ptr<Link> link = link_;
        scheduler_->performFunctionInEngineThread([link, request, image]() {
            // This runs on the engine thread, as the destructor does, so the cache cannot go away
            // between the test and the call.
            if (link->cache != nullptr) {
                link->cache->deliver(request, std::move(*image));
            }
        });
    }
}

void TextureCache::deliver(const AsyncRequest& request, Image image) {
    // Looked up again because a synchronous add or an earlier request for the same file may have
    // filled the key meanwhile; the newly decoded image is then dropped.
    Texture2D* texture = getTextureForKey(request.fullPath);
    if (texture == nullptr && !image.isEmpty()) {
        texture = addImage(image, request.fullPath, request.format);
    } else if (texture == nullptr) {
        failed_.insert(request.fullPath);
    }
    auto found = callbacks_.find(request.ticket);
    if (found == callbacks_.end()) {
        return;
    }
    // Moved out and erased before the call, so the callback may add or unbind images without
    // disturbing an iterator still in use.
    AsyncCallback callback = std::move(found->second.second);
    callbacks_.erase(found);
    if (callback) {
        callback(texture);
    }
}

} // namespace engine
