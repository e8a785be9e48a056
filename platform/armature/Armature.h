#pragma once

#include "armature/ArmatureAnimation.h"
#include "armature/ArmatureData.h"
#include "armature/Bone.h"
#include "engine/base/FrameMemory.h"
#include "engine/base/RefPtr.h"
#include "engine/render/BlendFunc.h"
#include "engine/scene/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class GLProgramState;
class Texture2D;
} // namespace engine

namespace armature {

/// A legacy armature: a scene-graph node showing the bones of one armature of the data manager, posed by the
/// movements of the animation of the same name (`getAnimation`).
///
/// Each frame the node advances its movement by dt (while it runs and is not paused), poses every bone from its
/// keys (a hidden node keeps time and events but skips the pose), then dispatches the movement events. Drawing
/// walks the bones in draw order: pictures (plain sprites) become quads written straight into the renderer in
/// runs of equal texture, program and blend function, so a character on one sheet is one draw call and a playing
/// character allocates nothing per frame; other displays (particle systems, nested armatures, sprites with
/// children) draw themselves at the bone's place in their turn. Display nodes are children of a container under
/// this node that never draws by itself, so they run and take the node's cascading colour and opacity.
///
/// Colour of a picture: the node's displayed colour × the bone's colour, opacity × the movement key's alpha.
///
/// Autoreleased. Engine thread only.
class Armature : public engine::Node, public engine::InFrameMemory {
public:
    /// The armature `name` of the data manager in its setup pose, playing nothing. Null with one log line when
    /// the manager does not know it.
    static Armature* create(const std::string& name);
    /// The same, started at movement `startIndex` of its animation (as authored). An index outside the movements
    /// leaves it in its setup pose, with one log line.
    static Armature* create(const std::string& name, int startIndex);
    /// An armature built from `data` (kept alive by `file`), with the animation of the same name in `file` when
    /// there is one. Null for null data.
    static Armature* createWithData(std::shared_ptr<const ArmatureFileData> file, const ArmatureData* data,
                                    int depth = 0);
    ~Armature() override;

    const ArmatureData* getArmatureData() const { return data_; }
    /// Null when the file has no animation for this armature.
    const AnimationData* getAnimationData() const { return animation_.getAnimationData(); }
    float getFrameRate() const;
    ArmatureAnimation* getAnimation() { return &animation_; }
    const ArmatureAnimation* getAnimation() const { return &animation_; }

    // --- bones ------------------------------------------------------------------------------------------------
    /// Null when there is no bone of that name.
    Bone* getBone(const std::string& name) const;
    const std::vector<engine::RefPtr<Bone>>& getBones() const { return bones_; }
    /// Adds `bone` (retained; it must not belong to an armature) under `parentName` ("" for a root). False when
    /// the bone is null or taken, its name is taken or the parent is missing.
    bool addBone(Bone* bone, const std::string& parentName);
    /// Removes `bone` and, with `recursive`, its descendants (otherwise they hang from its parent). False when it
    /// is not a bone of this armature.
    bool removeBone(Bone* bone, bool recursive);

    // --- geometry ---------------------------------------------------------------------------------------------
    /// The union of the shown displays' boxes in this node's space; empty at the origin when nothing shows.
    engine::Rect getArmatureBoundingBox() const;
    /// `getArmatureBoundingBox` in the parent's space.
    engine::Rect getBoundingBox() const override;

    void update(float dt) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

private:
    friend class Bone;
    friend class ArmatureAnimation;

    /// Hot per-bone state, in bone order (parents first): what posing and drawing read every frame.
    struct BoneState {
        engine::AffineTransform world;
        BoneTransform setup;
        BoneTransform local;
        BoneTransform from; ///< the pose a transition blends from
        const MovementBoneData* track = nullptr;
        int dataIndex = -1;              ///< in the armature data; -1 for a bone added at run time
        engine::Node* display = nullptr; ///< owned by the bone's entry
        int parent = -1;
        int key = 0;         ///< key of `track` in force
        int appliedKey = -1; ///< key whose display and order were applied
        uint32_t displaySerial = 1;
        float alpha = 1.0f;
        engine::Color3B color = engine::Color3B::WHITE;
        bool ignoreMovement = false;
    };
    enum class DrawMode : uint8_t { Skip, Quad, Visit };
    /// A bone's picture as drawn: refreshed only when the bone shows another display.
    struct Picture {
        struct Corner {
            float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
        };
        Corner corners[4]; ///< tl, bl, tr, br in bone space
        engine::Texture2D* texture = nullptr;
        engine::GLProgramState* state = nullptr;
        engine::BlendFunc blend;
        uint32_t displaySerial = 0;
        DrawMode kind = DrawMode::Skip; ///< what the display is
        DrawMode mode = DrawMode::Skip; ///< this frame
    };

    Armature() = default;
    bool initWithData(std::shared_ptr<const ArmatureFileData> file, const ArmatureData* data, int depth);
    void attachBone(Bone* bone, int parent);
    void rebuildIndices();
    void markOrderDirty() { orderDirty_ = true; }
    void sortDrawOrder();
    /// Gives every bone its track of `movement` and poses the first frame; `blend` keeps the pose shown as the
    /// transition's start.
    void startMovement(const MovementData& movement, bool blend);
    /// Poses every bone at the animation's frame (its keys, its transition) and their world transforms.
    void pose();
    void poseNow() {
        pose();
        poseStale_ = false;
    }
    void refreshPicture(size_t bone);
    void submitRun(engine::Renderer* renderer, const engine::AffineTransform& base, float z, size_t first, size_t end,
                   size_t count);

    std::shared_ptr<const ArmatureFileData> file_;
    const ArmatureData* data_ = nullptr;
    ArmatureAnimation animation_{this};
    std::vector<engine::RefPtr<Bone>> bones_;
    engine::FrameVector<BoneState> states_;
    engine::FrameVector<Picture> pictures_;
    engine::FrameVector<int> order_; ///< bone indices in draw order
    std::vector<int> dataToState_;   ///< armature data bone → bone index, -1 once removed
    int depth_ = 0;                  ///< nesting among armatures shown in armatures
    engine::Node* container_ = nullptr;
    bool orderDirty_ = true;
    bool poseStale_ = true;
};

} // namespace armature
