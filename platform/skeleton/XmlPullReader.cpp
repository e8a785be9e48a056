#include "skeleton/XmlPullReader.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace skeleton {

namespace {

// A bound on nesting keeps hostile input from growing the element stack without limit; real files nest 7 deep.
constexpr size_t kMaxDepth = 1000;
// The longest character reference decoded ("&#x0010FFFF;" and a few leading zeros); longer ones stay as written.
constexpr size_t kMaxReference = 16;

enum : unsigned char { kNameStart = 1, kName = 2, kSpace = 4, kSpecial = 8, kValueStop = 16 };

struct CharTable {
    unsigned char bits[256];
};

// Name characters as pugixml takes them: ASCII letters, '_' and ':' (and digits, '-', '.' after the first), and
// every byte of a multi-byte UTF-8 sequence. A value scan stops at quotes, the end (NUL) and what needs decoding.
constexpr CharTable makeCharTable() {
    CharTable table{};
    for (int c = 0; c < 256; ++c) {
        unsigned char bits = 0;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80) {
            bits |= kNameStart | kName;
        }
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            bits |= kName;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            bits |= kSpace;
        }
        if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
            bits |= kSpecial | kValueStop;
        }
        if (c == '"' || c == '\'' || c == '\0') {
            bits |= kValueStop;
        }
        table.bits[c] = bits;
    }
    return table;
}

constexpr CharTable kChars = makeCharTable();

bool is(char c, unsigned char kind) {
    return (kChars.bits[static_cast<unsigned char>(c)] & kind) != 0;
}

// The scans below need no bounds checks: the reader's copy of the text is followed by `kPadding` NULs, the first
// of which no scan passes, and the rest let a scan read eight bytes at once.
constexpr size_t kPadding = 8;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte read is the lowest of the word");

/// The first byte from `at` on that ends an attribute value's plain text (`kValueStop`). Every such byte is below
/// '(', and so is little else in values: a word of eight bytes is tested at once for one below it, whose lowest
/// flag is exact (a borrow only carries upwards), and only that byte is looked up.
const char* valueStop(const char* at) {
    for (;;) {
        uint64_t word;
        std::memcpy(&word, at, sizeof word);
        const uint64_t below = (word - 0x2828282828282828ull) & ~word & 0x8080808080808080ull;
        if (below == 0) {
            at += sizeof word;
        } else {
            at += __builtin_ctzll(below) / 8;
            if (is(*at, kValueStop)) {
                return at;
            }
            ++at;
        }
    }
}

const char* skipSpaces(const char* at) {
    while (is(*at, kSpace)) {
        ++at;
    }
    return at;
}

/// The end of the name at `at` (`at` itself when none starts there).
const char* nameEnd(const char* at) {
    if (is(*at, kNameStart)) {
        do {
            ++at;
        } while (is(*at, kName));
    }
    return at;
}

bool startsWith(const char* at, const char* end, std::string_view prefix) {
    return static_cast<size_t>(end - at) >= prefix.size() && std::memcmp(at, prefix.data(), prefix.size()) == 0;
}

void appendUtf8(unsigned long code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// Appends what the reference `body` (between '&' and ';') stands for; false for one it does not know.
bool appendReference(std::string_view body, std::string& out) {
    if (body == "lt") {
        out += '<';
    } else if (body == "gt") {
        out += '>';
    } else if (body == "amp") {
        out += '&';
    } else if (body == "quot") {
        out += '"';
    } else if (body == "apos") {
        out += '\'';
    } else if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return false;
        }
        unsigned long code = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                return false;
            }
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
            if (code > 0x10FFFF) {
                return false;
            }
        }
        // NUL and the UTF-16 surrogates are no characters.
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        appendUtf8(code, out);
    } else {
        return false;
    }
    return true;
}

// A file's copy is tens of kilobytes: reusing the last reader's saves allocating it (and the allocator's sweep
// that comes with a large block) for every file. Larger copies are not kept.
constexpr size_t kMaxKeptText = size_t{1} << 20;

