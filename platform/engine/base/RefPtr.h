/*
 * Ties retain and release to the lifetime of a small handle. Taking a raw pointer or copying a
 * handle retains, moving passes the reference on with the count unchanged, and every release goes
 * through `reset`.
 */
#pragma once

#include "engine/base/Ref.h"

#include <utility>

namespace engine {

/// Holds one retained reference to an engine object; releases it when reset or destroyed.
template <typename T> class RefPtr {
public:
    RefPtr() = default;
    // The caller's own reference is not taken over: a new object wrapped here has a count of 2
    // until its creator releases it.
    RefPtr(T* object) : object_(object) { // NOLINT: implicit by design, like a raw pointer
        if (object_) {
            object_->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other) {
        // Retains the new object before `copy` releases the old one on leaving, so self-assignment
        // cannot drop the last reference.
        RefPtr copy(other);
        std::swap(object_, copy.object_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    RefPtr& operator=(T* object) { return *this = RefPtr(object); }

    void reset() {
        if (object_) {
            // Cleared before the release, so a destructor that comes back to this handle finds it
            // empty.
            std::exchange(object_, nullptr)->release();
        }
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const T* other) const { return object_ == other; }
    bool operator!=(const T* other) const { return object_ != other; }

private:
    T* object_ = nullptr;
};

} // namespace engine
