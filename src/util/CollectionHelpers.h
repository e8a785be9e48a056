#pragma once

namespace engine {
class Ref;
class RefArray;
} // namespace engine

// Helpers over the engine's object arrays. Engine thread (they touch reference counts).

/// A new array (autoreleased) with the same elements in a uniformly random order. Null gives an empty array.
engine::RefArray* GetRandomArray(engine::RefArray* array);

/// Shuffles the array in place the same way. Null is ignored.
void doRandomArray(engine::RefArray* array);

/// Index of the first element that is the same object, else -1.
int arrayIndexOfObject(engine::RefArray* array, engine::Ref* object);

/// arrayIndexOfObject(...) >= 0.
bool arrayContainsObject(engine::RefArray* array, engine::Ref* object);

/// True when some element is a text object (engine::RefString) equal to `text`.
bool arrayContainsString(engine::RefArray* array, engine::Ref* text);
