#pragma once

#include <string>

namespace engine {

/// Decodes standard base64 (RFC 4648 alphabet) into a string of bytes. Whitespace anywhere is skipped, so text
/// broken into lines decodes; padding is optional but ends the data. False, with `out` cleared, on any other
/// character, on data after padding, or on a lone trailing digit (a truncated group). Pure, any thread.
bool decodeBase64(const std::string& text, std::string& out);

} // namespace engine
