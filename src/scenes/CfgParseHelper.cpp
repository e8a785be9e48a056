/*
 * Cuts a configuration text into lines once, on construction, and answers each query by cutting
 * the wanted line again. The line getters go through rawLine, which turns a bad index into the
 * text "null". The text getters then use pieceAt and orEmpty, so a missing line, a missing piece
 * and a written "null" all end as empty text. Split results are not kept between calls, so a loop
 * over many fields repeats the work.
 */
#include "scenes/CfgParseHelper.h"

#include "engine/base/RefArray.h"
#include "engine/files/FileUtils.h"
#include "util/TextHelpers.h"

namespace {

const std::string kNull = "null";

// Piece `index` of `text` cut at `separator`, or "null" when there is no such piece, so that a missing piece and
// an absent value read alike.
std::string pieceAt(const std::string& text, const char* separator, int index) {
    // Empty pieces are dropped before the index applies: in "a||b" piece 1 is "b", not an empty
    // text.
    std::vector<std::string> pieces = splitComponents(text, separator, true);
    if (index < 0 || static_cast<size_t>(index) >= pieces.size()) {
        return kNull;
    }
    return pieces[static_cast<size_t>(index)];
}

std::string orEmpty(const std::string& value) {
    return value == kNull ? std::string() : value;
}

} // namespace

CfgParseHelper::CfgParseHelper(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(path)) {
        return;
    }
    const std::string text = files->getStringFromFile(path);
    // An empty read is a failure unless the file really is empty.
    if (text.empty() && files->getFileSize(path) != 0) {
        return;
    }
    lines = splitLines(text);
    // A file that is really empty gets here too, so `loaded` can be true while getLineCount() is
    // 0.
    loaded = true;
}

std::vector<std::string> CfgParseHelper::splitLines(const std::string& text) {
    std::string withoutReturns = text;
    // Windows editors often save with a byte-order mark, which would otherwise stick to the first key. Every reader
    // of configuration text (layouts, sayings, collections) comes through here.
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // compare() clamps the length to the text, so a text shorter than the mark simply does not
    // match.
    if (withoutReturns.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        withoutReturns.erase(0, kByteOrderMark.size());
    }
    // Done before the cut, so that no line keeps a trailing return: "null\r" would not equal
    // "null".
    string_replace(withoutReturns, "\r", "");
    return splitComponents(withoutReturns, "\n", true);
}

// The result refers to an element of `lines` or to kNull, so it holds only while `lines` is
// unchanged.
const std::string& CfgParseHelper::rawLine(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= lines.size()) {
        return kNull;
    }
    return lines[static_cast<size_t>(line)];
}

int CfgParseHelper::getLineCount() const {
    return static_cast<int>(lines.size());
}

std::string CfgParseHelper::getLine(int line) const {
    return orEmpty(rawLine(line));
}

std::string CfgParseHelper::getElementBySplice(int line, int field) const {
    const std::string& text = rawLine(line);
    return text == kNull ? std::string() : orEmpty(pieceAt(text, "|", field));
}

int CfgParseHelper::getIntElementBySplice(int line, int field) const {
    const std::string& text = rawLine(line);
    return text == kNull ? 0 : __toInt(pieceAt(text, "|", field));
}

std::string CfgParseHelper::getElement2Hier(int line, int field, int element) const {
    const std::string& text = rawLine(line);
    if (text == kNull) {
        return std::string();
    }
    // A missing field comes back as "null", which has no comma: element 0 is then "null" and
    // element 1 is missing, and both end as empty text.
    return orEmpty(pieceAt(pieceAt(text, "|", field), ",", element));
}

// Tests positions only, not content. For the line "a|b,null", field 1 element 1 exists, although
// getElement2Hier reads it as empty text.
bool CfgParseHelper::isExistElement2Hier(int line, int field, int element) const {
    const std::string& text = rawLine(line);
    if (text == kNull || field < 0 || element < 0) {
        return false;
    }
    std::vector<std::string> fields = splitComponents(text, "|", true);
    if (static_cast<size_t>(field) >= fields.size()) {
        return false;
    }
    return static_cast<size_t>(element) < splitComponents(fields[static_cast<size_t>(field)], ",", true).size();
}

std::string CfgParseHelper::getElementByComma(int line, int element) const {
    const std::string& text = rawLine(line);
    return text == kNull ? std::string() : orEmpty(pieceAt(text, ",", element));
}

engine::RefArray* CfgParseHelper::getArrBySplice(int line) const {
    const std::string& text = rawLine(line);
    // The pieces do not pass through orEmpty here, unlike in getElementBySplice.
    return text == kNull ? nullptr : componentsSeparatedByString(text, "|", true);
}

engine::RefArray* CfgParseHelper::getArrByComma(int line) const {
    const std::string& text = rawLine(line);
    return text == kNull ? nullptr : componentsSeparatedByString(text, ",", true);
}

engine::RefArray* CfgParseHelper::getArr2Hier(int line) const {
    const std::string& text = rawLine(line);
    if (text == kNull) {
        return nullptr;
    }
    auto* fields = engine::RefArray::create();
    // Fields are cut as in getElement2Hier, so a position in the outer list equals `field` there.
    for (const std::string& field : splitComponents(text, "|", true)) {
        fields->addObject(componentsSeparatedByString(field, ",", true));
    }
    return fields;
}

std::string CfgParseHelper::getFromStrByComma(std::string text, int element) const {
    return text == kNull ? std::string() : orEmpty(pieceAt(text, ",", element));
}
