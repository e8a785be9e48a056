#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Image.h"
#include "engine/render/Texture2D.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace engine {

class Scheduler;

/// Textures by key: an image file's full path (resolved through FileUtils' search paths) or a key the caller
/// gives with an already decoded image. The cache retains every texture it holds, so a texture nobody else uses
/// has a reference count of 1 and goes with `removeUnusedTextures`.
///
/// One cache per engine, meant to be owned by the director (created with its scheduler); until the director
/// holds it, whoever needs a cache creates one with `create` and keeps it retained. Engine thread only, except that
/// decoding for `addImageAsync` runs on the cache's own worker thread.
class TextureCache : public Ref {
public:
    using AsyncCallback = std::function<void(Texture2D* texture)>;

    /// Autoreleased. `scheduler` (retained; may be null) carries async results back to the engine thread; without
    /// one, async adds decode synchronously.
    static TextureCache* create(Scheduler* scheduler = nullptr);
    ~TextureCache() override;

    /// The cached texture of the file, or a new one decoded from it now; null with a log line when the file is
    /// missing or not a picture. A file that failed to read or decode is remembered and not read again (null, no
    /// warning) until `removeTextureForKey`, `removeUnusedTextures`, `removeAllTextures` or `reloadTexture` names
    /// it. Not autoreleased for the caller: the cache holds it.
    Texture2D* addImage(const std::string& path, PixelFormat format = PixelFormat::Default);
    /// The texture cached under `key`, or a new one made from `image` and cached under `key`.
    Texture2D* addImage(const Image& image, const std::string& key, PixelFormat format = PixelFormat::Default);
    /// Decodes the file on the worker thread and creates the texture on the engine thread (through the
    /// scheduler's queue, at the start of a later frame); `callback` then gets it, or null when the file could not
    /// be read. A file already cached, or remembered as failed, calls back at once.
    void addImageAsync(const std::string& path, AsyncCallback callback, PixelFormat format = PixelFormat::Default);
    /// Forgets the callbacks of pending async adds (of one file / of all); the decoding still fills the cache.
    void unbindImageAsync(const std::string& path);
    void unbindAllImageAsync();

    /// By key, by file name (resolved) or by full path; null when not cached.
    Texture2D* getTextureForKey(const std::string& key) const;
    /// Reads the file again into the cached texture (the same object, so sprites showing it update), or adds it
    /// when it is not cached (even when it failed before). False with a log line when the file cannot be read; the
    /// old picture then stays.
    bool reloadTexture(const std::string& path);

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    /// Drops every texture only the cache holds (reference count 1), and forgets which files failed.
    void removeUnusedTextures();
    /// Drops every texture and forgets which files failed.
    void removeAllTextures();

    size_t getTextureCount() const { return textures_.size(); }
    /// One line per texture ("<key> <size> <format> refs=<n>") and a total, for diagnostics.
    std::string getCachedTextureInfo() const;

private:
    struct AsyncRequest {
        std::string fullPath;
        PixelFormat format = PixelFormat::Default;
        uint64_t ticket = 0;
    };
    /// Shared with queued engine-thread functions, which may outlive the cache; touched on the engine thread only.
    struct Link {
        TextureCache* cache = nullptr;
    };

    TextureCache() = default;
    std::string resolveKey(const std::string& path) const;
    /// Whether the file failed before (logged at debug level, as the warning was given then).
    bool knownToFail(const std::string& key) const;
    void startWorker();
    void workerLoop();
    void deliver(const AsyncRequest& request, Image image);

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    /// Full paths that could not be read or decoded; a character asks for its pictures again and again.
    std::unordered_set<std::string> failed_;
    RefPtr<Scheduler> scheduler_;
    std::shared_ptr<Link> link_;

    // Async: requests go to the worker under the mutex; callbacks stay on the engine thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<AsyncRequest> requests_;
    bool quit_ = false;
    std::thread worker_;
    uint64_t nextTicket_ = 1;
    std::unordered_map<uint64_t, std::pair<std::string, AsyncCallback>> callbacks_;
};

} // namespace engine
