#include "skeleton/ArmatureNode.h"

#include "engine/base/Log.h"
#include "engine/math/AffineMath.h"
#include "engine/render/Renderer.h"
#include "engine/scene/DisplayContainer.h"
#include "engine/sprites/Sprite.h"
#include "skeleton/AnimationState.h"
#include "skeleton/NodeSlot.h"

#include <algorithm>
#include <typeinfo>

namespace skeleton {

namespace {

/// The stepping back is cut short just after the movement's start, so that it does not wrap around.
constexpr double kBackPlayStop = 0.01;
/// Batches kept beyond two per picture before the table is cleared (see `ArmatureNode::draw`).
constexpr size_t kSpareBatches = 8;

} // namespace

ArmatureNode* ArmatureNode::create(Armature* armature) {
    if (!armature) {
        engine::logWarning("[skeleton] armature node without an armature refused");
        return nullptr;
    }
    auto* node = new ArmatureNode();
    node->initWithArmature(armature, false);
    node->autorelease();
    return node;
}

ArmatureNode* ArmatureNode::createForChild(Armature* armature) {
    if (!armature) {
        engine::logWarning("[skeleton] child armature node without an armature refused");
        return nullptr;
    }
    auto* node = new ArmatureNode();
    node->initWithArmature(armature, true);
    node->autorelease();
    return node;
}

ArmatureNode::~ArmatureNode() {
    // The armature may outlive this node (others may hold it); its slots must forget our container.
    if (!armature_) {
        return;
    }
    for (const auto& slot : armature_->getSlots()) {
        auto* nodeSlot = dynamic_cast<NodeSlot*>(slot.get());
        if (nodeSlot && nodeSlot->getContainer() == container_) {
            nodeSlot->setContainer(nullptr);
        }
    }
}

bool ArmatureNode::initWithArmature(Armature* armature, bool advancedByParent) {
    if (!Node::init()) {
        return false;
    }
    armature_ = armature;
    advancedByParent_ = advancedByParent;
    setName(armature->getName());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    changeFlag_ = engine::Sprite::ChangeFlag::create();
    auto* container = engine::DisplayContainer::create();
    size_t displays = 0;
    for (const auto& slot : armature->getSlots()) {
        displays += slot->getDisplayCount();
    }
    container->reserveMoreChildren(displays);
    container_ = container;
    addChild(container_, 0);
    bindDisplays();
    if (!advancedByParent_) {
        scheduleUpdate();
    }
    return true;
}

void ArmatureNode::bindDisplays() {
    const auto& slots = armature_->getSlots();
    for (const auto& slot : slots) {
        for (size_t i = 0; i < slot->getDisplayCount(); ++i) {
            const Slot::Display* entry = slot->getDisplayEntry(i);
            if (entry->armature && !entry->node) {
                slot->setDisplay(i, createForChild(entry->armature.get()));
            }
        }
        if (auto* nodeSlot = dynamic_cast<NodeSlot*>(slot.get())) {
            nodeSlot->setContainer(container_);
            continue;
        }
        for (size_t i = 0; i < slot->getDisplayCount(); ++i) {
            engine::Node* node = slot->getDisplayEntry(i)->node.get();
            if (node && !node->getParent()) {
                container_->addChild(node);
            }
        }
    }
    pictures_.resize(slots.size());
    sources_.resize(slots.size());
}

engine::BlendFunc ArmatureNode::blendFuncFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::Add:
        return {GL_ONE, GL_ONE};
    case BlendMode::Multiply:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen:
        return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case BlendMode::Normal:
        break;
    }
    return engine::BlendFunc::ALPHA_PREMULTIPLIED;
}

