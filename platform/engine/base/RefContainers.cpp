/*
 * Implements the engine's counted text and array objects. Both are created with a count of 1 and
 * handed straight to the autorelease pool. The array retains on every insertion and releases on
 * every removal, so an object added twice carries two of its references.
 */
#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

namespace engine {

RefString* RefString::create(const std::string& text) {
    auto* object = new RefString(text);
    object->autorelease();
    return object;
}

int RefString::intValue() const { return std::atoi(text_.c_str()); }

float RefString::floatValue() const { return static_cast<float>(std::atof(text_.c_str())); }

bool RefString::boolValue() const {
    if (strcasecmp(text_.c_str(), "true") == 0 || strcasecmp(text_.c_str(), "yes") == 0) {
        return true;
    }
    // Other text counts by its leading number: "0.5" is true, while "0" and "abc" are false.
    return std::atof(text_.c_str()) != 0.0;
}

RefArray* RefArray::create() {
    auto* array = new RefArray();
    array->autorelease();
    return array;
}

RefArray::~RefArray() { removeAllObjects(); }

void RefArray::addObject(Ref* object) {
    if (object) {
        object->retain();
        objects_.push_back(object);
    }
}

void RefArray::insertObject(Ref* object, size_t index) {
    if (object) {
        object->retain();
        // An index past the end is clamped, so the object is appended.
        objects_.insert(objects_.begin() + static_cast<long>(std::min(index, objects_.size())), object);
    }
}

void RefArray::removeObjectAtIndex(size_t index) {
    if (index < objects_.size()) {
        // Taken out of the array before the release, which may run a destructor that looks at this
        // array again.
        Ref* object = objects_[index];
        objects_.erase(objects_.begin() + static_cast<long>(index));
        object->release();
    }
}

void RefArray::removeObject(Ref* object) {
    auto it = std::find(objects_.begin(), objects_.end(), object);
    if (it != objects_.end()) {
        removeObjectAtIndex(static_cast<size_t>(it - objects_.begin()));
    }
}

void RefArray::removeAllObjects() {
    // The array is already empty when the releases start, so destructors that reach back into it
    // cannot disturb the loop.
    std::vector<Ref*> held;
    held.swap(objects_);
    for (Ref* object : held) {
        object->release();
    }
}

bool RefArray::containsObject(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

} // namespace engine
