/*
 * Turns the attributes of one XML start tag into typed values with defaults, and collects warnings
 * about the bad ones. The XmlValues constructor maps names to ids and notes where the values lie
 * in the reader's data; a number is parsed only when asked for. Parsing goes from a short
 * hand-written form to from_chars and then the C library, and text refused by them all is reported
 * to ParseLog with its Place. ParseLog holds its lines until flush, so a caller can note size()
 * before a trial read and truncate back to it.
 */
#include "skeleton/XmlValues.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace skeleton {

namespace {

// Indexed by Attr when a bad value is logged, so the order must be that of the enum. The assertion
// below compares only the counts: two swapped names would still compile and would put the wrong
// attribute in the log line.
constexpr const char* kAttrNames[] = {
    "name",         "parent",    "x",           "y",          "rotation",
    "skew",         "scaleX",    "scaleY",      "length",     "inheritRotation",
    "inheritScale", "frameRate", "bone",        "z",          "displayIndex",
    "blend",        "alpha",     "red",         "green",      "blue",
    "alphaOffset",  "redOffset", "greenOffset", "blueOffset", "type",
    "pivotX",       "pivotY",    "duration",    "playTimes",  "fadeInTime",
    "scale",        "frame",     "sound",       "action",     "tween",
    "easing",       "curve",     "index",       "imagePath",  "width",
    "height",       "format",    "frameX",      "frameY",     "frameWidth",
    "frameHeight",  "rotated",
};
static_assert(sizeof kAttrNames / sizeof kAttrNames[0] == static_cast<size_t>(Attr::Count), "one name per id");

template <size_t N> bool equals(std::string_view name, const char (&text)[N]) {
    return std::memcmp(name.data(), text, N - 1) == 0; // the caller has matched the length
}

/// `text` with a terminating NUL for strtod / strtol, which need one; short values stay on the stack.
class CString {
public:
    // Up to 63 characters fit in small_ beside the NUL; from 64 on the text goes to large_. data_
    // may point into the object itself, so a copy would still point at the first object's buffer:
    // use an instance where it is made.
    explicit CString(std::string_view text) {
        if (text.size() < sizeof small_) {
            std::memcpy(small_, text.data(), text.size());
            small_[text.size()] = '\0';
        } else {
            large_.assign(text);
        }
        data_ = text.size() < sizeof small_ ? small_ : large_.c_str();
    }
    const char* get() const { return data_; }

private:
    char small_[64];
    std::string large_;
    const char* data_;
};

bool isDigit(char c) {
    // One comparison covers both ends: a character below '0' gives a negative difference, which
    // becomes a huge unsigned number and fails the test too.
    return static_cast<unsigned>(c - '0') < 10;
}

/// The common "-12.5": at most 15 digits, so the mantissa and its power of ten are exact doubles and one division
/// rounds correctly, giving what from_chars gives. False for any other form.
bool readPlainDecimal(std::string_view text, double& out) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* at = text.data();
    const char* end = at + text.size();
    const bool negative = at < end && *at == '-';
    at += negative ? 1 : 0;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    // The length is not checked here. A very long run of digits wraps the unsigned mantissa, which
    // is well defined, and the digit count then rejects the result below. Leading zeros count as
    // digits.
    for (; at < end && isDigit(*at); ++at, ++digits) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
    }
    // Refuses an empty text, a lone "-" and forms such as ".5", leaving them to the slower
    // readers.
    if (digits == 0) {
        return false;
    }
    if (at < end && *at == '.') {
        for (++at; at < end && isDigit(*at); ++at, ++digits, ++decimals) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
        }
        // A point with nothing after it, as in "5.", is not the plain form either.
        if (decimals == 0) {
            return false;
        }
    }
    if (at != end || digits > 15) {
        return false;
    }
    const double whole = static_cast<double>(mantissa);
    // For "-12.5" the mantissa is 125 with one decimal, so 125 / 10 gives 12.5 and the sign is put
    // back last. With at least one digit before the point and 15 in all, decimals is at most 14
    // and stays inside the table.
    const double value = decimals == 0 ? whole : whole / kPowersOfTen[decimals];
    out = negative ? -value : value;
    return true;
}

