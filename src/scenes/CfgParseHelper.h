#pragma once

#include <string>
#include <vector>

namespace engine {
class RefArray;
}

/// Reader of the line-and-field configuration texts shipped with the content (".cfg", ".txt").
///
/// The file's carriage returns are removed, the text is cut into lines at line feeds, lines into fields at "|" and
/// fields (or whole lines) into elements at ","; every piece loses its ASCII and ideographic spaces and empty pieces
/// are dropped, so blank lines take no index. "null" stands for an absent value and reads as empty text, 0 or no
/// list. Indices count from 0 over the remaining pieces; an index beyond the counts reads the same as "null".
///
/// A short-lived value: create it, check `loaded`, query, drop. Lists are the engine's arrays of engine::RefString
/// (autoreleased). Engine thread (the list getters create engine objects); the text getters work on any thread.
class CfgParseHelper {
public:
    /// Looks the path up through the engine's search paths and reads it. A missing or unreadable file leaves `loaded`
    /// false and no lines; nothing is reported (many configuration files are optional).
    explicit CfgParseHelper(const std::string& path);

    /// Steps 2-3 of the format: a leading UTF-8 byte-order mark dropped, carriage returns removed, cut at line feeds,
    /// spaces removed, blank lines dropped.
    static std::vector<std::string> splitLines(const std::string& text);

    int getLineCount() const;
    /// The line; empty text when it is "null".
    std::string getLine(int line) const;
    /// Field `field` of the line cut at "|".
    std::string getElementBySplice(int line, int field) const;
    /// That field read as a decimal integer from its leading characters; 0 for "null" or no digits.
    int getIntElementBySplice(int line, int field) const;
    /// Element `element` of field `field` cut at ",".
    std::string getElement2Hier(int line, int field, int element) const;
    /// True when the line has field `field` and that field cut at "," has element `element`. False for "null".
    bool isExistElement2Hier(int line, int field, int element) const;
    /// Element `element` of the whole line cut at ",".
    std::string getElementByComma(int line, int element) const;
    /// The line cut at "|"; null for a "null" line.
    engine::RefArray* getArrBySplice(int line) const;
    /// The line cut at ","; null for a "null" line.
    engine::RefArray* getArrByComma(int line) const;
    /// For each field of the line cut at "|", that field cut at ","; null for a "null" line.
    engine::RefArray* getArr2Hier(int line) const;
    /// Element `element` of `text` (not a line) cut at ","; empty when the text or the element is "null".
    std::string getFromStrByComma(std::string text, int element) const;

    std::vector<std::string> lines;
    bool loaded = false;

private:
    /// The stored line, or "null" for an index outside the lines.
    const std::string& rawLine(int line) const;
};
