#include "util/CollectionHelpers.h"

#include "engine/base/RefArray.h"
#include "engine/base/RefPtr.h"
#include "engine/base/RefString.h"

#include <random>
#include <vector>

namespace {

std::mt19937& randomSource() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Draws the remaining elements one by one, each uniformly among those left, appending them to `out`.
void drawInRandomOrder(std::vector<engine::Ref*> work, engine::RefArray* out) {
    while (!work.empty()) {
        std::uniform_int_distribution<size_t> pick(0, work.size() - 1);
        size_t index = pick(randomSource());
        out->addObject(work[index]);
        work.erase(work.begin() + static_cast<long>(index));
    }
}

} // namespace

engine::RefArray* GetRandomArray(engine::RefArray* array) {
    auto* result = engine::RefArray::create();
    if (array) {
        drawInRandomOrder(array->data(), result);
    }
    return result;
}

void doRandomArray(engine::RefArray* array) {
    if (!array || array->count() < 2) {
        return;
    }
    // Hold the elements while the array is emptied, so none is freed in between.
    std::vector<engine::RefPtr<engine::Ref>> held(array->begin(), array->end());
    std::vector<engine::Ref*> work = array->data();
    array->removeAllObjects();
    drawInRandomOrder(std::move(work), array);
}

int arrayIndexOfObject(engine::RefArray* array, engine::Ref* object) {
    if (!array) {
        return -1;
    }
    for (size_t i = 0; i < array->count(); ++i) {
        if (array->getObjectAtIndex(i) == object) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool arrayContainsObject(engine::RefArray* array, engine::Ref* object) {
    return arrayIndexOfObject(array, object) >= 0;
}

bool arrayContainsString(engine::RefArray* array, engine::Ref* text) {
    auto* wanted = dynamic_cast<engine::RefString*>(text);
    if (!array || !wanted) {
        return false;
    }
    for (engine::Ref* element : *array) {
        auto* candidate = dynamic_cast<engine::RefString*>(element);
        if (candidate && candidate->getString() == wanted->getString()) {
            return true;
        }
    }
    return false;
}
