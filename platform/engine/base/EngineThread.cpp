#include "engine/base/EngineThread.h"

#include <atomic>
#include <thread>

namespace engine {
namespace {
std::atomic<std::thread::id> engineThreadId{std::thread::id()};
}

void markEngineThread() { engineThreadId.store(std::this_thread::get_id()); }

bool isEngineThread() {
    std::thread::id id = engineThreadId.load();
    // Before any director exists, whoever calls is the engine thread (static set-up, simple tests).
    return id == std::thread::id() || id == std::this_thread::get_id();
}

} // namespace engine
