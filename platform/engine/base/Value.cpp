/*
 * Implements a value that holds nothing, a scalar, text or one of three containers, and converts
 * it on request. Containers sit behind owning pointers, so copying clones the whole tree, while
 * moving passes the pointer on and leaves the source null. The const readers fall back to zero,
 * empty text or a shared empty container when the type does not fit; the non-const container
 * accessors instead turn the value into that container. Comparison and the indented description
 * walk the tree recursively.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

// Function-local, so readers used during another file's static set-up never see an unconstructed container.
template <typename Container> const Container& emptyOf() {
    static const Container empty;
    return empty;
}

// Saturating, so that a huge or NaN double never reaches an undefined conversion.
int clampToInt(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (d <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    // Both limits are exact as doubles, so whatever gets here fits and is truncated toward zero:
    // 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(d);
}

// Reads the number the text starts with: "12px" gives 12, and text without leading digits, "false"
// included, gives 0.
int intFromText(const std::string& s) {
    if (s == "true") {
        return 1;
    }
    // A successful strtoll leaves errno alone, so an old ERANGE would otherwise pass for an
    // overflow here.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 10);
    // "2.5e3" or "1e9" read as numbers, not as their leading digits.
    if (end != s.c_str() && (*end == '.' || *end == 'e' || *end == 'E')) {
        // "2.5e3" becomes 2500 rather than 2. A mere letter after the digits does no harm: for
        // "12em" strtod stops at 12 as well.
        return clampToInt(std::strtod(s.c_str(), nullptr));
    }
    if (errno == ERANGE || n > INT_MAX || n < INT_MIN) {
        // On overflow strtoll returns its own lowest or highest value, so the sign of `n` still
        // picks the right limit.
        return n < 0 ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(n);
}

double doubleFromText(const std::string& s) {
    if (s == "true") {
        return 1.0;
    }
    return std::strtod(s.c_str(), nullptr);
}

// The shortest text that reads back as the same number.
template <typename T> std::string shortestText(T v, int minDigits, int maxDigits) {
    char buffer[40];
    // Tries more digits until the text reads back unchanged. The float 0.1 passes at 6 digits as
    // "0.1", while a third needs 8, "0.33333334". NaN never equals itself, so it runs through all
    // the rounds and keeps the last text.
    for (int digits = minDigits; digits <= maxDigits; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(v));
        if (static_cast<T>(std::strtod(buffer, nullptr)) == v) {
            break;
        }
    }
    return buffer;
}

// Gives the description a fixed order, whatever order the map iterates in.
template <typename Map> std::vector<typename Map::key_type> sortedKeys(const Map& map) {
    std::vector<typename Map::key_type> keys;
    keys.reserve(map.size());
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Declared ahead because `describe` and `describeEntry` call each other.
void describe(const Value& v, int depth, std::string& out);

void describeEntry(const std::string& key, const Value& v, int depth, std::string& out) {
    // Two spaces per level. Containers indent their closing bracket by their own depth, so it
    // lines up with the key that opened them.
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += key;
    out += ": ";
    describe(v, depth, out);
    out += "\n";
}

void describe(const Value& v, int depth, std::string& out) {
    switch (v.getType()) {
    case Value::Type::Null:
        out += "null";
        return;
    case Value::Type::String:
        out += "\"" + v.asString() + "\"";
        return;
    case Value::Type::Vector: {
        out += "[\n";
        const ValueVector& items = v.asValueVector();
        for (size_t i = 0; i < items.size(); ++i) {
            describeEntry(std::to_string(i), items[i], depth + 1, out);
        }
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += "]";
        return;
    }
    case Value::Type::Map: {
        out += "{\n";
        const ValueMap& map = v.asValueMap();
        for (const std::string& key : sortedKeys(map)) {
            describeEntry(key, map.at(key), depth + 1, out);
        }
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += "}";
        return;
    }
    case Value::Type::IntKeyMap: {
        out += "{\n";
        const ValueMapIntKey& map = v.asIntKeyMap();
        for (int key : sortedKeys(map)) {
            describeEntry(std::to_string(key), map.at(key), depth + 1, out);
        }
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += "}";
        return;
    }
    default:
        out += v.asString();
        return;
    }
}

// Compares the contents, since == on the pointers themselves would compare addresses. Neither may
// be null.
template <typename T> bool samePointee(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
    return *a == *b;
}

} // namespace

const Value Value::Null;

// A null pointer becomes empty text, not a null value.
Value::Value(const char* v) : data_(std::string(v ? v : "")) {}
Value::Value(std::string v) : data_(std::move(v)) {}
Value::Value(ValueVector v) : data_(std::make_unique<ValueVector>(std::move(v))) {}
Value::Value(ValueMap v) : data_(std::make_unique<ValueMap>(std::move(v))) {}
Value::Value(ValueMapIntKey v) : data_(std::make_unique<ValueMapIntKey>(std::move(v))) {}

Value::Value(const Value& other) {
    std::visit(
        [this](const auto& field) {
            using T = std::decay_t<decltype(field)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<ValueVector>> ||
                          std::is_same_v<T, std::unique_ptr<ValueMap>> ||
                          std::is_same_v<T, std::unique_ptr<ValueMapIntKey>>) {
                // The owning pointer cannot be copied, so a new container is built from the old
                // one's contents; its elements are copied by this same constructor, level by
                // level.
                data_ = std::make_unique<typename T::element_type>(*field);
            } else {
                data_ = field;
            }
        },
        other.data_);
}

Value::Value(Value&& other) noexcept : data_(std::move(other.data_)) {
    // A moved-from variant keeps its alternative, so without this `other` would still claim to be
    // a container while its pointer is null, and the accessors would dereference it.
    other.data_ = std::monostate();
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // Copying first matters when `other` lives inside this value's own tree, which the
        // assignment destroys. It also leaves this value unchanged if the copy throws.
        Value copy(other);
        data_ = std::move(copy.data_);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Moving through a temporary keeps `other` valid when it lives inside this value's own tree.
        Data taken = std::move(other.data_);
        other.data_ = std::monostate();
        data_ = std::move(taken);
    }
    return *this;
}

Value::~Value() = default;

bool Value::isNumber() const {
    Type t = getType();
    return t == Type::Integer || t == Type::Float || t == Type::Double;
}

bool Value::asBool() const {
    switch (getType()) {
    case Type::Boolean:
        return std::get<bool>(data_);
    case Type::String: {
        const std::string& s = std::get<std::string>(data_);
        if (s == "true") {
            return true;
        }
        if (s == "false") {
            return false;
        }
        // Only the exact lower-case words are special; other text is true when its leading number
        // is not zero, so "0.5" is true but "yes" is false.
        return doubleFromText(s) != 0.0;
    }
    default:
        // Null and containers read as 0.0, so even a filled container is false.
        return asDouble() != 0.0;
    }
}

int Value::asInt() const {
    switch (getType()) {
    case Type::Boolean:
        return std::get<bool>(data_) ? 1 : 0;
    case Type::Integer:
        return std::get<int>(data_);
    case Type::Float:
        return clampToInt(std::get<float>(data_));
    case Type::Double:
        return clampToInt(std::get<double>(data_));
    case Type::String:
        return intFromText(std::get<std::string>(data_));
    default:
        return 0;
    }
}

float Value::asFloat() const {
    return getType() == Type::Float ? std::get<float>(data_) : static_cast<float>(asDouble());
}

double Value::asDouble() const {
    switch (getType()) {
    case Type::Boolean:
        return std::get<bool>(data_) ? 1.0 : 0.0;
    case Type::Integer:
        return std::get<int>(data_);
    case Type::Float:
        return std::get<float>(data_);
    case Type::Double:
        return std::get<double>(data_);
    case Type::String:
        return doubleFromText(std::get<std::string>(data_));
    default:
        return 0.0;
    }
}

std::string Value::asString() const {
    switch (getType()) {
    case Type::Boolean:
        return std::get<bool>(data_) ? "true" : "false";
    case Type::Integer:
        return std::to_string(std::get<int>(data_));
    case Type::Float:
        // Six digits are the most a float is sure to keep and nine always identify it; for a
        // double the same bounds are 15 and 17.
        return shortestText(std::get<float>(data_), 6, 9);
    case Type::Double:
        return shortestText(std::get<double>(data_), 15, 17);
    case Type::String:
        return std::get<std::string>(data_);
    default:
        return "";
    }
}

const ValueVector& Value::asValueVector() const {
    return getType() == Type::Vector ? *std::get<std::unique_ptr<ValueVector>>(data_) : emptyOf<ValueVector>();
}

// Unlike the const overload, this changes the value: anything but a vector is discarded and
// replaced by an empty one. The returned reference lasts only until the value is given other
// contents or destroyed.
ValueVector& Value::asValueVector() {
    if (getType() != Type::Vector) {
        data_ = std::make_unique<ValueVector>();
    }
    return *std::get<std::unique_ptr<ValueVector>>(data_);
}

const ValueMap& Value::asValueMap() const {
    return getType() == Type::Map ? *std::get<std::unique_ptr<ValueMap>>(data_) : emptyOf<ValueMap>();
}

ValueMap& Value::asValueMap() {
    // As with vectors, another type is replaced, an int-keyed map included: its entries are not
    // converted.
    if (getType() != Type::Map) {
        data_ = std::make_unique<ValueMap>();
    }
    return *std::get<std::unique_ptr<ValueMap>>(data_);
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return getType() == Type::IntKeyMap ? *std::get<std::unique_ptr<ValueMapIntKey>>(data_) : emptyOf<ValueMapIntKey>();
}

ValueMapIntKey& Value::asIntKeyMap() {
    if (getType() != Type::IntKeyMap) {
        data_ = std::make_unique<ValueMapIntKey>();
    }
    return *std::get<std::unique_ptr<ValueMapIntKey>>(data_);
}

bool Value::operator==(const Value& other) const {
    // No conversion takes place, so the integer 1 and the double 1.0 differ. Equal types also
    // guarantee that the `std::get` below finds the same alternative in `other`.
    if (getType() != other.getType()) {
        return false;
    }
    return std::visit(
        [&other](const auto& field) {
            using T = std::decay_t<decltype(field)>;
            const T& theirs = std::get<T>(other.data_);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return true;
            } else if constexpr (std::is_same_v<T, std::unique_ptr<ValueVector>> ||
                                 std::is_same_v<T, std::unique_ptr<ValueMap>> ||
                                 std::is_same_v<T, std::unique_ptr<ValueMapIntKey>>) {
                // Goes through the container's own ==, which comes back to this operator for each
                // pair of elements it compares.
                return samePointee(field, theirs);
            } else {
                return field == theirs;
            }
        },
        data_);
}

std::string Value::getDescription() const {
    std::string out;
    describe(*this, 0, out);
    return out;
}

} // namespace engine
