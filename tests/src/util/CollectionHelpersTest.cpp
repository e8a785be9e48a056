#include "util/CollectionHelpers.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

engine::RefArray* makeArray(int count) {
    auto* array = engine::RefArray::create();
    for (int i = 0; i < count; ++i) {
        array->addObject(engine::RefString::create(std::to_string(i)));
    }
    return array;
}

std::vector<engine::Ref*> sorted(const engine::RefArray* array) {
    std::vector<engine::Ref*> elements = array->data();
    std::sort(elements.begin(), elements.end());
    return elements;
}

TEST(CollectionHelpersTest, RandomArrayHoldsTheSameElements) {
    engine::PoolManager::ScopedPool pool;
    engine::RefArray* source = makeArray(20);
    engine::RefArray* shuffled = GetRandomArray(source);
    EXPECT_NE(shuffled, source);
    EXPECT_EQ(source->count(), 20u);
    EXPECT_EQ(sorted(shuffled), sorted(source));
    EXPECT_EQ(GetRandomArray(nullptr)->count(), 0u);
    EXPECT_EQ(GetRandomArray(makeArray(0))->count(), 0u);
}

TEST(CollectionHelpersTest, ShuffleInPlaceKeepsEveryElementAlive) {
    engine::PoolManager::ScopedPool pool;
    engine::RefArray* array = makeArray(10);
    std::vector<engine::Ref*> before = sorted(array);
    std::vector<unsigned> counts;
    for (engine::Ref* element : *array) {
        counts.push_back(element->getReferenceCount());
    }
    doRandomArray(array);
    EXPECT_EQ(sorted(array), before);
    for (engine::Ref* element : *array) {
        EXPECT_EQ(element->getReferenceCount(), counts.front()); // all started equal
    }
    doRandomArray(nullptr);
}

TEST(CollectionHelpersTest, ShuffleIsRoughlyUniform) {
    engine::PoolManager::ScopedPool pool;
    engine::RefArray* array = makeArray(3);
    engine::Ref* first = array->getObjectAtIndex(0);
    std::map<int, int> positions;
    for (int i = 0; i < 3000; ++i) {
        engine::RefArray* shuffled = GetRandomArray(array);
        positions[arrayIndexOfObject(shuffled, first)]++;
    }
    for (int position = 0; position < 3; ++position) {
        EXPECT_GT(positions[position], 800) << position; // expected 1000 each; far outside chance otherwise
    }
}

TEST(CollectionHelpersTest, IndexAndContains) {
    engine::PoolManager::ScopedPool pool;
    engine::RefArray* array = makeArray(3);
    engine::Ref* second = array->getObjectAtIndex(1);
    engine::RefString* lookalike = engine::RefString::create("1");
    EXPECT_EQ(arrayIndexOfObject(array, second), 1);
    EXPECT_EQ(arrayIndexOfObject(array, lookalike), -1);
    EXPECT_EQ(arrayIndexOfObject(nullptr, second), -1);
    EXPECT_TRUE(arrayContainsObject(array, second));
    EXPECT_FALSE(arrayContainsObject(array, lookalike));
    EXPECT_TRUE(arrayContainsString(array, lookalike));
    EXPECT_FALSE(arrayContainsString(array, engine::RefString::create("7")));
    EXPECT_FALSE(arrayContainsString(array, nullptr));
    engine::RefArray* mixed = engine::RefArray::create();
    mixed->addObject(makeArray(0));
    EXPECT_FALSE(arrayContainsString(mixed, lookalike));
}

} // namespace
