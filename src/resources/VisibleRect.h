#pragma once

#include "engine/math/Geometry.h"

/// A cached copy of the view's visible rectangle (design points) and its nine anchor points.
/// Engine thread only.
class VisibleRect {
public:
    static engine::Rect getVisibleRect();
    static engine::Vec2 left();
    static engine::Vec2 right();
    static engine::Vec2 top();
    static engine::Vec2 bottom();
    static engine::Vec2 center();
    static engine::Vec2 leftTop();
    static engine::Vec2 rightTop();
    static engine::Vec2 leftBottom();
    static engine::Vec2 rightBottom();

    /// Copies the view's visible rectangle when the cached one is still 0 x 0.
    static void lazyInit();
    /// Copies it unconditionally (after the design resolution changes).
    static void ReInit();

private:
    static engine::Rect visibleRect;
};
