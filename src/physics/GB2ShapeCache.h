#pragma once

#include "engine/math/Vec2.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// Collision shapes drawn in a shape editor and saved as a property list, kept by body name and attached as
/// fixtures to Box2D bodies on request. The caller creates the `b2Body`; the cache only fills it.
///
/// File: a root dictionary with "metadata" ("format", not checked; "ptm_ratio", points per metre) and "bodies"
/// (name -> { "anchorpoint" "{x,y}", "fixtures" [ ... ] }). A fixture dictionary holds "filter_categoryBits",
/// "filter_maskBits", "filter_groupIndex" (kept as 16 bits), "friction", "density", "restitution", "isSensor",
/// "fixture_type" ("POLYGON" with "polygons", an array of arrays of point strings, or "CIRCLE" with "circle"
/// { "radius", "position" }) and, optionally, "userdataCbValue" (the fixture's user data value; absent: none).
/// Lengths are points in the file and are divided by the file's ratio into metres; the anchor point is kept as
/// written.
///
/// Each polygon becomes one fixture, shaped as the convex hull of its points (as Box2D shapes it). A hull of more
/// than Box2D's 8 vertices is split into a fan of convex pieces from its first vertex, one fixture each, covering
/// the same area. Bad input adds nothing for the faulty part and keeps the rest, with one log line naming the file
/// and the place: a file that cannot be read or lacks "metadata" or a positive "ptm_ratio" adds nothing; a body
/// without a valid anchor point is skipped; a fixture lacking a required key, with a negative density, or with an
/// unusable shape (fewer than 3 distinct points, no area, numbers that are not finite or beyond 100000 metres, a
/// circle without a positive radius, a mass Box2D cannot compute in floats: too heavy, or too small for its distance
/// from the body's origin) is skipped; a body left without fixtures is not entered.
///
/// A process-wide singleton; one thread at a time (the engine thread).
class GB2ShapeCache {
public:
    /// One fixture to create: Box2D's definition, pointing at the shape this record owns.
    struct FixtureDef {
        b2FixtureDef fixture;
        std::unique_ptr<b2Shape> shape;
    };
    /// One body: the anchor point (as in the file) and its fixtures in file order.
    struct BodyDef {
        engine::Vec2 anchorPoint;
        std::vector<FixtureDef> fixtures;
    };

    /// The cache, created empty on first use.
    static GB2ShapeCache* sharedGB2ShapeCache();
    /// Frees the cache (tests); the next use starts a new empty one.
    static void destroyInstance();

    /// Reads the file (through the engine's search paths) and adds its bodies, a body of a name already known
    /// replacing the old one. The file's ratio becomes the cache's. False, with a log line, when the file cannot
    /// be read or has no usable metadata; nothing changes then.
    bool addShapesWithFile(const std::string& path);
    /// The same from the bytes of a shape file; `origin` names it in log lines.
    bool addShapesWithData(const void* data, size_t size, const std::string& origin);
    /// Creates the named body's fixtures on `body`, in file order (Box2D copies the shapes). An unknown name or a
    /// null body adds nothing.
    void addFixturesToBody(b2Body* body, const std::string& name) const;
    /// The body's anchor point; (0, 0) for an unknown name.
    engine::Vec2 anchorPointForShape(const std::string& name) const;
    /// Frees every body with its fixtures and shapes. The ratio is kept.
    void reset();

    /// Points per metre of the last file loaded (0 before any).
    float getPtmRatio() const { return ptmRatio_; }
    /// Null for an unknown name. Valid until the cache changes.
    const BodyDef* getBodyDef(const std::string& name) const;
    size_t getBodyCount() const { return bodies_.size(); }
    /// The names of the bodies, in name order.
    std::vector<std::string> getBodyNames() const;

private:
    GB2ShapeCache() = default;

    std::map<std::string, BodyDef> bodies_;
    float ptmRatio_ = 0.0f;
};
