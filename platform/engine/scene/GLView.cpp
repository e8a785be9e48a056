/*
 * Fits a design area, in points, into the frame of the host window and converts positions between
 * the two. Each change of frame or design size goes through `updateDesignResolution`, which
 * derives the scales, the effective design size and the viewport that the other methods read.
 * Touches are converted to design points on arrival and, like keys, queued with the director's
 * event dispatcher rather than handled at once.
 */
#include "engine/scene/GLView.h"

#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <vector>

namespace engine {

GLView* GLView::create(const Size& frameSize) {
    auto* view = new GLView();
    view->frameSize_ = frameSize;
    // The design size starts equal to the frame, so one point is one frame unit until a resolution
    // is set.
    view->requestedDesignSize_ = frameSize;
    view->updateDesignResolution();
    view->autorelease();
    return view;
}

void GLView::setFrameSize(const Size& frameSize) {
    frameSize_ = frameSize;
    updateDesignResolution();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0.0f || height <= 0.0f) {
        logWarning("[scene] design resolution %gx%g refused: both sides must be positive", width, height);
        return;
    }
    requestedDesignSize_ = Size(width, height);
    policy_ = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution() {
    // Starts again from the requested size, because the fixed policies below overwrite one side of
    // `designSize_`.
    designSize_ = requestedDesignSize_;
    if (frameSize_.width <= 0.0f || frameSize_.height <= 0.0f || designSize_.width <= 0.0f ||
        designSize_.height <= 0.0f) {
        // An empty side would make the divisions below fail; scales of 1 keep the point
        // conversions defined.
        scaleX_ = scaleY_ = 1.0f;
        viewPort_ = Rect(Vec2(), frameSize_);
        return;
    }
    scaleX_ = frameSize_.width / designSize_.width;
    scaleY_ = frameSize_.height / designSize_.height;
    switch (policy_) {
    // Both scales stay as they are, so the picture may be stretched. A 960×480 frame with a
    // 480×320 design gives 2 across and 1.5 up; the cases below use the same sizes.
    case ResolutionPolicy::EXACT_FIT:
        break;
    case ResolutionPolicy::NO_BORDER:
        // The larger scale, 2, makes the area 960×640. It overhangs the frame, and the viewport
        // starts at y = (480 - 640) / 2 = -80.
        scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // The smaller scale, 1.5, makes the area 720×480, leaving 120 free on the left and right.
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        scaleX_ = scaleY_;
        // Height keeps its 320 points at scale 1.5, and the width becomes 960 / 1.5 = 640 points.
        designSize_.width = frameSize_.width / scaleX_;
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        scaleY_ = scaleX_;
        // Width keeps its 480 points at scale 2, and the height becomes 480 / 2 = 240 points.
        designSize_.height = frameSize_.height / scaleY_;
        break;
    }
    // The design area is centred in the frame; it overhangs with NO_BORDER and leaves borders with SHOW_ALL.
    const float width = designSize_.width * scaleX_, height = designSize_.height * scaleY_;
    viewPort_ = Rect((frameSize_.width - width) / 2.0f, (frameSize_.height - height) / 2.0f, width, height);
}

Size GLView::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        // Only this policy cuts off part of the design area: in the example, 480×240 of the
        // 480×320 points remain visible.
        return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
    }
    return designSize_;
}

Vec2 GLView::getVisibleOrigin() const {
    if (policy_ == ResolutionPolicy::NO_BORDER) {
        Size visible = getVisibleSize();
        // Half of what is cut off lies below the screen, so the example gives (0, 40).
        return Vec2((designSize_.width - visible.width) / 2.0f, (designSize_.height - visible.height) / 2.0f);
    }
    return Vec2();
}

void GLView::setContentScaleFactor(float scale) {
    if (scale <= 0.0f) {
        logWarning("[scene] content scale factor %g refused: must be positive", scale);
        return;
    }
    // Only stored; the scales and the viewport do not depend on it.
    contentScaleFactor_ = scale;
}

Vec2 GLView::convertFrameToDesign(const Vec2& framePoint) const {
    // The frame's y runs down from the top; the viewport's origin is bottom-left.
    return Vec2((framePoint.x - viewPort_.origin.x) / scaleX_,
                (frameSize_.height - framePoint.y - viewPort_.origin.y) / scaleY_);
}

// The inverse of `convertFrameToDesign`: scale, shift by the viewport's origin, then flip y.
Vec2 GLView::convertDesignToFrame(const Vec2& designPoint) const {
    return Vec2(designPoint.x * scaleX_ + viewPort_.origin.x,
                frameSize_.height - (designPoint.y * scaleY_ + viewPort_.origin.y));
}

void GLView::handleTouches(TouchPhase phase, int count, const int ids[], const float xs[], const float ys[]) {
    if (count <= 0 || !ids || !xs || !ys) {
        logWarning("[scene] touch report ignored: %d points, missing arrays", count);
        return;
    }
    std::vector<TouchPoint> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Converted with the viewport of this moment, so a resize before the event is dispatched
        // does not move the point.
        points.push_back(TouchPoint{ids[i], convertFrameToDesign(Vec2(xs[i], ys[i]))});
    }
    Director::getInstance()->getEventDispatcher()->queueTouches(phase, points);
}

void GLView::handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Began, count, ids, xs, ys);
}

void GLView::handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Moved, count, ids, xs, ys);
}

void GLView::handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Ended, count, ids, xs, ys);
}

void GLView::handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Cancelled, count, ids, xs, ys);
}

void GLView::handleKey(int keyCode, bool pressed) {
    Director::getInstance()->getEventDispatcher()->queueKey(keyCode, pressed);
}

} // namespace engine
