#pragma once

#include "engine/math/Vec2.h"

#include <string>
#include <vector>

/// A named list of points of the line layout table ("vora/linepos.cfg"), in points. Plain value.
struct posInfo {
    std::string name;
    std::vector<engine::Vec2> points;
};
