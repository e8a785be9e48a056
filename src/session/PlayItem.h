#pragma once

#include <cstdint>
#include <string>

/// One entry of a content list the host hands in (start screen, recommendations). Plain value.
struct PlayItem {
    int32_t id = 0;
    std::string name;
    std::string image;
};
