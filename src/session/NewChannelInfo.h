#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One course-platform channel of the server's channel list; each field is read from the list element's member of
/// the same name. Plain value.
struct NewChannelInfo {
    std::string channel; ///< display name
    int32_t channelId = 0;
    std::string cover;
    std::string desc;
    int64_t endTime = 0; ///< end of the season, seconds since the epoch (sent as a 32-bit integer)
    std::string label;
    int32_t lessonId = 0;
    int64_t startTime = 0; ///< start of the season, as endTime
    int32_t type = 0;      ///< 3 = drawing channel
    int32_t play = 1;
    std::string sourceUrl; ///< the channel's interface package
    std::string redirecturl;
    int32_t release = 1;
    int32_t tasktemplateid = 0;
    std::vector<std::string> giftimage; ///< reward pictures, from a text cut at "|"
    std::vector<int32_t> giftnum;       ///< reward counts parallel to giftimage, from a text cut at "|"
};
