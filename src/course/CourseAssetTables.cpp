/*
 * Turns the text of two delimited configuration tables into structured values. Both readers walk
 * the numbered lines of linesOf, cut them with splitComponents and convert pieces through
 * integerOf or pairOf, which answer nullopt for text they refuse. A refused piece goes to fail,
 * whose false result ends the read. Results grow in a local table that is moved to the caller as
 * the last step.
 */
#include "course/CourseAssetTables.h"

#include "app/TextHelpers.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

/// Lines without carriage returns; empty lines are dropped, their numbers kept for messages.
std::vector<std::pair<size_t, std::string>> linesOf(const std::string& text) {
    // Carriage returns go first so that Windows line ends can be cut at the newline alone. A last
    // line without a newline ends at the end of the text. "a\n\nb" gives (1, "a") and (3, "b").
    std::string clean = text;
    string_replace(clean, "\r", "");
    std::vector<std::pair<size_t, std::string>> lines;
    size_t number = 1;
    size_t start = 0;
    while (start <= clean.size()) {
        size_t end = clean.find('\n', start);
        if (end == std::string::npos) {
            end = clean.size();
        }
        if (end > start) {
            lines.emplace_back(number, clean.substr(start, end - start));
        }
        start = end + 1;
        ++number;
    }
    return lines;
}

/// Pieces cut at `separator`, empty ones kept.
std::vector<std::string> fieldsOf(const std::string& line, char separator) {
    // Keeping empty pieces lets pairOf refuse malformed pairs by count: "1,2," gives three pieces
    // where exactly two are required.
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1) {
        fields.push_back(line.substr(start, at - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// A whole decimal integer of 32 bits, spaces around it allowed.
std::optional<int32_t> integerOf(const std::string& field) {
    const std::string text = trimmed(field);
    if (text.empty()) {
        return std::nullopt;
    }
    // strtoll sets errno on overflow but does not clear it, so a stale value would look like a
    // failure. "12x" is refused because parsing stops before the end, and 2147483648 because it
    // exceeds the 32-bit range.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<float> floatOf(const std::string& field) {
    const std::string text = trimmed(field);
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // Overflow needs no errno check here: strtof then returns an infinity, which isfinite refuses
    // along with "inf" and "nan".
    if (end != text.c_str() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

/// "a,b" as two finite floats.
std::optional<engine::Vec2> pairOf(const std::string& field) {
    const std::vector<std::string> parts = fieldsOf(field, ',');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const std::optional<float> a = floatOf(parts[0]);
    const std::optional<float> b = floatOf(parts[1]);
    if (!a || !b) {
        return std::nullopt;
    }
    return engine::Vec2(*a, *b);
}

bool fail(const std::string& origin, size_t line, const char* what, const std::string& field) {
    engine::logWarning("[course] %s line %zu: %s \"%s\"; table not loaded", origin.c_str(), line, what,
                       field.c_str());
    return false;
}

} // namespace

bool readLotteryTable(const std::string& text, const std::string& origin, LotteryGroups& out) {
    LotteryGroups groups;
    std::optional<std::string> key; // none before the first header
    std::vector<LotteryInfo> prizes;
    for (const auto& [number, line] : linesOf(text)) {
        // Cut as every configuration text is, so empty pieces drop out before fields are counted.
        const std::vector<std::string> fields = splitComponents(line, ",", false);
        if (fields.empty()) {
            continue;
        }
        // With empty pieces gone, "12," is also a header, and a gap in a prize line moves later
        // values one column left: "5,,9" sets awardId 5 and amount 9.
        if (fields.size() == 1) {
            const std::optional<int32_t> id = integerOf(fields[0]);
            if (!id) {
                return fail(origin, number, "group header is not an integer", fields[0]);
            }
            // A header closes the group before it. A repeated id replaces the earlier prizes, and
            // a header without prizes still makes an empty group.
            if (key) {
                groups[*key] = std::move(prizes);
            }
            prizes.clear();
            key = __toString(*id);
            continue;
        }
        LotteryInfo prize;
        // The two arrays run in parallel by column: exactly one of numbers[i] and texts[i] is
        // non-null, which selects conversion or plain copy. A new column needs an entry in both
        // and a larger loop bound; pieces past the seventh are ignored.
        int32_t* const numbers[] = {&prize.awardId, &prize.amount, nullptr, nullptr, &prize.slot, nullptr,
                                    &prize.awardType};
        std::string* const texts[] = {nullptr, nullptr, &prize.image, &prize.prizeImage, nullptr, &prize.text2,
                                      nullptr};
        for (size_t i = 0; i < fields.size() && i < 7; ++i) {
            if (numbers[i] != nullptr) {
                const std::optional<int32_t> value = integerOf(fields[i]);
                if (!value) {
                    return fail(origin, number, "prize number is not an integer", fields[i]);
                }
                *numbers[i] = *value;
            } else {
                *texts[i] = fields[i];
            }
        }
        // Picture names join "vora/img/lottery/"; one that climbs out or is absolute names another file.
        for (const std::string* picture : {&prize.image, &prize.prizeImage}) {
            if (!picture->empty() && !engine::FileUtils::isNameInsideFolder(*picture)) {
                return fail(origin, number, "prize picture leaves its folder", *picture);
            }
        }
        // The checks above also cover prizes dropped here, so a bad number before the first header
        // still fails the table.
        if (key) {
            prizes.push_back(std::move(prize));
        }
    }
    // No header follows the last group, so it is stored here.
    if (key) {
        groups[*key] = std::move(prizes);
    }
    out = std::move(groups);
    return true;
}

bool readLineLayoutTable(const std::string& text, const std::string& origin, LineLayoutTable& out) {
    LineLayoutTable table;
    bool first = true;
    for (const auto& [number, line] : linesOf(text)) {
        const std::vector<std::string> fields = splitComponents(line, "#", false);
        if (first) {
            first = false;
            for (const std::string& field : fields) {
                const std::optional<engine::Vec2> size = pairOf(field);
                if (!size) {
                    return fail(origin, number, "size is not two numbers", field);
                }
                table.sizes.emplace_back(size->x, size->y);
            }
            continue;
        }
        if (fields.empty()) {
            continue;
        }
        posInfo positions;
        positions.name = fields[0];
        for (size_t i = 1; i < fields.size(); ++i) {
            const std::optional<engine::Vec2> point = pairOf(fields[i]);
            if (!point) {
                return fail(origin, number, "point is not two numbers", fields[i]);
            }
            positions.points.push_back(*point);
        }
        // The index is taken before the push, while size() is still the place the entry will get,
        // and the name is read before the move below can empty it. Lines named a, b, a give a ->
        // {0, 2} and b -> {1}.
        table.index[positions.name].push_back(table.positions.size());
        table.positions.push_back(std::move(positions));
    }
    out = std::move(table);
    return true;
}
