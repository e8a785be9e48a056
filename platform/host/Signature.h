#pragma once

#include "host/Value.h"

#include <optional>
#include <string_view>
#include <vector>

namespace host {

/// A parsed JNI method signature restricted to the shapes the system's host operations use:
/// parameters I, J, F, D, Z and Ljava/lang/String;; results V, those five, Ljava/lang/String;,
/// [Ljava/lang/String; and any other object type (only meaningful for accessors such as "getInstance").
struct Signature {
    std::vector<ValueType> params;
    ValueType result = ValueType::Void;

    /// The parsed signature, or nothing for malformed text or unsupported types. Any thread.
    static std::optional<Signature> parse(std::string_view text);

    /// True when `args` has exactly the parameter kinds, in order.
    bool accepts(const std::vector<Value>& args) const;
};

} // namespace host