/// "-123": at most 9 digits, so no overflow. False for any other form.
bool readPlainInteger(std::string_view text, int& out) {
    const char* at = text.data();
    const char* end = at + text.size();
    const bool negative = at < end && *at == '-';
    at += negative ? 1 : 0;
    // The sign has been stepped over, so it does not count towards the nine digits; a lone "-"
    // ends here as well. The largest result, 999999999, fits a 32-bit int.
    if (at == end || end - at > 9) {
        return false;
    }
    int value = 0;
    for (; at < end; ++at) {
        if (!isDigit(*at)) {
            return false;
        }
        value = value * 10 + (*at - '0');
    }
    out = negative ? -value : value;
    return true;
}

} // namespace

std::string Place::str() const {
    // Recursion puts the outermost place first. A place labelled "armature" and named "hero",
    // holding a "bone" with index 3, reads "armature 'hero' bone 3". A negative index is left out,
    // while an empty name still shows as '' because `named` decides, not the text.
    std::string text = parent ? parent->str() + " " : std::string();
    text += label;
    if (index >= 0) {
        text += " " + std::to_string(index);
    }
    if (named) {
        text += " '";
        text += name;
        text += "'";
    }
    return text;
}

void ParseLog::line(const char* format, ...) {
    // Once the list is full a line is only counted, before any formatting, so a flood of bad
    // values costs neither memory nor printf work here.
    if (lines_.size() == kMaxLines) {
        ++cut_;
        return;
    }
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a message at 1023 characters and still terminates it, so a huge attribute
    // value cannot overrun the buffer.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    lines_.push_back("[skeleton] " + file_ + ": " + text);
}

// Expects a number that size() gave earlier, since a larger one would be recorded as cut lines.
// With 1000 lines held and 5 cut, truncate(1002) keeps the 1000 and leaves 2 cut; truncate(990)
// keeps 990 and clears the count.
void ParseLog::truncate(size_t size) {
    // Lines are cut only once `lines_` is full, so the first `size` lines are the held ones up to that.
    cut_ = size > lines_.size() ? size - lines_.size() : 0;
    lines_.resize(std::min(size, lines_.size()));
}

void ParseLog::flush() {
    for (const std::string& text : lines_) {
        // The text goes in as an argument, not as the format, because names and values taken from
        // the file may contain percent signs.
        engine::logWarning("%s", text.c_str());
    }
    if (cut_ > 0) {
        engine::logWarning("[skeleton] %s: %zu more lines like these left out", file_.c_str(), cut_);
    }
    lines_.clear();
    cut_ = 0;
}

