#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"

#include <string>
#include <vector>

namespace engine {

/// A nine-slice sprite: a picture cut by its cap insets into corners, edges and a centre, so that resizing
/// (`setPreferredSize` / `setContentSize`) keeps the corners at their size, stretches the edges along one axis and
/// the centre along both. A size smaller than the two corners together shrinks the corners evenly instead of
/// overlapping them.
///
/// Cap insets: the centre rectangle of the picture, points, origin at the picture's top-left corner. A zero
/// rectangle (the default) means the middle third in both directions. Trimmed frames are sliced over their trimmed
/// rectangle. Draws up to nine quads in one submission, with the displayed colour and opacity; anchor (0.5, 0.5).
/// `create` functions never return null: a missing file or frame gives an empty node and a log line. Engine
/// thread only.
class Scale9Sprite : public Node {
public:
    /// Autoreleased, as are all below. An empty node.
    static Scale9Sprite* create();
    /// The picture file (shared texture cache); content size = the picture's size.
    static Scale9Sprite* create(const std::string& filename, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    /// The frame of that name in the shared sprite-frame cache.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());

    bool init() override;
    /// Shows the frame (retained) with the insets; the content size becomes the frame's size. Null is refused.
    void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    /// The insets in use (the default third when none were given): left, right, top and bottom in points.
    float getInsetLeft() const;
    float getInsetRight() const;
    float getInsetTop() const;
    float getInsetBottom() const;

    /// The same as setContentSize.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return contentSize_; }
    /// The picture's own size (points).
    Size getOriginalSize() const;

    /// When off, the whole picture stretches as one quad.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Retained; null returns to the built-in program.
    void setGLProgramState(GLProgramState* state) override { programState_ = state; }
    GLProgramState* getGLProgramState() const override { return programState_.get(); }

    /// The quads as drawn, in node space (colour not applied).
    const std::vector<Quad>& getQuads() const { return quads_; }

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Scale9Sprite() = default;
    Rect effectiveInsets() const;
    void updateQuads();

    RefPtr<SpriteFrame> frame_;
    RefPtr<GLProgramState> programState_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    Rect capInsets_;
    bool scale9Enabled_ = true;
    std::vector<Quad> quads_;
};

} // namespace engine
