#pragma once

#include "engine/base/Log.h"
#include "skeleton/XmlPullReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace skeleton {

/// Where a value sits in a file, for log lines: "<label>[ index][ 'name']" after its parent's text. The text is
/// built only when a line is written, so reading a well-formed file makes no strings for it. `parent` and the
/// viewed name must outlive the place (they sit on the reader's stack or in the file).
struct Place {
    Place(const Place* parentPlace, const char* placeLabel, int placeIndex = -1)
        : parent(parentPlace), label(placeLabel), index(placeIndex) {}
    Place(const Place* parentPlace, const char* placeLabel, std::string_view placeName, int placeIndex = -1)
        : parent(parentPlace), label(placeLabel), name(placeName), named(true), index(placeIndex) {}

    std::string str() const;

    const Place* parent = nullptr;
    const char* label = "";
    std::string_view name;
    bool named = false;
    int index = -1;
};

/// The log lines of one file's reader, "[skeleton] <file>: ...". They are held until `flush`, so that a file found
/// malformed further on logs that alone, and the lines of a part read a second time can be dropped (`truncate`).
/// A flood of lines (a hostile or broken file) is cut after the first `kMaxLines`, with one line saying so.
class ParseLog {
public:
    static constexpr size_t kMaxLines = 1000;

    explicit ParseLog(const std::string& file) : file_(file) {}

    const std::string& file() const { return file_; }
    /// "<place>: <what>".
    void warn(const Place& place, const char* what) { line("%s: %s", place.str().c_str(), what); }
    /// printf-style text after "[skeleton] <file>: ".
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Lines so far, counting those cut.
    size_t size() const { return lines_.size() + cut_; }
    /// Forgets the lines after the first `size`.
    void truncate(size_t size);
    /// Writes the held lines (warnings) and forgets them.
    void flush();

private:
    const std::string& file_;
    std::vector<std::string> lines_;
    size_t cut_ = 0;
};

/// `text == literal`, with the length known when compiled, so that no call to memcmp is made.
template <size_t N> bool textIs(std::string_view text, const char (&literal)[N]) {
    return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

/// Reads one file of a kind: `readRoot()` reads the first `<root>` element (the reader at its start tag) and
/// whatever else stands at the top level is skipped. Null, with one line naming `kind` ("a skeleton"), when the
/// document is malformed or has no such root; otherwise the held lines are written and `readRoot`'s result returned.
template <typename Result, size_t N, typename ReadRoot>
Result readDocument(XmlPullReader& reader, ParseLog& log, const char (&root)[N], const char* kind, ReadRoot readRoot) {
    Result result;
    bool found = false;
    while (reader.nextChild()) {
        if (!found && textIs(reader.name(), root)) {
            found = true;
            result = readRoot();
        } else {
            reader.skipElement();
        }
    }
    if (reader.failed()) {
        engine::logWarning("[skeleton] %s: not %s: %s at line %d", log.file().c_str(), kind, reader.error(),
                           reader.errorLine());
        return nullptr;
    }
    if (!found) {
        engine::logWarning("[skeleton] %s: not %s: no <%s> root", log.file().c_str(), kind, root);
        return nullptr;
    }
    log.flush();
    return result;
}

/// Every attribute the skeleton and atlas readers take, named as the files write them; others are ignored.
enum class Attr : uint8_t {
    name,
    parent,
    x,
    y,
    rotation,
    skew,
    scaleX,
    scaleY,
    length,
    inheritRotation,
    inheritScale,
    frameRate,
    bone,
    z,
    displayIndex,
    blend,
    alpha,
    red,
    green,
    blue,
    alphaOffset,
    redOffset,
    greenOffset,
    blueOffset,
    type,
    pivotX,
    pivotY,
    duration,
    playTimes,
    fadeInTime,
    scale,
    frame,
    sound,
    action,
    tween,
    easing,
    curve,
    index,
    imagePath,
    width,
    height,
    format,
    frameX,
    frameY,
    frameWidth,
    frameHeight,
    rotated,
    Count,
    Unknown = Count
};

/// The attribute called `name`: a switch on its length and first letter, then one comparison.
Attr attributeId(std::string_view name);

/// The attributes of the start tag the reader has just entered, each found by its id in constant time; when an
/// attribute is repeated the first counts. A value that is present but not a finite number (or an int out of range)
/// gives the default and a log line naming the place. Any thread.
class XmlValues {
public:
    XmlValues(const XmlPullReader& reader, ParseLog& log, const Place& place);

    bool has(Attr id) const { return (present_ & bit(id)) != 0; }
    /// Empty when absent; valid while the reader and its data live.
    std::string_view text(Attr id) const {
        return has(id) ? std::string_view(values_[index(id)].data, values_[index(id)].size) : std::string_view();
    }
    // Most attributes a reader asks for are absent (a bone without rotation...): that costs no call.
    float number(Attr id, float fallback) const { return has(id) ? readNumber(id, fallback) : fallback; }
    int integer(Attr id, int fallback) const { return has(id) ? readInteger(id, fallback) : fallback; }
    /// Present values starting with 1, t, T, y or Y are true, any other false.
    bool flag(Attr id, bool fallback) const;
    const Place& place() const { return place_; }
    ParseLog& log() const { return log_; }

private:
    struct Span {
        const char* data;
        size_t size;
    };
    static_assert(static_cast<int>(Attr::Count) <= 64, "presence is a 64-bit mask");

    float readNumber(Attr id, float fallback) const;
    int readInteger(Attr id, int fallback) const;
    // The forms other than plain decimals, apart so that the common calls save no registers for them.
    [[gnu::noinline]] float readOtherNumber(Attr id, float fallback) const;
    [[gnu::noinline]] int readOtherInteger(Attr id, int fallback) const;
    static size_t index(Attr id) { return static_cast<size_t>(id); }
    static uint64_t bit(Attr id) { return uint64_t{1} << index(id); }

    ParseLog& log_;
    const Place& place_;
    uint64_t present_ = 0;
    Span values_[static_cast<size_t>(Attr::Count)]; ///< read only where `present_` has the bit
};

} // namespace skeleton