struct Storage {
    std::string text;
    std::vector<std::string_view> open;
    std::vector<XmlPullReader::Attribute> attributes;
};

thread_local Storage spare;

} // namespace

XmlPullReader::XmlPullReader(const char* data, size_t size) {
    text_.swap(spare.text);
    open_.swap(spare.open);
    attributes_.swap(spare.attributes);
    const void* nul = data && size > 0 ? std::memchr(data, '\0', size) : nullptr;
    const size_t length = !data ? 0 : nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    text_.reserve(length + kPadding);
    text_.assign(data ? data : "", length);
    text_.append(kPadding, '\0');
    begin_ = text_.c_str();
    end_ = begin_ + length;
    at_ = startsWith(begin_, end_, "\xEF\xBB\xBF") ? begin_ + 3 : begin_;
    open_.clear();
    open_.reserve(16);
    if (attributes_.size() < 16) {
        attributes_.resize(16);
    }
}

XmlPullReader::~XmlPullReader() {
    // Readers may overlap: the larger storage is kept.
    if (text_.capacity() > spare.text.capacity() && text_.capacity() <= kMaxKeptText) {
        spare.text.swap(text_);
        spare.open.swap(open_);
        spare.attributes.swap(attributes_);
    }
}

bool XmlPullReader::fail(const char* what, const char* at) {
    if (!error_) {
        error_ = what;
        errorAt_ = at;
    }
    return false;
}

int XmlPullReader::errorLine() const {
    if (!errorAt_) {
        return 0;
    }
    return 1 + static_cast<int>(std::count(begin_, errorAt_, '\n'));
}

bool XmlPullReader::readChild() {
    if (error_) {
        return false;
    }
    for (;;) {
        // Text between tags is not read; it is mostly a line break and indentation.
        const char* tag = skipSpaces(at_);
        if (*tag != '<') {
            tag = static_cast<const char*>(std::memchr(tag, '<', static_cast<size_t>(end_ - tag)));
            if (!tag) {
                at_ = end_;
                return open_.empty() ? false : fail("the document ends inside an element", end_);
            }
        }
        at_ = tag + 1;
        if (*at_ == '/') {
            readEndTag();
            return false;
        }
        if (*at_ == '!' || *at_ == '?') {
            if (!skipOther()) {
                return false;
            }
            continue;
        }
        return readStartTag();
    }
}

XmlPullReader::Mark XmlPullReader::mark() const {
    assert(!open_.empty());
    return Mark{at_, open_.size(), open_.back(), pendingEnd_};
}

void XmlPullReader::rewind(const Mark& mark) {
    assert(mark.depth > 0 && open_.size() + 1 >= mark.depth);
    at_ = mark.at;
    open_.resize(mark.depth - 1);
    open_.push_back(mark.element);
    pendingEnd_ = mark.pendingEnd;
}

