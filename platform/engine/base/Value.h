#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

/// A property-list datum: null, a boolean, a number (int, float or double), a text, or a container of values
/// (vector, map by text, map by int). A plain value type: copying copies the whole tree. Not thread-safe; a value
/// may be read from several threads when none writes it.
///
/// The `as...` readers convert between the scalar kinds with the usual rules (numbers from the leading number of a
/// text, "true" / "false" to and from booleans, a non-zero number is true); a container or null converts to
/// false / 0 / "". The const container readers answer an empty container for any other kind; the mutable ones
/// turn a value of another kind into an empty container of the asked kind first.
class Value {
public:
    enum class Type { Null, Boolean, Integer, Float, Double, String, Vector, Map, IntKeyMap };

    /// A shared null value, for readers that answer a reference.
    static const Value Null;

    Value() = default;
    Value(bool v) : data_(v) {}
    Value(int v) : data_(v) {}
    Value(float v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(const char* v); ///< nullptr gives an empty text
    Value(std::string v);
    Value(ValueVector v);
    Value(ValueMap v);
    Value(ValueMapIntKey v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    Type getType() const { return static_cast<Type>(data_.index()); }
    bool isNull() const { return getType() == Type::Null; }
    /// Integer, Float or Double.
    bool isNumber() const;

    bool asBool() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    std::string asString() const;

    const ValueVector& asValueVector() const;
    ValueVector& asValueVector();
    const ValueMap& asValueMap() const;
    ValueMap& asValueMap();
    const ValueMapIntKey& asIntKeyMap() const;
    ValueMapIntKey& asIntKeyMap();

    /// Same kind and same content (an Integer 1 is not equal to a Double 1.0).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    /// A readable, indented dump for logs and test failures; map entries in key order.
    std::string getDescription() const;

private:
    // Containers live behind pointers so that Value can hold containers of itself; copies are deep.
    using Data = std::variant<std::monostate, bool, int, float, double, std::string, std::unique_ptr<ValueVector>,
                              std::unique_ptr<ValueMap>, std::unique_ptr<ValueMapIntKey>>;
    Data data_;
};

} // namespace engine
