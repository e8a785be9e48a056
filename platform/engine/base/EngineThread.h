#pragma once

#include <cassert>

namespace engine {

/// The engine thread is the one that created the director (or last called `markEngineThread`).
void markEngineThread();
bool isEngineThread();

} // namespace engine

/// Debug-build check at the top of functions that touch engine state.
#define ENGINE_ASSERT_ENGINE_THREAD() assert(::engine::isEngineThread() && "called off the engine thread")
