#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One content operator of the operator list ("cplist"). Plain value.
struct OperaterInfo {
    std::vector<int32_t> channelIds; ///< "channel_list", ids cut at "|"
    std::string localLogo;           ///< filled by whoever downloads the logo
    std::string desc;
    int32_t id = 0;
    std::string logo; ///< picture URL
    std::string name;
    std::string subtitle;
    std::string title;
    int32_t sort = 0; ///< 0 ordinary, 1 featured
};
