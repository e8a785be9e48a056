#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace skeleton {

/// A pull reader over the bytes of an XML document that builds no tree: the caller walks elements in file order
/// and reads each start tag's attributes. Text, comments, CDATA sections, processing instructions, the XML
/// declaration and a document type are skipped. Attribute values have the five predefined entities and numeric
/// character references decoded and tabs and line breaks turned into spaces; a reference it does not know stays
/// as written. Like pugixml's default mode it accepts several top-level elements and text beside them.
///
/// Malformed markup (a bad name, a missing quote or `=`, an unclosed or mismatched element, input ending inside
/// a tag, elements nested more than 1000 deep) stops the reader: every later call returns false and `failed()` says
/// what and where. Reading stops at a NUL byte as at the end. Never reads outside `data`..`data + size`; works on a
/// copy, so that every name and value it hands out stays valid while the reader lives. Any thread; one reader per
/// thread.
class XmlPullReader {
public:
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };

    /// The attributes of the element just entered.
    struct Attributes {
        const Attribute* first;
        const Attribute* last;
        const Attribute* begin() const { return first; }
        const Attribute* end() const { return last; }
        size_t size() const { return static_cast<size_t>(last - first); }
    };

    /// A position to come back to, taken inside an element (after `nextChild` entered it).
    struct Mark {
        const char* at = nullptr;
        size_t depth = 0;
        std::string_view element;
        bool pendingEnd = false;
    };

    XmlPullReader(const char* data, size_t size);
    ~XmlPullReader();
    XmlPullReader(const XmlPullReader&) = delete; // names and values point into it
    XmlPullReader& operator=(const XmlPullReader&) = delete;

    /// Moves to the next child of the element the reader is in (at the top level, the next top-level element):
    /// true when one starts (its name and attributes are readable and the reader is now inside it), false when
    /// the element ends (the reader is then in its parent), at the end of the document or on an error. Every
    /// child entered must be read to its end, by calling this until it returns false or by `skipElement`.
    bool nextChild() {
        // Inline, like `skipElement`: most elements are self-closing, and leaving one then costs no call.
        if (pendingEnd_ && !error_) {
            pendingEnd_ = false;
            open_.pop_back();
            return false;
        }
        return readChild();
    }
    /// Reads past the end of the element the reader is in.
    void skipElement() {
        const size_t depth = open_.size();
        while (depth > 0 && !error_) {
            if (!nextChild() && open_.size() < depth) {
                return;
            }
        }
    }

    /// The element just entered and its attributes in file order, until the next call to `nextChild`; the texts
    /// they view stay valid while the reader lives.
    std::string_view name() const { return name_; }
    Attributes attributes() const { return {attributes_.data(), attributes_.data() + attributeCount_}; }

    Mark mark() const;
    /// Goes back to `mark`, taken in an element the reader has been in since (it may have left it).
    void rewind(const Mark& mark);

    bool failed() const { return error_ != nullptr; }
    /// What was wrong, and the line (from 1) where it was found. Only when `failed()`.
    const char* error() const { return error_; }
    int errorLine() const;

private:
    bool fail(const char* what, const char* at);
    /// `nextChild` but for leaving a self-closing element: scans on to the next tag.
    bool readChild();
    bool readStartTag();
    bool readEndTag();
    /// Skips markup that is neither a start nor an end tag (`<!--`, `<![CDATA[`, `<!DOCTYPE`, `<?`).
    bool skipOther();
    /// Moves past `terminator`, looking from `from` bytes on; `tag` is where the markup began.
    bool skipPast(size_t from, std::string_view terminator, const char* tag, const char* what);
    /// The value between `begin` and `end` decoded, in storage of the reader's.
    std::string_view decode(const char* begin, const char* end);

    std::string text_; ///< a copy of the input and NULs after it, the first of which stops every scan
    const char* begin_ = nullptr;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    std::vector<std::string_view> open_; ///< names of the elements the reader is in, outermost first
    bool pendingEnd_ = false;            ///< the element just entered was self-closing
    std::string_view name_;
    std::vector<Attribute> attributes_; ///< grown, never shrunk: the first `attributeCount_` are the element's
    size_t attributeCount_ = 0;
    std::deque<std::string> decoded_; ///< values that needed decoding; a deque keeps them in place as it grows
    const char* error_ = nullptr;
    const char* errorAt_ = nullptr;
};

} // namespace skeleton
