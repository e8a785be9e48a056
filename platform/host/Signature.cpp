/*
 * Turns a JNI signature text into a list of kinds and checks arguments against it. The parser eats
 * the text from the front: each takeType call removes the characters of the type it recognised, so
 * the remaining view is the only parsing state. For example "(ILjava/lang/String;)V" gives the
 * parameters Int and String and the result Void.
 */
#include "host/Signature.h"

namespace host {

namespace {
constexpr std::string_view kString = "Ljava/lang/String;";

// Reads one type at the front of `text` and removes it; None when the type is not one we support.
ValueType takeType(std::string_view& text, bool isResult) {
    if (text.empty()) {
        return ValueType::None;
    }
    const char letter = text.front();
    auto take = [&text](size_t count, ValueType type) {
        text.remove_prefix(count);
        return type;
    };
    switch (letter) {
    case 'I':
        return take(1, ValueType::Int);
    case 'J':
        return take(1, ValueType::Long);
    case 'F':
        return take(1, ValueType::Float);
    case 'D':
        return take(1, ValueType::Double);
    case 'Z':
        return take(1, ValueType::Boolean);
    case 'V':
        // Void counts only as a result, so "(V)V" is refused.
        return isResult ? take(1, ValueType::Void) : ValueType::None;
    case '[':
        // For a lone "[" the substr starts at the end of the view, which is allowed and gives an
        // empty piece that does not match.
        if (isResult && text.substr(1, kString.size()) == kString) {
            return take(1 + kString.size(), ValueType::StringArray);
        }
        return ValueType::None;
    case 'L': {
        const size_t end = text.find(';');
        // Refuses a class name without its closing ';' and the empty name "L;".
        if (end == std::string_view::npos || end == 1) {
            return ValueType::None;
        }
        if (text.substr(0, end + 1) == kString) {
            return take(end + 1, ValueType::String);
        }
        return isResult ? take(end + 1, ValueType::Object) : ValueType::None;
    }
    default:
        return ValueType::None;
    }
}
} // namespace

std::optional<Signature> Signature::parse(std::string_view text) {
    if (text.empty() || text.front() != '(') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    Signature sig;
    while (!text.empty() && text.front() != ')') {
        const ValueType type = takeType(text, false);
        if (type == ValueType::None) {
            return std::nullopt;
        }
        sig.params.push_back(type);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    sig.result = takeType(text, true);
    // Text left after the result makes the whole signature malformed, as in "()VV".
    if (sig.result == ValueType::None || !text.empty()) {
        return std::nullopt;
    }
    return sig;
}

bool Signature::accepts(const std::vector<Value>& args) const {
    if (args.size() != params.size()) {
        return false;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        // Kinds must match exactly, with no widening: an Int does not fit a Long parameter.
        if (args[i].type() != params[i]) {
            return false;
        }
    }
    return true;
}

} // namespace host