engine::Rect ArmatureNode::getArmatureBoundingBox() const {
    engine::Rect box;
    bool any = false;
    if (!armature_) {
        return box;
    }
    for (const auto& slot : armature_->getSlots()) {
        engine::Node* display = slot->isShown() ? slot->getDisplay() : nullptr;
        if (!display || !display->isVisible()) {
            continue;
        }
        const engine::Rect placed = slot->getWorldTransform().applyRect(display->getBoundingBox());
        box = any ? box.unionWithRect(placed) : placed;
        any = true;
    }
    return box;
}

engine::Rect ArmatureNode::getBoundingBox() const {
    return getNodeToParentAffineTransform().applyRect(getArmatureBoundingBox());
}

void ArmatureNode::update(float dt) {
    if (advancedByParent_ || !armature_) {
        return;
    }
    // Nobody sees a hidden node: its movements keep time and fire their events, the pose waits.
    bool shown = true;
    for (const engine::Node* node = this; node && shown; node = node->getParent()) {
        shown = node->isVisible();
    }
    if (!backPlay_) {
        armature_->advanceTime(dt, shown);
        return;
    }
    if (const AnimationState* last = armature_->getAnimation().getLastAnimationState()) {
        const double now = last->getCurrentTime();
        if (dt >= now) {
            dt = static_cast<float>(std::max(0.0, now - kBackPlayStop));
        }
    }
    armature_->advanceTime(-dt, shown);
}

void ArmatureNode::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    if (!armature_) {
        return;
    }
    const engine::FrameVector<SlotPose>& poses = armature_->getSlotPoses();
    if (pictures_.size() != poses.size()) {
        pictures_.resize(poses.size()); // only when slots were added or removed
        sources_.resize(poses.size());
    }
    if (batchCount_ > 2 * pictures_.size() + kSpareBatches) {
        // Pictures that changed texture often left batches nobody uses: start afresh, every picture refreshed.
        moreBatches_.clear();
        batchCount_ = 0;
        for (Picture& picture : pictures_) {
            picture.displaySerial = 0;
        }
    }
    // First what each slot draws, from the pose array and the pictures kept from the last frame; sprites are only
    // asked whether they changed once one of them says so (or when they cannot tell this node).
    const bool spritesChanged = changeFlag_->isRaised();
    for (size_t i = 0; i < poses.size(); ++i) {
        const SlotPose& pose = poses[i];
        Picture& picture = pictures_[i];
        picture.mode = DrawMode::Skip;
        if (!pose.display || !pose.visible || !pose.hasShown || !pose.boneVisible) {
            continue;
        }
        if (picture.displaySerial != pose.displaySerial ||
            (picture.isSprite && (spritesChanged || !picture.watched) &&
             sources_[i].sprite->getChangeCount() != sources_[i].changes)) {
            refreshPicture(i, pose);
        }
        if (picture.isSprite) {
            picture.mode = picture.spriteMode;
        } else {
            picture.mode = pose.display->isVisible() ? DrawMode::Visit : DrawMode::Skip;
        }
    }
    changeFlag_->lower();
    // Then runs of equal texture, program state and blend as one submission each, written straight into the
    // renderer's queue; any other display draws itself in its turn.
    const engine::AffineTransform base = transform.toAffine();
    const float z = transform.m[14];
    size_t runFirst = 0;
    size_t runCount = 0;
    for (size_t i = 0; i < pictures_.size(); ++i) {
        const Picture& picture = pictures_[i];
        if (picture.mode == DrawMode::Skip) {
            continue;
        }
        if (picture.mode == DrawMode::Visit) {
            submitRun(renderer, base, z, runFirst, i, runCount);
            runCount = 0;
            poses[i].display->visit(renderer, transform * engine::Mat4::fromAffine(poses[i].world), flags);
            continue;
        }
        const Picture& head = pictures_[runFirst];
        if (runCount > 0 && picture.batch != head.batch) {
            submitRun(renderer, base, z, runFirst, i, runCount);
            runCount = 0;
        }
        if (runCount == 0) {
            runFirst = i;
        }
        ++runCount;
    }
    submitRun(renderer, base, z, runFirst, pictures_.size(), runCount);
}

