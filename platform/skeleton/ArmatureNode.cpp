#include "skeleton/ArmatureNode.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/sprites/Sprite.h"
#include "skeleton/AffineMath.h"
#include "skeleton/AnimationState.h"
#include "skeleton/NodeSlot.h"

#include <algorithm>
#include <typeinfo>

namespace skeleton {

namespace {

/// Holds the display nodes; the armature node draws them slot by slot, so the usual walk skips them.
class DisplayContainer : public engine::Node {
public:
    static DisplayContainer* create() {
        auto* container = new DisplayContainer();
        container->init();
        container->setCascadeColorEnabled(true);
        container->setCascadeOpacityEnabled(true);
        container->autorelease();
        return container;
    }
    void visit(engine::Renderer*, const engine::Mat4&, uint32_t) override {}
};

/// The stepping back is cut short just after the movement's start, so that it does not wrap around.
constexpr double kBackPlayStop = 0.01;

void transformQuad(engine::Quad& quad, const engine::AffineTransform& m, float z) {
    for (engine::QuadVertex* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        const float x = v->x;
        const float y = v->y;
        v->x = m.a * x + m.c * y + m.tx;
        v->y = m.b * x + m.d * y + m.ty;
        v->z = z;
    }
}

/// `outer` after the 2D part of `inner` (a model-view).
inline engine::AffineTransform compose(const engine::AffineTransform& outer, const engine::Mat4& inner) {
    return concat(outer,
                  engine::AffineTransform{inner.m[0], inner.m[1], inner.m[4], inner.m[5], inner.m[12], inner.m[13]});
}

/// Plain sprites (no subclass, no children) are drawn here as quads; anything else draws itself.
bool isBatchable(const engine::Node& display) {
    return typeid(display) == typeid(engine::Sprite) && display.getChildrenCount() == 0;
}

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
    container_ = DisplayContainer::create();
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
    quads_.reserve(slots.size());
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
    const engine::AffineTransform base = transform.toAffine();
    const float z = transform.m[14];
    for (const auto& slot : armature_->getSlots()) {
        engine::Node* display = slot->isShown() ? slot->getDisplay() : nullptr;
        if (!display || !display->isVisible()) {
            continue;
        }
        if (!isBatchable(*display)) {
            flushQuads(renderer);
            display->visit(renderer, transform * engine::Mat4::fromAffine(slot->getWorldTransform()), flags);
            continue;
        }
        auto* sprite = static_cast<engine::Sprite*>(display);
        const engine::Size& size = sprite->getTextureRect().size;
        if (size.width <= 0.0f || size.height <= 0.0f) {
            continue;
        }
        if (!quads_.empty() && (sprite->getTexture() != runTexture_ || sprite->getGLProgramState() != runState_ ||
                                sprite->getBlendFunc() != runBlend_)) {
            flushQuads(renderer);
        }
        runTexture_ = sprite->getTexture();
        runState_ = sprite->getGLProgramState();
        runBlend_ = sprite->getBlendFunc();
        quads_.push_back(sprite->getQuad());
        transformQuad(quads_.back(),
                      compose(concat(base, slot->getWorldTransform()), sprite->getNodeToParentTransform()), z);
    }
    flushQuads(renderer);
}

void ArmatureNode::flushQuads(engine::Renderer* renderer) {
    if (!quads_.empty()) {
        renderer->addQuads(globalZOrder_, runTexture_, runState_, runBlend_, quads_.data(), quads_.size());
        quads_.clear();
    }
}

} // namespace skeleton
