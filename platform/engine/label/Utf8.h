#pragma once

#include <cstddef>
#include <string>

namespace engine {

/// The replacement character that stands for each invalid byte sequence.
inline constexpr char32_t ReplacementCharacter = 0xFFFD;

/// Decodes UTF-8 into code points. Every byte that does not start a well-formed sequence (stray continuation
/// bytes, truncated, overlong or surrogate encodings, values above U+10FFFF) becomes one U+FFFD, so any bytes
/// decode and nothing is lost silently. `invalidCount`, when given, receives the number of replacements.
/// Any thread.
std::u32string decodeUtf8(const std::string& text, size_t* invalidCount = nullptr);

} // namespace engine