void ArmatureNode::refreshPicture(size_t index, const SlotPose& pose) {
    Picture& picture = pictures_[index];
    PictureSource& source = sources_[index];
    picture.displaySerial = pose.displaySerial;
    engine::Node* display = pose.display;
    source.sprite = typeid(*display) == typeid(engine::Sprite) ? static_cast<engine::Sprite*>(display) : nullptr;
    picture.isSprite = source.sprite != nullptr;
    if (!source.sprite) {
        return;
    }
    engine::Sprite& sprite = *source.sprite;
    // A sprite shown by two armature nodes raises the flag of the first; the second reads it every frame.
    if (!sprite.getChangeFlag()) {
        sprite.setChangeFlag(changeFlag_.get());
    }
    picture.watched = sprite.getChangeFlag() == changeFlag_.get();
    // The sprite's quad through its own (2D) transform: a frame then only places it by the slot.
    const engine::Mat4& m = sprite.getNodeToParentTransform();
    const engine::Quad quad = sprite.getQuad();
    const engine::QuadVertex* vertices[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int i = 0; i < 4; ++i) {
        const engine::QuadVertex& v = *vertices[i];
        picture.corners[i] = {m.m[0] * v.x + m.m[4] * v.y + m.m[12], m.m[1] * v.x + m.m[5] * v.y + m.m[13], v.u, v.v};
    }
    picture.color = quad.tl.color;
    source.changes = sprite.getChangeCount(); // after the transform, which counts a change it cleans
    const engine::Size& size = sprite.getTextureRect().size;
    // Plain sprites without children are drawn here as quads; with children they draw themselves.
    if (!sprite.isVisible()) {
        picture.spriteMode = DrawMode::Skip;
    } else if (sprite.getChildrenCount() > 0) {
        picture.spriteMode = DrawMode::Visit;
    } else {
        picture.spriteMode = size.width > 0.0f && size.height > 0.0f ? DrawMode::Quad : DrawMode::Skip;
    }
    picture.batch = batchIndex({sprite.getTexture(), sprite.getGLProgramState(), sprite.getBlendFunc()});
}

uint32_t ArmatureNode::batchIndex(const Batch& batch) {
    for (uint32_t i = 0; i < batchCount_; ++i) {
        const Batch& known = batchAt(i);
        if (known.texture == batch.texture && known.state == batch.state && known.blend == batch.blend) {
            return i;
        }
    }
    if (batchCount_ == 0) {
        firstBatch_ = batch;
    } else {
        moreBatches_.push_back(batch);
    }
    return static_cast<uint32_t>(batchCount_++);
}

void ArmatureNode::submitRun(engine::Renderer* renderer, const engine::AffineTransform& base, float z, size_t first,
                             size_t end, size_t count) {
    if (count == 0) {
        return;
    }
    const Batch& batch = batchAt(pictures_[first].batch);
    engine::Quad* out = renderer->allocateQuads(globalZOrder_, batch.texture, batch.state, batch.blend, count);
    const engine::FrameVector<SlotPose>& poses = armature_->getSlotPoses();
    for (size_t i = first; i < end; ++i) {
        const Picture& picture = pictures_[i];
        if (picture.mode != DrawMode::Quad) {
            continue;
        }
        const engine::AffineTransform m = engine::concat(base, poses[i].world);
        engine::QuadVertex* vertices[4] = {&out->tl, &out->bl, &out->tr, &out->br};
        for (int c = 0; c < 4; ++c) {
            const Corner& corner = picture.corners[c];
            *vertices[c] = {m.a * corner.x + m.c * corner.y + m.tx,
                            m.b * corner.x + m.d * corner.y + m.ty,
                            z,
                            picture.color,
                            corner.u,
                            corner.v};
        }
        ++out;
    }
}

} // namespace skeleton
