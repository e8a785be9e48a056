#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <vector>

namespace engine {

/// The engine's reference-counted array of objects; retains what it holds. Engine thread only.
class RefArray : public Ref {
public:
    /// Autoreleased.
    static RefArray* create();
    ~RefArray() override;

    void addObject(Ref* object); ///< retains; null is refused
    void insertObject(Ref* object, size_t index);
    void removeObjectAtIndex(size_t index);
    void removeObject(Ref* object); ///< first occurrence
    void removeAllObjects();
    size_t count() const { return objects_.size(); }
    /// Null when `index` is out of range.
    Ref* getObjectAtIndex(size_t index) const { return index < objects_.size() ? objects_[index] : nullptr; }
    Ref* getLastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    bool containsObject(const Ref* object) const;
    const std::vector<Ref*>& data() const { return objects_; }

    std::vector<Ref*>::const_iterator begin() const { return objects_.begin(); }
    std::vector<Ref*>::const_iterator end() const { return objects_.end(); }

private:
    RefArray() = default;
    std::vector<Ref*> objects_;
};

} // namespace engine
