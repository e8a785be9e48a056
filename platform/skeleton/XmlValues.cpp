#include "skeleton/XmlValues.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace skeleton {

float XmlValues::number(const char* name, float fallback) const {
    const pugi::xml_attribute attribute = node_.attribute(name);
    if (!attribute) {
        return fallback;
    }
    const char* text = attribute.value();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e30) {
        engine::logWarning("[skeleton] %s: %s: %s=\"%s\" is not a number; using %g", file_.c_str(), place_.c_str(),
                           name, text, static_cast<double>(fallback));
        return fallback;
    }
    return static_cast<float>(value);
}

int XmlValues::integer(const char* name, int fallback) const {
    const pugi::xml_attribute attribute = node_.attribute(name);
    if (!attribute) {
        return fallback;
    }
    const char* text = attribute.value();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        engine::logWarning("[skeleton] %s: %s: %s=\"%s\" is not a whole number; using %d", file_.c_str(),
                           place_.c_str(), name, text, fallback);
        return fallback;
    }
    return static_cast<int>(value);
}

bool XmlValues::flag(const char* name, bool fallback) const {
    const pugi::xml_attribute attribute = node_.attribute(name);
    return attribute ? attribute.as_bool(fallback) : fallback;
}

} // namespace skeleton
