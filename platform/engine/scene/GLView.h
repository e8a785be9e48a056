#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

namespace engine {

enum class TouchPhase;

/// How the design resolution is fitted into the frame.
enum class ResolutionPolicy {
    /// Stretches the design area over the whole frame; X and Y scale independently.
    EXACT_FIT,
    /// Uniform scale that fills the frame; parts of the design area fall outside it.
    NO_BORDER,
    /// Uniform scale that shows the whole design area; the frame gets borders.
    SHOW_ALL,
    /// Keeps the design height; the design width follows the frame's aspect ratio.
    FIXED_HEIGHT,
    /// Keeps the design width; the design height follows the frame's aspect ratio.
    FIXED_WIDTH,
};

/// The surface the engine shows on, and the mapping between its pixels and design points.
///
/// The frame is in pixels with the origin top-left and y down, as devices report touches; design coordinates are
/// points with the origin bottom-left and y up. The touch and key entry points convert to design coordinates and
/// queue the input on the director's event dispatcher; it is dispatched in the next frame step.
/// Engine thread only.
class GLView : public Ref {
public:
    /// A view of `frameSize` pixels with the design resolution equal to the frame (EXACT_FIT). Autoreleased.
    static GLView* create(const Size& frameSize);

    void setFrameSize(const Size& frameSize);
    const Size& getFrameSize() const { return frameSize_; }

    /// Sizes in points; non-positive sizes are refused with a log line. FIXED_WIDTH / FIXED_HEIGHT adjust the
    /// other dimension of the design size to the frame.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }

    /// Pixels per design point along each axis.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// Where the design area lands in the frame, pixels with the origin bottom-left (for the GL viewport).
    const Rect& getViewPortRect() const { return viewPort_; }
    /// The part of the design area inside the frame, and its bottom-left corner, in design points.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    /// Pixels per point for textures (1 by default; positive values only).
    void setContentScaleFactor(float scale);
    float getContentScaleFactor() const { return contentScaleFactor_; }

    /// A frame point (pixels, top-left origin, y down) in design points (bottom-left origin, y up).
    Vec2 convertFrameToDesign(const Vec2& framePoint) const;
    /// The inverse: a design point as the frame pixel a touch there is reported at.
    Vec2 convertDesignToFrame(const Vec2& designPoint) const;

    /// Touches in frame pixels; `count` entries in each array. Converted and queued on the event dispatcher.
    void handleTouchesBegin(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const int ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const int ids[], const float xs[], const float ys[]);
    /// A key press or release (key codes as the event module defines them), queued on the event dispatcher.
    void handleKey(int keyCode, bool pressed);

private:
    GLView() = default;
    void updateDesignResolution();
    void handleTouches(TouchPhase phase, int count, const int ids[], const float xs[], const float ys[]);

    Size frameSize_;
    Size designSize_;
    Size requestedDesignSize_;
    ResolutionPolicy policy_ = ResolutionPolicy::EXACT_FIT;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    Rect viewPort_;
    float contentScaleFactor_ = 1.0f;
};

} // namespace engine
