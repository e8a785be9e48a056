#include "resources/VisibleRect.h"

#include "engine/scene/Director.h"

engine::Rect VisibleRect::visibleRect;

void VisibleRect::lazyInit() {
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

engine::Vec2 VisibleRect::left() {
    lazyInit();
    return {visibleRect.getMinX(), visibleRect.getMidY()};
}

engine::Vec2 VisibleRect::right() {
    lazyInit();
    return {visibleRect.getMaxX(), visibleRect.getMidY()};
}

engine::Vec2 VisibleRect::top() {
    lazyInit();
    return {visibleRect.getMidX(), visibleRect.getMaxY()};
}

engine::Vec2 VisibleRect::bottom() {
    lazyInit();
    return {visibleRect.getMidX(), visibleRect.getMinY()};
}

engine::Vec2 VisibleRect::center() {
    lazyInit();
    return {visibleRect.getMidX(), visibleRect.getMidY()};
}

engine::Vec2 VisibleRect::leftTop() {
    lazyInit();
    return {visibleRect.getMinX(), visibleRect.getMaxY()};
}

engine::Vec2 VisibleRect::rightTop() {
    lazyInit();
    return {visibleRect.getMaxX(), visibleRect.getMaxY()};
}

engine::Vec2 VisibleRect::leftBottom() {
    lazyInit();
    return {visibleRect.getMinX(), visibleRect.getMinY()};
}

engine::Vec2 VisibleRect::rightBottom() {
    lazyInit();
    return {visibleRect.getMaxX(), visibleRect.getMinY()};
}