namespace {

// Inlined into the values' constructor, which calls it for every attribute of every element.
[[gnu::always_inline]] inline Attr idOf(std::string_view name) {
    // The length is settled before any comparison, which is what lets equals() compare a fixed
    // number of bytes without reading past the name. A new attribute needs a branch under its own
    // length, besides its enum entry and its name in kAttrNames; without the branch it is treated
    // as unknown. Matching is case-sensitive.
    switch (name.size()) {
    case 1:
        return name[0] == 'x' ? Attr::x : name[0] == 'y' ? Attr::y : name[0] == 'z' ? Attr::z : Attr::Unknown;
    case 3:
        return equals(name, "red") ? Attr::red : Attr::Unknown;
    case 4:
        switch (name[0]) {
        case 'n':
            return equals(name, "name") ? Attr::name : Attr::Unknown;
        case 's':
            return equals(name, "skew") ? Attr::skew : Attr::Unknown;
        case 'b':
            return equals(name, "bone") ? Attr::bone : equals(name, "blue") ? Attr::blue : Attr::Unknown;
        case 't':
            return equals(name, "type") ? Attr::type : Attr::Unknown;
        }
        return Attr::Unknown;
    case 5:
        switch (name[0]) {
        case 'f':
            return equals(name, "frame") ? Attr::frame : Attr::Unknown;
        case 't':
            return equals(name, "tween") ? Attr::tween : Attr::Unknown;
        case 'b':
            return equals(name, "blend") ? Attr::blend : Attr::Unknown;
        case 'a':
            return equals(name, "alpha") ? Attr::alpha : Attr::Unknown;
        case 'g':
            return equals(name, "green") ? Attr::green : Attr::Unknown;
        case 's':
            return equals(name, "scale") ? Attr::scale : equals(name, "sound") ? Attr::sound : Attr::Unknown;
        case 'c':
            return equals(name, "curve") ? Attr::curve : Attr::Unknown;
        case 'i':
            return equals(name, "index") ? Attr::index : Attr::Unknown;
        case 'w':
            return equals(name, "width") ? Attr::width : Attr::Unknown;
        }
        return Attr::Unknown;
    case 6:
        switch (name[0]) {
        case 'p':
            return equals(name, "parent")   ? Attr::parent
                   : equals(name, "pivotX") ? Attr::pivotX
                   : equals(name, "pivotY") ? Attr::pivotY
                                            : Attr::Unknown;
        case 's':
            return equals(name, "scaleX") ? Attr::scaleX : equals(name, "scaleY") ? Attr::scaleY : Attr::Unknown;
        case 'l':
            return equals(name, "length") ? Attr::length : Attr::Unknown;
        case 'a':
            return equals(name, "action") ? Attr::action : Attr::Unknown;
        case 'e':
            return equals(name, "easing") ? Attr::easing : Attr::Unknown;
        case 'h':
            return equals(name, "height") ? Attr::height : Attr::Unknown;
        case 'f':
            return equals(name, "format")   ? Attr::format
                   : equals(name, "frameX") ? Attr::frameX
                   : equals(name, "frameY") ? Attr::frameY
                                            : Attr::Unknown;
        }
        return Attr::Unknown;
    case 7:
        return equals(name, "rotated") ? Attr::rotated : Attr::Unknown;
    case 8:
        return equals(name, "rotation") ? Attr::rotation : equals(name, "duration") ? Attr::duration : Attr::Unknown;
    case 9:
        switch (name[0]) {
        case 'f':
            return equals(name, "frameRate") ? Attr::frameRate : Attr::Unknown;
        case 'r':
            return equals(name, "redOffset") ? Attr::redOffset : Attr::Unknown;
        case 'p':
            return equals(name, "playTimes") ? Attr::playTimes : Attr::Unknown;
        case 'i':
            return equals(name, "imagePath") ? Attr::imagePath : Attr::Unknown;
        }
        return Attr::Unknown;
    case 10:
        switch (name[0]) {
        case 'b':
            return equals(name, "blueOffset") ? Attr::blueOffset : Attr::Unknown;
        case 'f':
            return equals(name, "fadeInTime")   ? Attr::fadeInTime
                   : equals(name, "frameWidth") ? Attr::frameWidth
                                                : Attr::Unknown;
        }
        return Attr::Unknown;
    case 11:
        switch (name[0]) {
        case 'a':
            return equals(name, "alphaOffset") ? Attr::alphaOffset : Attr::Unknown;
        case 'g':
            return equals(name, "greenOffset") ? Attr::greenOffset : Attr::Unknown;
        case 'f':
            return equals(name, "frameHeight") ? Attr::frameHeight : Attr::Unknown;
        }
        return Attr::Unknown;
    case 12:
        return equals(name, "inheritScale")   ? Attr::inheritScale
               : equals(name, "displayIndex") ? Attr::displayIndex
                                              : Attr::Unknown;
    case 15:
        return equals(name, "inheritRotation") ? Attr::inheritRotation : Attr::Unknown;
    }
    return Attr::Unknown;
}

} // namespace

// Gives callers outside the constructor the same matching, without inlining the whole switch into
// their code.
Attr attributeId(std::string_view name) {
    return idOf(name);
}

