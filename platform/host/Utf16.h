#pragma once

#include <string>
#include <string_view>

namespace host {

/// Conversions between UTF-8 and UTF-16, the two forms a text takes on its way to and from the JVM. JNI's own
/// "UTF" functions use modified UTF-8, which splits 4-byte characters into surrogates, so texts always cross
/// as UTF-16 instead. Both directions validate: each ill-formed piece (a stray byte, a truncated or overlong
/// sequence, an encoded surrogate, a lone surrogate) becomes U+FFFD and sets `*valid` to false; well-formed
/// input sets it to true. Any thread.
std::u16string utf8ToUtf16(std::string_view utf8, bool* valid = nullptr);
std::string utf16ToUtf8(std::u16string_view utf16, bool* valid = nullptr);

} // namespace host
