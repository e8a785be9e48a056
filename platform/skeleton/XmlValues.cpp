#include "skeleton/XmlValues.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace skeleton {

std::string Place::str() const {
    std::string text = parent ? parent->str() + " " : std::string();
    text += label;
    if (index >= 0) {
        text += " " + std::to_string(index);
    }
    if (name) {
        text += std::string(" '") + name + "'";
    }
    return text;
}

XmlValues::XmlValues(const std::string& file, const pugi::xml_node& node, const Place& place)
    : file_(file), node_(node), place_(place) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (count_ == kGathered) {
            more_ = true;
            break;
        }
        names_[count_] = attribute.name();
        values_[count_] = attribute.value();
        ++count_;
    }
}

const char* XmlValues::find(const char* name) const {
    for (int i = 0; i < count_; ++i) {
        if (names_[i][0] == name[0] && std::strcmp(names_[i], name) == 0) {
            return values_[i];
        }
    }
    if (!more_) {
        return nullptr;
    }
    const pugi::xml_attribute attribute = node_.attribute(name);
    return attribute ? attribute.value() : nullptr;
}

std::string_view XmlValues::text(const char* name) const {
    const char* value = find(name);
    return value ? std::string_view(value) : std::string_view();
}

float XmlValues::number(const char* name, float fallback) const {
    const char* text = find(name);
    if (!text) {
        return fallback;
    }
    const char* textEnd = text + std::strlen(text);
    double value = 0.0;
    // from_chars is the fast path; strtod still takes what it alone accepts (leading blanks, '+', hex).
    const std::from_chars_result fast = std::from_chars(text, textEnd, value);
    bool whole = fast.ec == std::errc() && fast.ptr == textEnd;
    if (!whole) {
        char* end = nullptr;
        value = std::strtod(text, &end);
        whole = end != text && *end == '\0';
    }
    if (!whole || !std::isfinite(value) || std::fabs(value) > 1e30) {
        engine::logWarning("[skeleton] %s: %s: %s=\"%s\" is not a number; using %g", file_.c_str(),
                           place_.str().c_str(), name, text, static_cast<double>(fallback));
        return fallback;
    }
    return static_cast<float>(value);
}

int XmlValues::integer(const char* name, int fallback) const {
    const char* text = find(name);
    if (!text) {
        return fallback;
    }
    const char* textEnd = text + std::strlen(text);
    int fast = 0;
    const std::from_chars_result result = std::from_chars(text, textEnd, fast);
    if (result.ec == std::errc() && result.ptr == textEnd) {
        return fast;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        engine::logWarning("[skeleton] %s: %s: %s=\"%s\" is not a whole number; using %d", file_.c_str(),
                           place_.str().c_str(), name, text, fallback);
        return fallback;
    }
    return static_cast<int>(value);
}

bool XmlValues::flag(const char* name, bool fallback) const {
    const char* value = find(name);
    if (!value) {
        return fallback;
    }
    const char first = value[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

} // namespace skeleton
