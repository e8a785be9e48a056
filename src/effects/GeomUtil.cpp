#include "effects/GeomUtil.h"

// Created by the library's static initialisation, before the engine calls anything; lives for the process.
GeomUtil* GeomUtil::instance = new GeomUtil();

bool GeomUtil::isInRefRect(int x, int y, int left, int bottom, int width, int height) const {
    // In 64 bits: a rectangle reaching past INT_MAX must not wrap round and turn inside out.
    const long long right = static_cast<long long>(left) + width;
    const long long top = static_cast<long long>(bottom) + height;
    return left < x && x < right && bottom < y && y < top;
}
