#pragma once

#include <cstdint>
#include <string>

/// The user profile as the host last reported it (the "user JSON"; each field is read from the member of the same
/// name). Plain value.
struct BabyInfo {
    int32_t uid = 0;
    std::string headpath;
    /// The child's name; an empty name after reading a profile becomes "宝宝".
    std::string name;
    int32_t redflag = 0;
    int32_t preMinute = 0;
    int32_t isFirst = 1; ///< 1 = first visit
    int32_t watchcnt = 0;
    int32_t showfocus = 0;
    int32_t customer_num = 0;
    std::string hhtip;
    std::string htitle;
    std::string hvoice;
    std::string haction;
    std::string coursebg_def;
    int32_t wiseCoin = 0;
    int32_t level = 1;
    int32_t expPoint = 1;
    int32_t currentLevelPoint = 0; ///< points at which the current level began
    int32_t nextLevelPoint = 2;    ///< points needed for the next level
    std::string trainingname;
};
