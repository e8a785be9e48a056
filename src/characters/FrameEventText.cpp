/*
 * Splits a frame-event text at "+" and upper-cases the kind and, for "T" texts, the operation, so
 * "t+tp+Hat.png" gives "T" and "TP" while its items keep their written case.
 */
#include "characters/FrameEventText.h"

#include "util/TextHelpers.h"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

FrameEventText FrameEventText::parse(const std::string& text) {
    FrameEventText parsed;
    parsed.items = splitComponents(text, "+", false);
    if (!parsed.valid()) {
        return parsed;
    }
    parsed.kind = upper(parsed.items[0]);
    if (parsed.kind == "T") {
        parsed.operation = upper(parsed.items[1]);
    }
    return parsed;
}
