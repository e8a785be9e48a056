#pragma once

#include "engine/base/RefPtr.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

/// Moves a node along a circular arc from where it stands to an end point. Not an engine action: an invisible
/// driver node that adds itself as a child of the node it moves, steps it from its own per-frame update and removes
/// itself when done. Positions are points in the moved node's parent space, durations seconds, angles radians.
///
/// The circle has radius 100, or half the chord when the chord is longer than 200 (a half circle); its centre lies
/// on the side of the chord with the larger x (straight above the midpoint for a level chord). The angle advances
/// by one fixed step per frame (the move assumes 60 frames per second); time decides the end, and the last frame
/// puts the node exactly on the end point.
///
/// Ownership: the driver retains the moved node until it finishes or is cleaned up; the moved node holds the driver
/// as a child. Removing the moved node from the scene (with cleanup) ends the move where it stands.
/// Engine thread only.
class ArcAction : public engine::Node {
public:
    /// Starts the move of `node` to `end` over `duration` seconds. Returns the driver (autoreleased, held by `node`
    /// from then on), or null with a log line for a null node. A duration of 0 or less makes the node jump to `end`
    /// on the first frame.
    static ArcAction* runWithArc(engine::Node* node, float duration, const engine::Vec2& end);

    /// Retains `node`, becomes its child, records start = its position, then `startDoAction`. False only for a
    /// null node (nothing is changed then).
    bool initWithArc(engine::Node* node, float duration, const engine::Vec2& end);
    /// Sets up the circle and schedules the per-frame update.
    void startDoAction();

    void update(float dt) override;
    void cleanup() override;

    // --- geometry: two points and a radius (points); a radius of 0 or less gives an angle of 0 ---------------
    /// Distance between the points; the squares summed in double precision.
    static float distancess(const engine::Vec2& p1, const engine::Vec2& p2);
    /// Centre of the circle of radius `r` through both points, on the side of larger x; the midpoint when the
    /// radius is shorter than half the chord.
    static engine::Vec2 GetCenterPoint(const engine::Vec2& p1, const engine::Vec2& p2, float r);
    /// Central angle (radians) of the chord p1-p2; chords longer than the diameter count as the diameter.
    static float getArc(const engine::Vec2& p1, const engine::Vec2& p2, float r);
    /// `getArc` in degrees.
    static float getAngle(const engine::Vec2& p1, const engine::Vec2& p2, float r);
    /// Length (points) of the arc over the chord.
    static float getLengthForArc(const engine::Vec2& p1, const engine::Vec2& p2, float r);
    /// Polar angle (radians, in [0, 2π)) of `p` about a circle's centre, given `p0` = the circle's rightmost point.
    static float getArcForCircleStartPos(const engine::Vec2& p0, const engine::Vec2& p, float r);

    engine::Node* getTarget() const { return target_.get(); }
    float getDuration() const { return duration_; }
    const engine::Vec2& getStart() const { return start_; }
    const engine::Vec2& getEnd() const { return end_; }
    float getRadius() const { return radius_; }
    const engine::Vec2& getCenter() const { return center_; }
    float getStartAngle() const { return startAngle_; }
    /// Radians added per frame.
    float getStep() const { return step_; }
    float getElapsed() const { return elapsed_; }
    float getCurrentAngle() const { return angle_; }

protected:
    ArcAction() = default;

private:
    engine::RefPtr<engine::Node> target_;
    float duration_ = 0.0f;
    engine::Vec2 start_;
    engine::Vec2 end_;
    float radius_ = 100.0f;
    engine::Vec2 center_;
    float startAngle_ = 0.0f;
    float step_ = 0.0f;
    float elapsed_ = 0.0f;
    float angle_ = 0.0f;
};