bool XmlPullReader::readStartTag() {
    const char* tag = at_ - 1;
    const char* at = nameEnd(at_);
    if (at == at_) {
        return *at_ == '\0' ? fail("the document ends inside a tag", tag) : fail("a tag without a valid name", tag);
    }
    name_ = std::string_view(at_, static_cast<size_t>(at - at_));
    attributeCount_ = 0;
    for (;;) {
        const char* spaced = skipSpaces(at);
        if (*spaced == '>') {
            at = spaced + 1;
            break;
        }
        if (*spaced == '/') {
            if (spaced[1] != '>') {
                return fail("a '/' inside a tag", spaced);
            }
            at = spaced + 2;
            pendingEnd_ = true;
            break;
        }
        if (*spaced == '\0') {
            return fail("the document ends inside a tag", tag);
        }
        if (spaced == at) {
            return fail("attributes not separated by spaces", at);
        }
        const char* attributeName = spaced;
        at = nameEnd(attributeName);
        if (at == attributeName) {
            return fail("an attribute without a valid name", attributeName);
        }
        const std::string_view name(attributeName, static_cast<size_t>(at - attributeName));
        at = skipSpaces(at);
        if (*at != '=') {
            return fail("an attribute without '='", attributeName);
        }
        at = skipSpaces(at + 1);
        const char quote = *at;
        if (quote != '"' && quote != '\'') {
            return fail("an attribute value without quotes", attributeName);
        }
        const char* value = ++at;
        bool special = false;
        for (;; ++at) {
            at = valueStop(at);
            if (*at == quote) {
                break;
            }
            if (*at == '\0') {
                return fail("an attribute value without its closing quote", value - 1);
            }
            special |= is(*at, kSpecial); // else the other quote, which is plain text here
        }
        if (attributeCount_ == attributes_.size()) {
            attributes_.resize(attributes_.size() * 2);
        }
        // Written field by field: a whole attribute built on the stack and copied in stalled the store buffer.
        Attribute& attribute = attributes_[attributeCount_++];
        attribute.name = name;
        attribute.value = special ? decode(value, at) : std::string_view(value, static_cast<size_t>(at - value));
        ++at;
    }
    at_ = at;
    if (open_.size() == kMaxDepth) {
        return fail("elements nested too deep", tag);
    }
    open_.push_back(name_);
    return true;
}

std::string_view XmlPullReader::decode(const char* begin, const char* end) {
    std::string& out = decoded_.emplace_back();
    out.reserve(static_cast<size_t>(end - begin));
    for (const char* c = begin; c < end;) {
        if (*c == '\r') {
            out += ' ';
            c += c[1] == '\n' ? 2 : 1;
        } else if (*c == '\n' || *c == '\t') {
            out += ' ';
            ++c;
        } else if (*c == '&') {
            const size_t room = std::min(static_cast<size_t>(end - c), kMaxReference);
            const char* stop = static_cast<const char*>(std::memchr(c, ';', room));
            if (stop && appendReference(std::string_view(c + 1, static_cast<size_t>(stop - c - 1)), out)) {
                c = stop + 1;
            } else {
                out += *c++;
            }
        } else {
            out += *c++;
        }
    }
    return out;
}

bool XmlPullReader::readEndTag() {
    const char* tag = at_ - 1;
    const char* name = at_ + 1;
    const char* at = nameEnd(name);
    if (at == name) {
        return fail("an end tag without a valid name", tag);
    }
    if (open_.empty()) {
        return fail("an end tag without its start tag", tag);
    }
    if (std::string_view(name, static_cast<size_t>(at - name)) != open_.back()) {
        return fail("an end tag that does not match its start tag", tag);
    }
    at = skipSpaces(at);
    if (*at != '>') {
        return fail("an unclosed end tag", tag);
    }
    at_ = at + 1;
    open_.pop_back();
    return true;
}

bool XmlPullReader::skipOther() {
    const char* tag = at_ - 1;
    if (*at_ == '?') {
        return skipPast(1, "?>", tag, "an unclosed processing instruction");
    }
    if (startsWith(at_, end_, "!--")) {
        return skipPast(3, "-->", tag, "an unclosed comment");
    }
    if (startsWith(at_, end_, "![CDATA[")) {
        return skipPast(8, "]]>", tag, "an unclosed CDATA section");
    }
    if (!startsWith(at_, end_, "!DOCTYPE")) {
        return fail("unknown markup after '<!'", tag);
    }
    // A document type may hold an internal subset in brackets, with quoted text that may hold '>'.
    int brackets = 0;
    char quote = 0;
    for (; at_ < end_; ++at_) {
        const char c = *at_;
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            ++at_;
            return true;
        }
    }
    return fail("an unclosed document type", tag);
}

bool XmlPullReader::skipPast(size_t from, std::string_view terminator, const char* tag, const char* what) {
    const std::string_view rest(at_, static_cast<size_t>(end_ - at_));
    const size_t found = rest.find(terminator, from);
    if (found == std::string_view::npos) {
        return fail(what, tag);
    }
    at_ += found + terminator.size();
    return true;
}

} // namespace skeleton
