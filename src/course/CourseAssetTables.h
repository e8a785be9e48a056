#pragma once

#include "course/LotteryInfo.h"
#include "course/posInfo.h"
#include "engine/math/Geometry.h"

#include <map>
#include <string>
#include <vector>

// Readers of the two shipped course tables. Each gives a whole table or nothing: on failure the output is
// untouched and one "[course]" line names `origin` and the line that was wrong. Stateless; any thread.

/// Lottery id in decimal -> its prizes, in file order.
using LotteryGroups = std::map<std::string, std::vector<LotteryInfo>>;

/// The lottery table ("vora/lottery.data"): a line with one field is a group header (an integer), a line with
/// two or more fields a prize of the group above it (awardId, amount, image, prizeImage, slot, text2, awardType;
/// missing fields keep their defaults). Prizes before the first header are dropped. Fails on a number that is not
/// an integer or a picture name that leaves its folder.
bool readLotteryTable(const std::string& text, const std::string& origin, LotteryGroups& out);

/// The line layout table ("vora/linepos.cfg"), fields cut at "#": the first line holds sizes "w,h", every later
/// line a name and points "x,y".
struct LineLayoutTable {
    std::vector<engine::Size> sizes;
    std::vector<posInfo> positions;
    /// Position name -> indices into positions, in file order.
    std::map<std::string, std::vector<size_t>> index;
};

/// Fails on a size or point that is not two finite numbers separated by a comma.
bool readLineLayoutTable(const std::string& text, const std::string& origin, LineLayoutTable& out);
