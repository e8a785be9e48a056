#pragma once

#include <memory>
#include <new>
#include <utility>

namespace engine {

/// An allocator (over `Base`'s storage) whose value-less construct leaves bytes uninitialised: for buffers whose
/// users overwrite every element (decoded pixels, queued quads), so that growing them need not zero them first.
template <typename T, template <typename> class Base = std::allocator> struct UninitialisedAllocator : Base<T> {
    template <typename U> struct rebind { using other = UninitialisedAllocator<U, Base>; };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U, Base>&) noexcept {}
    template <typename U> void construct(U* place) noexcept { ::new (static_cast<void*>(place)) U; }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

} // namespace engine
