#include "scenes/TipNode.h"

#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/files/FileUtils.h"
#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/Sprite.h"

#include <utility>
#include <vector>

namespace {

// A plain pointer holding one reference: released by destoryTipNode or the bubble's cleanup, never by static
// destruction at exit, when the engine it points into may already be gone.
TipNode* g_tipNode = nullptr;

/// The held bubble, now held by the caller's reference only.
engine::RefPtr<TipNode> takeTipNode() {
    engine::RefPtr<TipNode> taken(std::exchange(g_tipNode, nullptr));
    if (taken) {
        taken->release(); // the singleton's reference; `taken` holds its own
    }
    return taken;
}

bool pictureExists(const char* path, std::vector<std::string>& missing) {
    if (engine::FileUtils::getInstance()->isFileExist(path)) {
        return true;
    }
    missing.emplace_back(path);
    return false;
}

// Missing pictures were counted before; an empty sprite keeps the engine from logging each of them again.
engine::Sprite* arrowSprite(const char* path, bool exists) {
    return exists ? engine::Sprite::create(path) : engine::Sprite::create();
}

} // namespace

TipNode* TipNode::getIntance(engine::Node* parent) {
    if (g_tipNode && g_tipNode->getParent() != nullptr && (parent == nullptr || parent == g_tipNode->getParent())) {
        return g_tipNode;
    }
    engine::Node* target = parent;
    if (target == nullptr) {
        target = engine::Director::getInstance()->getRunningScene();
    }
    if (target == nullptr) {
        engine::logWarning("[tips] no parent and no running scene for the tip bubble %s", kPanelPicture);
        return nullptr;
    }
    destoryTipNode();
    TipNode* node = build(target);
    if (node != nullptr) {
        node->retain();
        g_tipNode = node;
    }
    return node;
}

void TipNode::destoryTipNode() {
    // Cleared before removal, so the bubble's cleanup finds nothing left to let go.
    engine::RefPtr<TipNode> old = takeTipNode();
    if (old && old->getParent() != nullptr) {
        old->removeFromParentAndCleanup(true);
    }
}

TipNode* TipNode::current() {
    return g_tipNode;
}

TipNode* TipNode::build(engine::Node* parent) {
    auto* node = new TipNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    node->updateNormalTipsPos(true, true, true);
    parent->addChild(node, kZOrder);
    node->setScale(kScale);
    node->setVisible(false);
    return node;
}

TipNode::~TipNode() = default;

bool TipNode::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(engine::Vec2(0, 0));

    std::vector<std::string> missing;
    const bool hasPanel = pictureExists(kPanelPicture, missing);
    const bool hasLeft = pictureExists(kLeftArrowPicture, missing);
    const bool hasRight = pictureExists(kRightArrowPicture, missing);
    const bool hasTop = pictureExists(kTopArrowPicture, missing);
    const bool hasBottom = pictureExists(kBottomArrowPicture, missing);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            names += (names.empty() ? "" : ", ") + name;
        }
        engine::logWarning("[tips] missing pictures drawn empty: %s", names.c_str());
    }

    root = engine::Node::create();
    root->setVisible(false);
    addChild(root);

    panel = hasPanel ? engine::Scale9Sprite::create(kPanelPicture) : engine::Scale9Sprite::create();
    panel->setAnchorPoint(engine::Vec2(0, 1));
    root->addChild(panel);

    leftArrow = arrowSprite(kLeftArrowPicture, hasLeft);
    rightArrow = arrowSprite(kRightArrowPicture, hasRight);
    topArrow = arrowSprite(kTopArrowPicture, hasTop);
    bottomArrow = arrowSprite(kBottomArrowPicture, hasBottom);
    for (engine::Sprite* arrow : {leftArrow, rightArrow, topArrow, bottomArrow}) {
        panel->addChild(arrow);
    }

    textLabel = engine::Label::createWithSystemFont("", "", kFontSize);
    textLabel->setMaxLineWidth(kTextWidth);
    textLabel->setAnchorPoint(engine::Vec2(0, 0));
    textLabel->setPosition(kMargin, kMargin);
    panel->addChild(textLabel);

    listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](engine::Touch* touch, engine::Event* event) { onTouchCancelled(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener.get(), this);
    return true;
}

