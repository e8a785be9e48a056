#pragma once

#include <memory>
#include <vector>

namespace engine {

class Ref;

/// Objects handed over by `Ref::autorelease`; `clear` releases each once, in the order they were added.
/// The director drains the current pool at the end of every frame. Engine thread only; a worker thread that
/// autoreleases must push its own pool first (`PoolManager::ScopedPool`).
class AutoreleasePool {
public:
    void addObject(Ref* object);
    /// Releases every object added so far; objects autoreleased during the drain land in the pool again.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_; ///< empty between drains
    bool clearing_ = false;
};

/// The stack of pools of the calling thread; the bottom pool exists from first use.
class PoolManager {
public:
    static PoolManager& getInstance(); ///< of the calling thread
    AutoreleasePool* getCurrentPool();
    void push();
    void pop(); ///< drains and removes the top pool; the bottom one stays

    /// Pushes a pool for a scope and drains it when the scope ends.
    class ScopedPool {
    public:
        ScopedPool() { PoolManager::getInstance().push(); }
        ~ScopedPool() { PoolManager::getInstance().pop(); }
        ScopedPool(const ScopedPool&) = delete;
        ScopedPool& operator=(const ScopedPool&) = delete;
    };

private:
    PoolManager();
    ~PoolManager();
    std::vector<std::unique_ptr<AutoreleasePool>> pools_;
};

} // namespace engine
