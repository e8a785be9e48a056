#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Quad.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"

#include <string>

namespace engine {

/// A node that shows a rectangle of a texture: a whole picture file, a part of a texture or a sprite frame
/// (rotated and trimmed frames included). Its content size is the frame's original (untrimmed) size; a trimmed
/// picture sits at its offset inside it. Points throughout.
///
/// Each draw submits one quad through `Renderer::addQuads`, already through the node's model-view, with the
/// displayed colour and opacity premultiplied into the vertices; sprites that share texture, program state and
/// blend function therefore batch into one draw call. Default blend: premultiplied alpha. A sprite without a
/// texture but with a rectangle draws an untextured quad of its colour; an empty sprite draws nothing.
///
/// The `create` functions never return null: a missing file, frame or texture gives an empty sprite (no texture,
/// zero size) and a log line. Retains its texture, frame and program state. Engine thread only.
class Sprite : public Node {
public:
    /// A flag that the sprites holding it raise whenever they change what they draw (see `getChangeCount`): whoever
    /// keeps the quads of many sprites lowers it after looking, and reads the sprites again only once it is raised.
    /// Reference counted (each sprite retains its flag). Engine thread only.
    class ChangeFlag : public Ref {
    public:
        /// Autoreleased; lowered.
        static ChangeFlag* create();
        bool isRaised() const { return raised_; }
        void raise() { raised_ = true; }
        void lower() { raised_ = false; }

    private:
        ChangeFlag() = default;
        bool raised_ = false;
    };

    /// An empty sprite. Autoreleased, as are all below.
    static Sprite* create();
    /// The whole picture file (through the shared texture cache).
    static Sprite* create(const std::string& filename);
    /// A rectangle (points) of the picture file.
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    /// The frame of that name in the shared sprite-frame cache.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    bool init() override;
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // --- what is shown ------------------------------------------------------------------------------------------
    /// Keeps the rectangle; a sprite without one shows the whole texture. Null removes the texture.
    virtual void setTexture(Texture2D* texture);
    /// The picture file's texture; a file that cannot be loaded leaves the sprite unchanged (with a log line).
    void setTexture(const std::string& filename);
    Texture2D* getTexture() const { return texture_.get(); }
    /// Shows `rect` (points, top-left origin on the texture) unrotated and untrimmed; the content size becomes its
    /// size. Forgets the displayed frame.
    void setTextureRect(const Rect& rect);
    /// `rect` is the picture's own size; when `rotated` it lies turned 90° clockwise on the texture. The content
    /// size becomes `untrimmedSize`. Forgets the displayed frame.
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    /// Shows the frame: its texture, rectangle, rotation, offset and original size. Null is refused (log line).
    virtual void setSpriteFrame(SpriteFrame* frame);
    /// The frame of that name in the shared cache; an unknown name leaves the sprite unchanged (log line).
    void setSpriteFrame(const std::string& name);
    /// The frame shown: the one set, or an autoreleased frame describing the current texture rectangle (null
    /// without a texture).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;
    /// Where the trimmed rectangle's bottom-left corner sits in the content (points).
    const Vec2& getOffsetPosition() const { return offsetPosition_; }

    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    // --- how it is drawn ----------------------------------------------------------------------------------------
    void setBlendFunc(const BlendFunc& blend) {
        blend_ = blend;
        changed();
    }
    const BlendFunc& getBlendFunc() const { return blend_; }
    /// Retained; null returns to the built-in position/texture/colour program.
    void setGLProgramState(GLProgramState* state) override {
        programState_ = state;
        changed();
    }
    GLProgramState* getGLProgramState() const override { return programState_.get(); }

    /// The quad as drawn, in node space, with the displayed colour.
    Quad getQuad() const;

    /// Grows whenever anything a draw of this sprite shows may have changed: picture, rectangle, flips, blend
    /// function, program state, displayed colour or opacity, visibility, children or geometry. Whoever keeps this
    /// sprite's quad (a batching parent) compares it instead of reading the sprite again. Reads two words.
    uint32_t getChangeCount() const {
        if (transformDirty_) {
            getNodeToParentTransform(); // counts the change
        }
        return changes_;
    }
    /// The flag raised with every change counted above (retained; null for none), the geometry setters' too.
    void setChangeFlag(ChangeFlag* flag) { changeFlag_ = flag; }
    ChangeFlag* getChangeFlag() const { return changeFlag_.get(); }

    using Node::setPosition;
    void setPosition(const Vec2& position) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setIgnoreAnchorPointForPosition(bool ignore) override;
    using Node::setScale;
    void setScale(float scaleX, float scaleY) override;
    void setRotation(float degrees) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    const Mat4& getNodeToParentTransform() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite() = default;
    void updateQuad();
    /// Counts a change and raises the change flag.
    void changed() const {
        ++changes_;
        if (changeFlag_) {
            changeFlag_->raise();
        }
    }

    RefPtr<Texture2D> texture_;
    RefPtr<SpriteFrame> frame_;
    RefPtr<GLProgramState> programState_;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
    Rect rect_;
    bool rectRotated_ = false;
    Vec2 unflippedOffset_; ///< of the trimmed rectangle's centre from the content's centre, y up
    Vec2 offsetPosition_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    Quad quad_; ///< node space; colour filled in at draw
    mutable uint32_t changes_ = 0;
    RefPtr<ChangeFlag> changeFlag_;
};

} // namespace engine