void TipNode::updateNormalTipsPos(bool arrowLeft, bool arrowTop, bool arrowOnSide) {
    const engine::Size text = textLabel->getContentSize();
    const engine::Size size(text.width + 2 * kMargin, text.height + 2 * kMargin);
    panel->setContentSize(size);
    if (arrowOnSide) {
        if (arrowTop) {
            leftArrow->setAnchorPoint(engine::Vec2(1, 1));
            leftArrow->setPosition(0, size.height - kArrowInset);
            rightArrow->setAnchorPoint(engine::Vec2(0, 1));
            rightArrow->setPosition(size.width, size.height - kArrowInset);
        } else {
            leftArrow->setAnchorPoint(engine::Vec2(1, 0));
            leftArrow->setPosition(0, kArrowInset);
            rightArrow->setAnchorPoint(engine::Vec2(0, 0));
            rightArrow->setPosition(size.width, kArrowInset);
        }
    } else if (arrowLeft) {
        topArrow->setAnchorPoint(engine::Vec2(0, 0));
        topArrow->setPosition(kArrowInset, size.height);
        bottomArrow->setAnchorPoint(engine::Vec2(0, 1));
        bottomArrow->setPosition(kArrowInset, 0);
    } else {
        topArrow->setAnchorPoint(engine::Vec2(1, 0));
        topArrow->setPosition(size.width - kArrowInset, size.height);
        bottomArrow->setAnchorPoint(engine::Vec2(1, 1));
        bottomArrow->setPosition(size.width - kArrowInset, 0);
    }
}

void TipNode::showTips(const std::string& text, const engine::Vec2& target, bool arrowLeft, bool arrowTop,
                       bool arrowOnSide) {
    textLabel->setString(text);
    updateNormalTipsPos(arrowLeft, arrowTop, arrowOnSide);

    const engine::Size size = panel->getContentSize();
    engine::Sprite* arrow = nullptr;
    if (arrowOnSide) {
        arrow = arrowLeft ? leftArrow : rightArrow;
    } else {
        arrow = arrowTop ? topArrow : bottomArrow;
    }
    const engine::Size a = arrow->getContentSize();
    const engine::Vec2 at = arrow->getPosition();
    engine::Vec2 offset;
    if (arrowOnSide) {
        // The arrow's point is the middle of its outer edge, half its height from where it is anchored.
        const float x = arrowLeft ? a.width : -a.width - size.width;
        offset = engine::Vec2(x, arrowTop ? size.height - at.y + a.height / 2 : size.height - at.y - a.height / 2);
    } else {
        const float x = arrowLeft ? -at.x - a.width / 2 : a.width / 2 - at.x;
        // Below the panel the point is a whole panel and arrow lower than the top-left corner.
        offset = engine::Vec2(x, arrowTop ? -a.height : size.height + a.height);
    }
    panel->setPosition(target / kScale + offset);

    leftArrow->setVisible(arrow == leftArrow);
    rightArrow->setVisible(arrow == rightArrow);
    topArrow->setVisible(arrow == topArrow);
    bottomArrow->setVisible(arrow == bottomArrow);

    setContentSize(size);
    root->setVisible(true);
    setVisible(true);
    setPosition(0, 0);
}

bool TipNode::isShown() const {
    return isVisible() && root->isVisible();
}

bool TipNode::panelContainsWorldPoint(const engine::Vec2& worldPoint) const {
    const engine::Vec2 local = panel->convertToNodeSpace(worldPoint);
    const engine::Size& size = panel->getContentSize();
    return engine::Rect(0, 0, size.width, size.height).containsPoint(local);
}

bool TipNode::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (isShown() && !panelContainsWorldPoint(touch->getLocation())) {
        setVisible(false);
    }
    return true;
}

void TipNode::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (isShown() && !panelContainsWorldPoint(touch->getLocation())) {
        setVisible(false);
    }
}

void TipNode::onTouchEnded(engine::Touch*, engine::Event*) {}

void TipNode::onTouchCancelled(engine::Touch*, engine::Event*) {}

void TipNode::cleanup() {
    // Cleanup removed the touch listener: a bubble in this state can no longer hide itself, so the next
    // getIntance builds a fresh one. The caller that cleans up holds a reference while it does.
    engine::RefPtr<TipNode> keep(this);
    if (g_tipNode == this) {
        takeTipNode();
    }
    Node::cleanup();
}
