#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;
class Touch;

/// A scene-graph node. Coordinates are points in the parent's space; rotation and skew are degrees, clockwise
/// positive (as on screen). A node owns (retains) its children; a parent pointer is weak.
///
/// Children are ordered by local z; equal z keeps the order in which they were added. Actions and timers of a node
/// run only while it is running (between onEnter and onExit) and not paused; cleanup stops them.
/// Engine thread only.
class Node : public Ref {
public:
    static constexpr int InvalidTag = -1;
    /// Bits of the `flags` passed down by visit: the node's world transform changed since the last visit.
    static constexpr uint32_t FlagsTransformDirty = 1u;

    /// Autoreleased.
    static Node* create();
    ~Node() override;

    virtual bool init();

    // --- hierarchy ----------------------------------------------------------------------------------------------
    /// Retains `child`. A child that already has a parent is refused with a log line.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    /// Calls onExit (when running) and, with `cleanup`, cleanup on the child, then releases it.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    /// Sorts the children by (local z, order of arrival) when the order is dirty. Called before drawing and
    /// before the event dispatcher walks the graph.
    virtual void sortAllChildren();

    Node* getChildByTag(int tag) const; ///< first match, or null
    Node* getChildByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    /// The scene this node is in, or null.
    Scene* getScene() const;

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    /// Global z orders drawing across the whole scene (0: scene order). Also orders touch dispatch.
    virtual void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return globalZOrder_; }
    /// Increasing number given when the node is added or reordered; breaks ties of equal z.
    unsigned getOrderOfArrival() const { return orderOfArrival_; }

    // --- identity -----------------------------------------------------------------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    /// Retained while set.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return userObject_; }

    // --- geometry -----------------------------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    /// Normalised: (0,0) bottom-left, (1,1) top-right of the content size.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const;
    /// When ignored, the position places the bottom-left corner whatever the anchor (the anchor still pivots).
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale);
    /// Every scale setter ends here, so an override of this one sees them all.
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    /// The X scale; meaningful when X and Y are equal.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    virtual void setSkewX(float degrees);
    virtual void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    // --- colour -------------------------------------------------------------------------------------------------
    /// The node's own opacity; the displayed one multiplies in the parent's displayed opacity when the parent
    /// cascades opacity.
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return realOpacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacityEnabled_; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColorEnabled_; }
    /// Recomputes the displayed values from the parent's and passes them on to children that cascade.
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- transforms ---------------------------------------------------------------------------------------------
    virtual const Mat4& getNodeToParentTransform() const;
    AffineTransform getNodeToParentAffineTransform() const;
    Mat4 getParentToNodeTransform() const;
    Mat4 getNodeToWorldTransform() const;
    AffineTransform getNodeToWorldAffineTransform() const;
    Mat4 getWorldToNodeTransform() const;

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    /// As above, relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;

    /// The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;

    // --- lifecycle ----------------------------------------------------------------------------------------------
    /// Called when the node joins a running scene (parent first, then children); resumes its actions, timers and
    /// listeners. Overrides must call the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    /// Called when the node leaves a running scene (children first); pauses its actions, timers and listeners.
    virtual void onExit();
    /// Stops actions and timers and removes event listeners of the node and all its children.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // --- actions ------------------------------------------------------------------------------------------------
    /// Starts `action` on this node; the action manager retains it. Returns `action`.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- scheduling ---------------------------------------------------------------------------------------------
    /// Calls `update(dt)` every frame, in priority order (lower first).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float dt);

    /// Timers keyed by (this node, key). `repeat` counts extra runs after the first (Scheduler::RepeatForever).
    /// interval 0 runs every frame. Seconds.
    void schedule(const std::function<void(float)>& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    /// Member-function timers keyed by (this node, selector); the selector must belong to this node's class.
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;
    void unscheduleAllCallbacks();

    /// Pauses / resumes this node's actions, timers and event listeners (not its children's).
    virtual void pause();
    virtual void resume();

    Scheduler* getScheduler() const { return scheduler_; }
    ActionManager* getActionManager() const { return actionManager_; }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_; }

    // --- drawing ------------------------------------------------------------------------------------------------
    /// Walks the subtree in draw order: children with negative z, this node, the rest. Skips invisible nodes.
    /// `renderer` may be null (headless walk: transforms and order only).
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    /// Submits this node's own draw commands. The base draws nothing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    /// The program (with its uniforms) this node draws with; retained. Null: the built-in program of what it draws.
    /// Nodes that draw pictures (sprites, nine-slice sprites) draw with it; the others keep it without use, so an
    /// effect can be given to a whole subtree.
    virtual void setGLProgramState(GLProgramState* state);
    virtual GLProgramState* getGLProgramState() const { return glProgramState_; }

protected:
    Node();

    /// Marks the cached transforms stale; subclasses that change geometry call it.
    void setTransformDirty();

    std::vector<Node*> children_;
    Node* parent_ = nullptr;
    int localZOrder_ = 0;
    float globalZOrder_ = 0.0f;
    unsigned orderOfArrival_ = 0;
    bool reorderChildDirty_ = false;

    int tag_ = InvalidTag;
    std::string name_;
    void* userData_ = nullptr;
    Ref* userObject_ = nullptr;
    GLProgramState* glProgramState_ = nullptr; ///< retained

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    bool ignoreAnchorPointForPosition_ = false;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    float skewX_ = 0.0f;
    float skewY_ = 0.0f;
    bool visible_ = true;

    uint8_t realOpacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    Color3B realColor_;
    Color3B displayedColor_;
    bool cascadeOpacityEnabled_ = false;
    bool cascadeColorEnabled_ = false;

    mutable Mat4 transform_;
    mutable bool transformDirty_ = true;
    /// The world transform computed by the last visit.
    Mat4 modelViewTransform_;

    bool running_ = false;
    Scheduler* scheduler_ = nullptr;
    ActionManager* actionManager_ = nullptr;
    EventDispatcher* eventDispatcher_ = nullptr;

private:
    /// Runs `fn` on each child present now, holding a reference, skipping those that left this node meanwhile;
    /// so callbacks may add or remove siblings.
    template <typename Fn> void forEachChildSafely(Fn fn);
    void detachChild(Node* child, bool cleanup);
    bool isAncestorOrSelf(const Node* node) const;
    void updateCascadeOpacity();
    void updateCascadeColor();

    bool transitionFinished_ = false;
    /// Set with the cached transform; visit turns it into FlagsTransformDirty for the subtree.
    bool transformUpdated_ = true;
};

} // namespace engine
