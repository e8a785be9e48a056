#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace host {

/// The kinds a host operation's arguments and results take, named after their JNI signature letters.
/// `None` is "no answer" (missing class or method, no bridge, a thrown exception); `Void` is the answer of a
/// successful "V" call; `Object` appears only as the result of an accessor such as "getInstance".
enum class ValueType { None, Void, Int, Long, Float, Double, Boolean, String, StringArray, Object };

const char* toString(ValueType type);

/// One argument or result of a host operation. A plain value type; texts are UTF-8.
///
/// The `as...` readers answer the held value when it has that kind and 0, false or an empty text / list
/// otherwise, so a missing host answer reads as the documented empty result without checks at every caller.
class Value {
public:
    /// No answer.
    Value() = default;
    Value(int32_t v) : data_(v) {}
    Value(int64_t v) : data_(v) {}
    Value(float v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(bool v) : data_(v) {}
    Value(const char* v); ///< nullptr gives an empty text
    Value(std::string v) : data_(std::move(v)) {}
    Value(std::vector<std::string> v) : data_(std::move(v)) {}

    /// The answer of a void operation that reached the host.
    static Value voidResult();

    ValueType type() const;
    /// False for `None`: the host could not be reached or did not answer.
    bool answered() const { return type() != ValueType::None; }

    int32_t asInt() const;
    int64_t asLong() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    const std::string& asString() const;
    const std::vector<std::string>& asStringArray() const;

    /// A short readable form for log lines and test messages, e.g. `"text"`, `3`, `7L`, `[a, b]`.
    std::string describe() const;

    bool operator==(const Value& other) const { return data_ == other.data_; }
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    struct VoidTag {
        bool operator==(const VoidTag&) const { return true; }
    };
    // The order follows ValueType so that index() maps onto it.
    std::variant<std::monostate, VoidTag, int32_t, int64_t, float, double, bool, std::string, std::vector<std::string>>
        data_;
};

std::ostream& operator<<(std::ostream& out, const Value& value);

} // namespace host
