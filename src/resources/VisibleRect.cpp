/*
 * Caches the director's visible area in one static rectangle and derives its centre, corners and
 * edge midpoints from it. The point methods go through `getVisibleRect`, which fills the cache on
 * first use. After that the values stay fixed until `ReInit` is called, so a changed visible area
 * needs that call.
 */
#include "resources/VisibleRect.h"

#include "engine/scene/Director.h"

engine::Rect VisibleRect::visibleRect;

void VisibleRect::lazyInit() {
    // A zero width and height mark the cache as unfilled.
    if (visibleRect.size.width == 0.0f && visibleRect.size.height == 0.0f) {
        ReInit();
    }
}

void VisibleRect::ReInit() {
    engine::Director* director = engine::Director::getInstance();
    visibleRect = engine::Rect(director->getVisibleOrigin(), director->getVisibleSize());
}

engine::Rect VisibleRect::getVisibleRect() {
    lazyInit();
    return visibleRect;
}

namespace {

// A point of the visible rectangle given as fractions of its width and height.
engine::Vec2 pointAt(const engine::Rect& rect, float fx, float fy) {
    // Origin (0, 60) and size 960 × 520 with fractions (1, 0.5) give (960, 320). Y grows upwards,
    // so fraction 1 is the top edge.
    return {rect.origin.x + rect.size.width * fx, rect.origin.y + rect.size.height * fy};
}

} // namespace

engine::Vec2 VisibleRect::left() {
    return pointAt(getVisibleRect(), 0.0f, 0.5f);
}

engine::Vec2 VisibleRect::right() {
    return pointAt(getVisibleRect(), 1.0f, 0.5f);
}

engine::Vec2 VisibleRect::top() {
    return pointAt(getVisibleRect(), 0.5f, 1.0f);
}

engine::Vec2 VisibleRect::bottom() {
    return pointAt(getVisibleRect(), 0.5f, 0.0f);
}

engine::Vec2 VisibleRect::center() {
    return pointAt(getVisibleRect(), 0.5f, 0.5f);
}

engine::Vec2 VisibleRect::leftTop() {
    return pointAt(getVisibleRect(), 0.0f, 1.0f);
}

engine::Vec2 VisibleRect::rightTop() {
    return pointAt(getVisibleRect(), 1.0f, 1.0f);
}

engine::Vec2 VisibleRect::leftBottom() {
    return pointAt(getVisibleRect(), 0.0f, 0.0f);
}

engine::Vec2 VisibleRect::rightBottom() {
    return pointAt(getVisibleRect(), 1.0f, 0.0f);
}
