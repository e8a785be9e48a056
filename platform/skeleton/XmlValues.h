#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace skeleton {

/// Where a value sits in a file, for log lines: "<label>[ index][ 'name']" after its parent's text. The text is
/// built only when a line is written, so reading a well-formed file makes no strings for it. `parent` and `name`
/// must outlive the place (they sit on the reader's stack).
struct Place {
    const Place* parent = nullptr;
    const char* label = "";
    const char* name = nullptr;
    int index = -1;

    std::string str() const;
};

/// Reads attribute values of the skeleton and atlas files. A value that is present but not a finite number
/// (or an int out of range) gives the default and a log line naming `file` and `place`. Any thread.
class XmlValues {
public:
    XmlValues(const std::string& file, const pugi::xml_node& node, const Place& place);

    bool has(const char* name) const { return find(name) != nullptr; }
    /// Empty when absent; points into the document, so valid while it lives.
    std::string_view text(const char* name) const;
    float number(const char* name, float fallback) const;
    int integer(const char* name, int fallback) const;
    /// Present values starting with 1, t, T, y or Y are true, any other false.
    bool flag(const char* name, bool fallback) const;
    const Place& place() const { return place_; }
    const std::string& file() const { return file_; }

private:
    /// The value of the first attribute called `name`, or null.
    const char* find(const char* name) const;

    // The attributes are gathered in one walk, so that each look-up scans a small array instead of the
    // document's list; elements with more fall back to the document for the rest.
    static constexpr int kGathered = 12;

    const std::string& file_;
    pugi::xml_node node_;
    const Place& place_;
    const char* names_[kGathered];
    const char* values_[kGathered];
    int count_ = 0;
    bool more_ = false;
};

} // namespace skeleton
