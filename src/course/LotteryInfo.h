#pragma once

#include <cstdint>
#include <string>

/// One prize of a lottery wheel, from "vora/lottery.data". Plain value.
struct LotteryInfo {
    int32_t awardId = 0;
    int32_t amount = 0;     ///< coins or items won
    std::string image;      ///< picture on the wheel: a file name inside "vora/img/lottery/"
    std::string prizeImage; ///< picture of the prize dialog, same folder
    int32_t slot = 0;       ///< 1-based place on the wheel
    std::string text2;
    int32_t awardType = 1;
};