// Stores pointers into the reader's data and references to the log and the place, so those must
// outlive this object. Entries of values_ that no attribute fills stay uninitialised, and present_
// is what guards them.
XmlValues::XmlValues(const XmlPullReader& reader, ParseLog& log, const Place& place) : log_(log), place_(place) {
    for (const XmlPullReader::Attribute& attribute : reader.attributes()) {
        const Attr id = idOf(attribute.name);
        // The test for Unknown has to come first: its number equals Count, so as an index it would
        // be one past the end of values_. The has() test makes the first of two equal names win.
        if (id != Attr::Unknown && !has(id)) {
            values_[index(id)] = Span{attribute.value.data(), attribute.value.size()};
            present_ |= bit(id);
        }
    }
}

// Reached through number(), which has already checked that the attribute is present. Nothing is
// cached, so asking twice for a malformed value parses it twice and logs it twice.
float XmlValues::readNumber(Attr id, float fallback) const {
    double value = 0.0;
    return readPlainDecimal(text(id), value) ? static_cast<float>(value) : readOtherNumber(id, fallback);
}

float XmlValues::readOtherNumber(Attr id, float fallback) const {
    const std::string_view text = this->text(id);
    double value = 0.0;
    // from_chars takes exponents and long forms; strtod what it alone accepts (leading blanks, '+', hex).
    const std::from_chars_result fast = std::from_chars(text.data(), text.data() + text.size(), value);
    // Success alone is not enough, as from_chars also accepts a numeric prefix: for "12px" it
    // returns 12 and stops at the 'p'. Only a text consumed to its end counts.
    bool whole = fast.ec == std::errc() && fast.ptr == text.data() + text.size();
    if (!whole) {
        const CString copy(text);
        char* end = nullptr;
        value = std::strtod(copy.get(), &end);
        whole = end != copy.get() && *end == '\0';
    }
    // Words such as "inf" and "nan" parse successfully and are caught by isfinite, as is "1e999",
    // which strtod turns into infinity. The bound of 1e30 lies well inside the range of float, so
    // the cast below cannot overflow.
    if (!whole || !std::isfinite(value) || std::fabs(value) > 1e30) {
        // The value is a view without a terminating NUL, hence the explicit length for %s.
        log_.line("%s: %s=\"%.*s\" is not a number; using %g", place_.str().c_str(), kAttrNames[index(id)],
                  static_cast<int>(text.size()), text.data(), static_cast<double>(fallback));
        return fallback;
    }
    return static_cast<float>(value);
}

int XmlValues::readInteger(Attr id, int fallback) const {
    int value = 0;
    return readPlainInteger(text(id), value) ? value : readOtherInteger(id, fallback);
}

// Takes what the nine-digit reader refuses. "2147483647" has ten digits and succeeds in
// from_chars; "+5" or a leading blank needs strtol. "1.5" is accepted by neither, so it gives the
// fallback and a log line, not 1.
int XmlValues::readOtherInteger(Attr id, int fallback) const {
    const std::string_view text = this->text(id);
    int fast = 0;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), fast);
    if (result.ec == std::errc() && result.ptr == text.data() + text.size()) {
        return fast;
    }
    const CString copy(text);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale ERANGE from an
    // earlier call would reject a good number.
    errno = 0;
    const long value = std::strtol(copy.get(), &end, 10);
    // Where long has 64 bits, "2147483648" converts without ERANGE and is stopped by the INT_MAX
    // test; where it has 32 bits, ERANGE stops it.
    if (end == copy.get() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        log_.line("%s: %s=\"%.*s\" is not a whole number; using %d", place_.str().c_str(), kAttrNames[index(id)],
                  static_cast<int>(text.size()), text.data(), fallback);
        return fallback;
    }
    return static_cast<int>(value);
}

bool XmlValues::flag(Attr id, bool fallback) const {
    if (!has(id)) {
        return fallback;
    }
    const std::string_view value = text(id);
    // An attribute that is present but empty is false, whatever the fallback. Unlike the number
    // readers this logs nothing, so "on" or "2" quietly reads as false.
    const char first = value.empty() ? '\0' : value[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

} // namespace skeleton
