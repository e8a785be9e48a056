#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <functional>

/// Direction of an overshoot: 0 left, 1 right, 2 up, 3 down, 4 along an angle.
enum OverShoot_Direct_type {
    OverShoot_Left = 0,
    OverShoot_Right = 1,
    OverShoot_Up = 2,
    OverShoot_Down = 3,
    OverShoot_Angle = 4,
};

/// A damped spring-back wobble of a node about its rest position after a push or a move, and the endless breathing
/// pulse that invites a tap. The wobble is not an engine action: an invisible driver node that adds itself as a
/// child of the node it moves, steps it from its own per-frame update and removes itself when done.
///
/// Displacement D(t) = velocity x amplitudeFactor x sin(2π x frequency x t) / e^(decay x t), in points, t in
/// seconds since the wobble began. The wobble ends once e^(-decay x t) < 0.01 (with the defaults after about
/// 0.92 s): the node is put exactly on its rest position and the callback runs once. With the defaults and velocity
/// 1000 the first swing reaches about 50 points. Positions are points in the parent's space, angles degrees.
///
/// Ownership: every `runActionWith...` and `create` returns the driver autoreleased and held by the moved node as a
/// child; the driver retains the node until it finishes or is cleaned up. Removing the node from the scene (with
/// cleanup) ends the wobble where it stands, without the callback. A null node is refused: null and a log line.
/// Engine thread only.
class OverShootAction : public engine::Node {
public:
    static constexpr float kDefaultAmplitudeFactor = 0.05f;
    static constexpr float kDefaultFrequency = 2.2f;   ///< Hz
    static constexpr float kDefaultDecay = 5.0f;       ///< 1/s
    static constexpr float kDefaultVelocity = 1000.0f; ///< points/s

    /// Defaults, velocity 1000, the given direction; the wobble starts at once from the node's position.
    static OverShootAction* runActionWithDefault(engine::Node* node, OverShoot_Direct_type type);
    static OverShootAction* runActionWithLeft(engine::Node* node);
    static OverShootAction* runActionWithRight(engine::Node* node);
    static OverShootAction* runActionWithUp(engine::Node* node);
    static OverShootAction* runActionWithDown(engine::Node* node);
    /// Defaults, velocity 1000, along `degrees` (0 = right, counter-clockwise).
    static OverShootAction* runActionWithAngle(engine::Node* node, float degrees);
    /// The three shape values as given, velocity 1000. A decay of 0 or less would never end: refused (null).
    static OverShootAction* create(engine::Node* node, float amplitudeFactor, float frequency, float decay,
                                   OverShoot_Direct_type type);
    /// Defaults; velocity and left/right from a horizontal move `from` -> `to` lasting `time` seconds (see
    /// `setVelocityAndHorizontalDirect`). The wobble starts from the node's position at the call.
    static OverShootAction* runActionWithHorizontal(engine::Node* node, float time, const engine::Vec2& from,
                                                    const engine::Vec2& to);
    /// Moves the node to `target` over `duration` seconds with the engine's move-to, then wobbles past it along the
    /// direction of travel with velocity = distance / duration. The driver is the node's child from the call on.
    static OverShootAction* runActionWithMove(engine::Node* node, float duration, const engine::Vec2& target);

    bool initWithDefault(engine::Node* node, OverShoot_Direct_type type);
    bool initWithAngle(engine::Node* node, float degrees);
    bool initWithShape(engine::Node* node, float amplitudeFactor, float frequency, float decay,
                       OverShoot_Direct_type type);
    bool initWithHorizontal(engine::Node* node, float time, const engine::Vec2& from, const engine::Vec2& to);
    bool initWithMove(engine::Node* node, float duration, const engine::Vec2& target);

    /// Velocity = |from - to| / time (0 when time is 0 or less: a move without duration gives no push); direction
    /// right when to.x >= from.x, else left.
    void setVelocityAndHorizontalDirect(float time, const engine::Vec2& from, const engine::Vec2& to);
    /// Degrees of the direction from -> to, in (-180, 180]; 0 for equal points.
    static float getAngle(const engine::Vec2& from, const engine::Vec2& to);

    /// Points per second.
    void setVelocity(float velocity) { velocity_ = velocity; }
    /// Run once when the wobble ends; empty = none.
    void setActionCallBack(std::function<void()> callback) { callback_ = std::move(callback); }

    /// Rest = the node's position now; starts the per-frame wobble.
    void doOverShoot();

    void update(float dt) override;
    void cleanup() override;

    /// The breathing pulse: from the node's current scale s, stops all its actions, sets s x 1.05 and scales
    /// forever between s x 0.95 and s x 1.05, 0.8 s each way, eased sine-in. The flag is not used (callers pass
    /// true). Nothing happens for a null node.
    static void scaleActions(engine::Node* node, bool flag);

    engine::Node* getTarget() const { return target_.get(); }
    float getAmplitudeFactor() const { return amplitudeFactor_; }
    float getFrequency() const { return frequency_; }
    float getDecay() const { return decay_; }
    float getVelocity() const { return velocity_; }
    OverShoot_Direct_type getDirection() const { return direction_; }
    /// Degrees; used by direction 4.
    float getDirectionAngle() const { return angle_; }
    const engine::Vec2& getRest() const { return rest_; }
    float getElapsed() const { return elapsed_; }

protected:
    OverShootAction() = default;

private:
    /// Allocates a driver and runs `initialise` on it; null when it fails.
    template <typename Init> static OverShootAction* build(Init initialise);
    /// Common part of every initialiser: refuses a null node, retains it, joins it as a child, defaults.
    bool attach(engine::Node* node);
    void finish();

    float amplitudeFactor_ = kDefaultAmplitudeFactor;
    float frequency_ = kDefaultFrequency;
    float decay_ = kDefaultDecay;
    engine::Vec2 rest_;
    engine::RefPtr<engine::Node> target_;
    float elapsed_ = 0.0f;
    float velocity_ = kDefaultVelocity;
    OverShoot_Direct_type direction_ = OverShoot_Right;
    float angle_ = 0.0f;
    std::function<void()> callback_;
};
