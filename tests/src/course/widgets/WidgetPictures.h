#pragma once

#include <string>

// Small plain pictures for the widget tests (100 x 60 points).
inline std::string widgetPicture(const char* name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/data/course/widgets/" + name;
}
