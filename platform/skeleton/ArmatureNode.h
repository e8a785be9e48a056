#pragma once

#include "engine/base/FrameMemory.h"
#include "engine/base/RefPtr.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "skeleton/Armature.h"

#include <vector>

namespace engine {
class GLProgramState;
class Texture2D;
} // namespace engine

namespace skeleton {

/// The scene-graph node that shows one armature. It retains the armature, advances it by each frame's dt while
/// the node is running, and draws its slots in the armature's draw order: the shown display of each shown slot
/// (slot and bone visible, an entry selected, the display node visible), placed by the slot's world transform.
///
/// Drawing: displays that are plain `engine::Sprite`s without children are turned into quads here and handed to
/// the renderer in runs of equal texture, program state and blend function, so a character whose pictures sit on
/// one atlas page costs one draw call (one per page when its slots use several pages in turn) and a playing
/// character allocates nothing per frame. Any other display node (a particle system, a label, the node of a
/// child armature) is visited at the slot's transform in its turn. Each sprite's quad, texture, program state and
/// blend function are kept from frame to frame and read again only when the slot shows another entry or a sprite
/// raises the node's change flag (`engine::Sprite::ChangeFlag`), so a frame reads the armature's pose arrays and
/// this node's pictures, not the sprites.
///
/// Display nodes are children of the node's display container (a child of this node at z 0 that never draws by
/// itself), so they run with the node and take its colour and opacity: cascading colour and opacity are on,
/// and a picture shows node colour × slot colour. Children added to the node itself draw around the armature by
/// their z as usual.
///
/// A hidden node (itself or an ancestor) keeps its movements' time and events going but leaves the pose until it
/// shows again, so a crowd of hidden characters costs next to nothing.
///
/// A child armature shown in a slot gets an ArmatureNode of its own (`createForChild`), which draws it; the
/// parent armature advances it, so that node never advances it itself.
///
/// Autoreleased. Engine thread only.
class ArmatureNode : public engine::Node, public engine::InFrameMemory {
public:
    /// A node that advances and draws `armature` (retained). Null, with a log line, for a null armature.
    static ArmatureNode* create(Armature* armature);
    /// The node of a child armature: it draws `armature` but leaves advancing it to its parent armature.
    static ArmatureNode* createForChild(Armature* armature);
    ~ArmatureNode() override;

    Armature* getArmature() const { return armature_.get(); }
    /// True for nodes made by `createForChild`.
    bool isAdvancedByParent() const { return advancedByParent_; }
    /// The node holding the display nodes (never draws on its own).
    engine::Node* getDisplayContainer() const { return container_; }

    /// Reverse playback: each frame advances the armature by −dt; a step that would pass the start of the last
    /// movement started stops 0.01 s after it.
    void setIsBackPlay(bool backPlay) { backPlay_ = backPlay; }
    bool getIsBackPlay() const { return backPlay_; }

    /// Gives every display node of the armature's slots to the display container (child armature entries get
    /// their node first). Done at creation; call it again after adding slots or displays to a plain `Slot` (a
    /// `NodeSlot` keeps itself in step).
    void bindDisplays();

    /// How a slot's blend mode draws premultiplied pictures.
    static engine::BlendFunc blendFuncFor(BlendMode mode);

    /// The union of the shown displays' boxes, in this node's space (points). Empty at the origin when nothing
    /// is shown.
    engine::Rect getArmatureBoundingBox() const;
    /// `getArmatureBoundingBox` in the parent's space.
    engine::Rect getBoundingBox() const override;

    void update(float dt) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

protected:
    ArmatureNode() = default;
    bool initWithArmature(Armature* armature, bool advancedByParent);

private:
    /// How a slot's display draws this frame.
    enum class DrawMode : uint8_t { Skip, Quad, Visit };
    /// A corner of a picture: position in slot space (through the sprite's own transform) and texture coordinates.
    struct Corner {
        float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
    };
    /// What drawing one slot's display needs, kept from frame to frame by slot (draw order) so that a frame reads
    /// these one after the other instead of each picture's sprite: refreshed when the slot's shown entry changes
    /// (`SlotPose::displaySerial`) or the sprite reports a change (`Sprite::getChangeCount`). Small, since a
    /// crowd's pictures do not stay cached between frames: what only a refresh reads is in `PictureSource`.
    struct Picture {
        uint64_t displaySerial = 0;           ///< of the slot pose this was made for; 0 never matches
        Corner corners[4];                    ///< in the quad's order: tl, bl, tr, br
        engine::Color4B color;                ///< displayed colour, premultiplied
        uint32_t batch = 0;                   ///< texture, program state and blend function: see `batchIndex`
        DrawMode spriteMode = DrawMode::Skip; ///< how the sprite draws, as of its source's `changes`
        DrawMode mode = DrawMode::Skip;       ///< this frame's
        bool isSprite = false;                ///< drawn from a plain sprite
        bool watched = false;                 ///< the sprite raises this node's change flag
    };
    /// The sprite a picture was made of (the slot retains it; null for other displays) and its change count then.
    struct PictureSource {
        engine::Sprite* sprite = nullptr;
        uint32_t changes = 0;
    };
    /// What quads of one submission share. Each is kept once (see `batchIndex`), so equal indices mean equal
    /// batches.
    struct Batch {
        engine::Texture2D* texture = nullptr;
        engine::GLProgramState* state = nullptr;
        engine::BlendFunc blend;
    };

    void refreshPicture(size_t index, const SlotPose& pose);
    /// Index of `batch` among the node's batches, added when new.
    uint32_t batchIndex(const Batch& batch);
    const Batch& batchAt(uint32_t index) const { return index == 0 ? firstBatch_ : moreBatches_[index - 1]; }
    /// Submits pictures [first, end) (all Quad or Skip, one texture, state and blend) as one run.
    void submitRun(engine::Renderer* renderer, const engine::AffineTransform& base, float z, size_t first, size_t end,
                   size_t count);

    engine::RefPtr<Armature> armature_;
    engine::Node* container_ = nullptr; ///< a child, so retained by the node
    bool advancedByParent_ = false;
    bool backPlay_ = false;
    engine::FrameVector<Picture> pictures_;
    std::vector<PictureSource> sources_; ///< parallel to `pictures_`
    /// Every batch the pictures use; the first is kept in the node itself, so that a frame of a character whose
    /// pictures share one (the usual case) reads no other memory for it.
    Batch firstBatch_;
    std::vector<Batch> moreBatches_;
    size_t batchCount_ = 0;
    /// Raised by the sprites of the pictures when they change: until then a frame reads none of them.
    engine::RefPtr<engine::Sprite::ChangeFlag> changeFlag_;
};

} // namespace skeleton
