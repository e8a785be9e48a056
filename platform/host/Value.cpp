/*
 * Implements the tagged value that carries arguments and answers of host calls. The variant's
 * index is the kind, and the readers test the held alternative, falling back to an empty result
 * instead of throwing. The text forms made here serve logs and test messages and build on those
 * same readers.
 */
#include "host/Value.h"

#include <ostream>

namespace host {

namespace {
// The fallbacks live at file scope because asString and asStringArray return references, which
// must not point to a temporary.
const std::string kEmptyText;
const std::vector<std::string> kEmptyList;

// Looks for exactly the type T and converts nothing, so asLong() on a Value holding the int 3
// answers 0, not 3.
template <typename T, typename V> T read(const V& data) {
    const T* held = std::get_if<T>(&data);
    return held ? *held : T{};
}
} // namespace

const char* toString(ValueType type) {
    switch (type) {
    case ValueType::None:
        return "none";
    case ValueType::Void:
        return "void";
    case ValueType::Int:
        return "int";
    case ValueType::Long:
        return "long";
    case ValueType::Float:
        return "float";
    case ValueType::Double:
        return "double";
    case ValueType::Boolean:
        return "boolean";
    case ValueType::String:
        return "String";
    case ValueType::StringArray:
        return "String[]";
    case ValueType::Object:
        return "Object";
    }
    return "?";
}

Value::Value(const char* v) : data_(std::string(v ? v : "")) {}

Value Value::voidResult() {
    Value v;
    v.data_ = VoidTag{};
    return v;
}

ValueType Value::type() const {
    // Holds only while the variant's alternatives and the enumerators keep the same order:
    // std::monostate is index 0 and None is 0. A new kind has to be inserted at the same place in
    // both.
    return static_cast<ValueType>(data_.index());
}

int32_t Value::asInt() const {
    return read<int32_t>(data_);
}
int64_t Value::asLong() const {
    return read<int64_t>(data_);
}
float Value::asFloat() const {
    return read<float>(data_);
}
double Value::asDouble() const {
    return read<double>(data_);
}
bool Value::asBool() const {
    return read<bool>(data_);
}

// The reference points into this Value when it holds a text, so it must not be used after the
// Value is changed or destroyed.
const std::string& Value::asString() const {
    const std::string* held = std::get_if<std::string>(&data_);
    return held ? *held : kEmptyText;
}

const std::vector<std::string>& Value::asStringArray() const {
    const std::vector<std::string>* held = std::get_if<std::vector<std::string>>(&data_);
    return held ? *held : kEmptyList;
}

std::string Value::describe() const {
    switch (type()) {
    case ValueType::None:
        return "(no answer)";
    case ValueType::Void:
        return "(void)";
    case ValueType::Int:
        return std::to_string(asInt());
    case ValueType::Long:
        return std::to_string(asLong()) + "L";
    case ValueType::Float:
        // std::to_string writes six decimals, so 1.5f reads as 1.500000f.
        return std::to_string(asFloat()) + "f";
    case ValueType::Double:
        return std::to_string(asDouble());
    case ValueType::Boolean:
        return asBool() ? "true" : "false";
    case ValueType::String:
        return "\"" + asString() + "\"";
    case ValueType::StringArray: {
        std::string out = "[";
        for (const std::string& item : asStringArray()) {
            // A size above 1 means an item already follows the bracket, so a separator is due: two
            // items a and b give ["a", "b"]. Quotes inside an item are not escaped.
            out += (out.size() > 1 ? ", \"" : "\"") + item + "\"";
        }
        return out + "]";
    }
    case ValueType::Object:
        break;
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
    return out << value.describe();
}

} // namespace host
