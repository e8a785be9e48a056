#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class RefArray;
}

// Text replacement, splitting, number conversions and picture-name tests: the lexical base of every configuration
// format. Stateless; every function may be called from any thread except componentsSeparatedByString, which
// creates engine objects (engine thread, or a thread with its own autorelease pool).

/// Replaces every occurrence of `from` by `to`, left to right; the search resumes after the inserted text, so the
/// replacement is never searched again (replacing "a" by "aa" terminates). An empty `from` changes nothing.
void string_replace(std::string& text, const std::string& from, const std::string& to);

/// Cuts `text` at every occurrence of `separator` (may be several bytes). With `trim`, every ASCII space and every
/// ideographic space (U+3000) is removed from each piece, wherever it stands. Empty pieces are dropped either way.
/// An empty separator yields the whole text as the only piece (when it is not empty after trimming).
std::vector<std::string> splitComponents(const std::string& text, const std::string& separator, bool trim);

/// splitComponents as the engine's array of text objects (engine::RefString), in text order. Autoreleased.
engine::RefArray* componentsSeparatedByString(const std::string& text, const std::string& separator, bool trim);

/// Removes every ASCII space and ideographic space (U+3000); tabs and line breaks stay.
std::string removeSpaces(const std::string& text);

/// Decimal, with "-" for negatives.
std::string __toString(int32_t value);

/// The leading decimal integer after optional white space and sign; 0 when there is none. Values beyond the
/// 32-bit range saturate at its limits.
int32_t __toInt(const std::string& text);

/// The part after the last "/"; the whole text when it has no "/"; empty for empty input.
std::string getUrlLastAddress(const std::string& url);

/// Every "%XX" (two hexadecimal digits) decoded to its byte; anything else kept. Lets a check see an encoded "../"
/// for what it is.
std::string percentDecoded(const std::string& text);

/// True when the text is non-empty and contains ".png", ".jpg" or ".JPG" anywhere (case-sensitive).
bool isPngImgUrl(const std::string& text);
