#pragma once

#include "engine/base/Value.h"

#include <cstddef>
#include <string>

namespace engine {

/// Reads XML property lists (plist, dict, array, key, string, integer, real, true, false, date, data) into Values.
/// Dates stay as their text; data is base64-decoded into a string of bytes; an integer beyond int's range becomes a
/// double. Used by FileUtils; any thread.
class PropertyListReader {
public:
    /// The root value, or null with one log line naming `origin` and what was wrong (malformed XML, an unknown
    /// element, a key without a value, a bad number or base64 text, a root of another kind than `expected`).
    /// `expected` Null accepts any root kind. Never answers a partly read tree.
    static Value read(const void* data, size_t size, const std::string& origin, Value::Type expected);
};

} // namespace engine
