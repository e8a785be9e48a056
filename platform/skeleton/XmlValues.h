#pragma once

#include <pugixml.hpp>

#include <string>

namespace skeleton {

/// Reads attribute values of the skeleton and atlas files. A value that is present but not a finite number
/// (or an int out of range) gives the default and a log line naming `file` and `place`. Any thread.
class XmlValues {
public:
    XmlValues(const std::string& file, const pugi::xml_node& node, std::string place)
        : file_(file), node_(node), place_(std::move(place)) {}

    bool has(const char* name) const { return static_cast<bool>(node_.attribute(name)); }
    std::string text(const char* name) const { return node_.attribute(name).as_string(); }
    float number(const char* name, float fallback) const;
    int integer(const char* name, int fallback) const;
    bool flag(const char* name, bool fallback) const;
    const std::string& place() const { return place_; }
    const std::string& file() const { return file_; }

private:
    const std::string& file_;
    pugi::xml_node node_;
    std::string place_;
};

} // namespace skeleton
