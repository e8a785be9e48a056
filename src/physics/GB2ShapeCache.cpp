/*
 * Converts an editor's property list into Box2D fixture definitions once, at load time, and copies
 * them onto bodies on demand. Each body in the file passes through addFixture to addPolygon or
 * addCircle, which scale points to metres, test the shape and append finished records; the body
 * enters the map only after that. Because checking and scaling are done by then, addFixturesToBody
 * merely replays the records, and the ratio of a later file does not alter shapes already stored.
 */
#include "physics/GB2ShapeCache.h"

#include "engine/base/Log.h"
#include "engine/base/Value.h"
#include "engine/files/FileUtils.h"
#include "engine/files/PropertyListReader.h"
#include "engine/sprites/SpriteSheet.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using engine::Value;
using engine::ValueMap;

GB2ShapeCache* sharedInstance = nullptr;

// Beyond this, hull arithmetic in floats loses its sign, and no drawn shape is this big.
constexpr double kMaxMetres = 100000.0;
// Points closer than this are one point to Box2D; it would refuse a polygon that has fewer than 3 after merging.
constexpr float kWeldDistance = 0.5f * b2_linearSlop;
// Box2D's centroid needs an area clearly above float noise.
constexpr float kMinArea = 1e-6f;
constexpr size_t kMaxVertices = b2_maxPolygonVertices;

// The pointer refers into `map` itself, so it is good only while the property list being read is
// alive.
const Value* member(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Booleans pass as numbers so that flags such as "isSensor" may be written either way. `out` can
// already hold a non-finite value when the answer is false, so callers must not use it then.
bool readNumber(const ValueMap& map, const char* key, double& out) {
    const Value* value = member(map, key);
    if (value == nullptr || !(value->isNumber() || value->getType() == Value::Type::Boolean)) {
        return false;
    }
    out = value->asDouble();
    return std::isfinite(out);
}

bool readPoint(const Value* value, engine::Vec2& out) {
    return value != nullptr && value->getType() == Value::Type::String &&
           engine::SpriteSheet::parsePoint(value->asString(), out) && std::isfinite(out.x) && std::isfinite(out.y);
}

// The range is tested in double before narrowing, so the float is always finite and within the
// limit in both directions. 64 points at a ratio of 32 give 2 metres.
bool toMetres(double points, double ratio, float& out) {
    const double metres = points / ratio;
    if (!std::isfinite(metres) || std::fabs(metres) > kMaxMetres) {
        return false;
    }
    out = static_cast<float>(metres);
    return true;
}

// Twice the signed area of the triangle o, a, b: positive when the path turns left at a, zero when
// the three are in line. (0,0), (1,0), (0,1) gives 1.
float cross(const b2Vec2& o, const b2Vec2& a, const b2Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise convex hull without collinear points, of the points left after merging near neighbours; the
// shape Box2D itself would make of them.
std::vector<b2Vec2> convexHull(std::vector<b2Vec2> points) {
    std::vector<b2Vec2> unique;
    // Each point is compared only with those already kept, so the first of a cluster stands for
    // it. Squared distances are compared, which saves the square root.
    for (const b2Vec2& p : points) {
        const bool near = std::any_of(unique.begin(), unique.end(), [&](const b2Vec2& q) {
            return b2DistanceSquared(p, q) < kWeldDistance * kWeldDistance;
        });
        if (!near) {
            unique.push_back(p);
        }
    }
    if (unique.size() < 3) {
        return {};
    }
    // The monotone chain below needs its points ordered by x and then by y; the first and last are
    // then sure to be hull corners.
    std::sort(unique.begin(), unique.end(),
              [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull(unique.size() * 2);
    size_t k = 0;
    for (const b2Vec2& p : unique) { // lower half
        // Zero is popped along with right turns, which is what removes collinear points: for
        // (0,0), (1,0), (2,0) the middle one goes when the third arrives.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0.0f) {
            --k;
        }
        hull[k++] = p;
    }
    // The lower chain's last point also starts the upper one. This bound stops the pops below from
    // removing it or anything before it.
    const size_t lower = k + 1;
    // The decrement inside the test skips the last point, which is already in the hull, and still
    // visits index 0 to close the ring: with 4 points, i runs 2, 1, 0.
    for (size_t i = unique.size() - 1; i-- > 0;) { // upper half
        while (k >= lower && cross(hull[k - 2], hull[k - 1], unique[i]) <= 0.0f) {
            --k;
        }
        hull[k++] = unique[i];
    }
    hull.resize(k - 1); // the last point repeats the first
    // Points all on one line end up as first, last, first; dropping the repeat leaves two, so the
    // answer is empty.
    return hull.size() >= 3 ? hull : std::vector<b2Vec2>();
}

// Sums the triangles fanned from the first vertex. The result is positive for counter-clockwise
// order, as convexHull gives, and 0 for fewer than 3 points. A unit square adds 1 + 1 and yields
// 1.
float area(const std::vector<b2Vec2>& polygon) {
    float twice = 0.0f;
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        twice += cross(polygon[0], polygon[i], polygon[i + 1]);
    }
    return 0.5f * twice;
}

// Pieces of at most Box2D's vertex count: a fan of a convex hull from its first vertex.
std::vector<std::vector<b2Vec2>> fanPieces(const std::vector<b2Vec2>& hull) {
    if (hull.size() <= kMaxVertices) {
        return {hull};
    }
    std::vector<std::vector<b2Vec2>> pieces;
    for (size_t start = 1; start + 1 < hull.size();) {
        // A piece is hull[0] plus at most 7 further vertices, and the next one starts at the
        // vertex where this one ended, so neighbours share an edge and leave no gap. Ten vertices
        // give 0,1-7 and then 0,7,8,9. Setting `start` to end + 1 would lose a triangle between
        // the pieces.
        const size_t end = std::min(start + kMaxVertices - 2, hull.size() - 1);
        std::vector<b2Vec2> piece{hull[0]};
        piece.insert(piece.end(), hull.begin() + long(start), hull.begin() + long(end) + 1);
        pieces.push_back(std::move(piece));
        start = end;
    }
    return pieces;
}

// The properties every fixture of one editor fixture shares; false naming the first missing key.
bool readBaseFixture(const ValueMap& dict, b2FixtureDef& def, const char*& missing) {
    double category = 0, mask = 0, group = 0, friction = 0, density = 0, restitution = 0, sensor = 0;
    const std::pair<const char*, double*> keys[] = {
        {"filter_categoryBits", &category},
        {"filter_maskBits", &mask},
        {"filter_groupIndex", &group},
        {"friction", &friction},
        {"density", &density},
        {"restitution", &restitution},
        {"isSensor", &sensor},
    };
    for (const auto& [key, out] : keys) {
        if (!readNumber(dict, key, *out)) {
            missing = key;
            return false;
        }
    }
    // Dereferencing without a null test relies on the loop above having found every one of these
    // keys.
    const auto asInt = [&dict](const char* key) { return member(dict, key)->asInt(); };
    def.filter.categoryBits = static_cast<uint16_t>(asInt("filter_categoryBits"));
    def.filter.maskBits = static_cast<uint16_t>(asInt("filter_maskBits"));
    // Going through uint16_t keeps the low 16 bits, so a group written as 65535 becomes -1, the
    // same as one written as -1. The sign matters to Box2D: fixtures sharing a negative group
    // never collide, those sharing a positive one always do.
    def.filter.groupIndex = static_cast<int16_t>(static_cast<uint16_t>(asInt("filter_groupIndex")));
    def.friction = static_cast<float>(friction);
    // Zero is allowed. The upper bound comes before the cast because converting a double beyond
    // float's range is undefined. The key is reported through `missing` even though it is present,
    // since the log line speaks of a usable number.
    if (!(density >= 0.0) || density > double(std::numeric_limits<float>::max())) {
        missing = "density";
        return false;
    }
    def.density = static_cast<float>(density);
    def.restitution = static_cast<float>(restitution);
    def.isSensor = sensor != 0.0;
    if (const Value* userData = member(dict, "userdataCbValue")) {
        // Widened with its sign first, so -1 sets all the pointer's bits on 64-bit targets too.
        def.userData.pointer = static_cast<uintptr_t>(static_cast<intptr_t>(userData->asInt()));
    }
    return true;
}

// Box2D asserts that a body's inertia about its centre of mass stays positive. In floats that fails when the mass
// overflows, and when a shape is so small for its distance from the body's origin that its own inertia drowns in
// the rounding of the shift to the centre; such a fixture is refused. The share asked for is some 70 times a float's
// rounding, which keeps any sum of fixtures from this cache clear of it too.
bool massIsSound(const b2Shape& shape, float density) {
    if (density == 0.0f) {
        return true; // Box2D leaves massless fixtures out of the body's mass
    }
    b2MassData mass;
    shape.ComputeMass(&mass, density);
    // Written as !(x > 0) so that a NaN is refused as well.
    if (!std::isfinite(mass.mass) || !std::isfinite(mass.I) || !(mass.mass > 0.0f) || !(mass.I > 0.0f)) {
        return false;
    }
    // ComputeMass gives the inertia about the body's origin; mass times squared distance to the
    // centre is the part owed to the offset. What remains is the shape's own inertia. With I = 100
    // and a shift of 99.9999, 0.0001 remains, less than the 0.0004 required, so the fixture is
    // refused.
    const double shift =
        double(mass.mass) * (double(mass.center.x) * mass.center.x + double(mass.center.y) * mass.center.y);
    return std::isfinite(shift) && double(mass.I) - shift > 4e-6 * double(mass.I);
}

GB2ShapeCache::FixtureDef withShape(const b2FixtureDef& base, std::unique_ptr<b2Shape> shape) {
    GB2ShapeCache::FixtureDef def;
    def.fixture = base;
    def.shape = std::move(shape);
    // The raw pointer targets the heap object, not the record, so it stays right when the record
    // is moved or its vector grows. Replacing `shape` later would require setting this pointer
    // again.
    def.fixture.shape = def.shape.get();
    return def;
}

// Appends the polygon's fixtures; false when it has no usable shape.
bool addPolygon(const Value& polygon, const b2FixtureDef& base, double ratio,
                std::vector<GB2ShapeCache::FixtureDef>& out) {
    if (polygon.getType() != Value::Type::Vector) {
        return false;
    }
    std::vector<b2Vec2> points;
    for (const Value& vertex : polygon.asValueVector()) {
        engine::Vec2 p;
        b2Vec2 metres;
        // One unreadable or out-of-range vertex rejects the whole polygon; leaving it out would
        // silently change the outline.
        if (!readPoint(&vertex, p) || !toMetres(p.x, ratio, metres.x) || !toMetres(p.y, ratio, metres.y)) {
            return false;
        }
        points.push_back(metres);
    }
    const std::vector<b2Vec2> hull = convexHull(std::move(points));
    if (hull.empty() || !(area(hull) > kMinArea)) {
        return false;
    }
    // Pieces are gathered here first, so a piece refused halfway leaves `out` untouched instead of
    // holding part of a polygon.
    std::vector<GB2ShapeCache::FixtureDef> pieces;
    for (const std::vector<b2Vec2>& piece : fanPieces(hull)) {
        if (!(area(piece) > kMinArea)) {
            continue; // a sliver of a fan; the others still cover the hull but for it
        }
        auto shape = std::make_unique<b2PolygonShape>();
        shape->Set(piece.data(), int32(piece.size()));
        if (!massIsSound(*shape, base.density)) {
            return false;
        }
        pieces.push_back(withShape(base, std::move(shape)));
    }
    for (GB2ShapeCache::FixtureDef& def : pieces) {
        out.push_back(std::move(def));
    }
    return true;
}

bool addCircle(const Value* circle, const b2FixtureDef& base, double ratio,
               std::vector<GB2ShapeCache::FixtureDef>& out) {
    if (circle == nullptr || circle->getType() != Value::Type::Map) {
        return false;
    }
    const ValueMap& dict = circle->asValueMap();
    double radius = 0;
    engine::Vec2 position;
    auto shape = std::make_unique<b2CircleShape>();
    // The order of these tests matters: each value is read before it is scaled, and the mass test
    // comes last because it needs the finished radius and centre. A failure discards the
    // half-filled shape.
    if (!readNumber(dict, "radius", radius) || !readPoint(member(dict, "position"), position) ||
        !toMetres(radius, ratio, shape->m_radius) || !(shape->m_radius > 0.0f) ||
        !toMetres(position.x, ratio, shape->m_p.x) || !toMetres(position.y, ratio, shape->m_p.y) ||
        !massIsSound(*shape, base.density)) {
        return false;
    }
    out.push_back(withShape(base, std::move(shape)));
    return true;
}

// One editor fixture: its Box2D fixtures appended, or nothing with a log line.
void addFixture(const Value& fixture, double ratio, const std::string& where,
                std::vector<GB2ShapeCache::FixtureDef>& out) {
    if (fixture.getType() != Value::Type::Map) {
        engine::logWarning("[physics] %s: a fixture that is not a dictionary; skipped", where.c_str());
        return;
    }
    const ValueMap& dict = fixture.asValueMap();
    // Filled once and then copied into every fixture made from this dictionary, so all its
    // polygons share filter, friction, density and user data.
    b2FixtureDef base;
    const char* missing = nullptr;
    if (!readBaseFixture(dict, base, missing)) {
        engine::logWarning("[physics] %s: fixture without a usable number \"%s\"; skipped", where.c_str(), missing);
        return;
    }
    const Value* type = member(dict, "fixture_type");
    // A missing type reads as an empty string, matches neither branch and adds nothing, without a
    // log line.
    const std::string kind = type ? type->asString() : std::string();
    if (kind == "POLYGON") {
        const Value* polygons = member(dict, "polygons");
        if (polygons == nullptr || polygons->getType() != Value::Type::Vector) {
            engine::logWarning("[physics] %s: polygon fixture without \"polygons\"; skipped", where.c_str());
            return;
        }
        std::vector<GB2ShapeCache::FixtureDef> made;
        size_t index = 0;
        for (const Value& polygon : polygons->asValueVector()) {
            if (!addPolygon(polygon, base, ratio, made)) {
                engine::logWarning("[physics] %s: polygon %zu has no usable shape; skipped", where.c_str(), index);
            }
            // Counts skipped polygons too, so the logged number is the zero-based position in the
            // file's array.
            ++index;
        }
        for (GB2ShapeCache::FixtureDef& def : made) {
            out.push_back(std::move(def));
        }
    } else if (kind == "CIRCLE") {
        if (!addCircle(member(dict, "circle"), base, ratio, out)) {
            engine::logWarning("[physics] %s: circle fixture without a usable \"circle\"; skipped", where.c_str());
        }
    }
    // Other kinds are not ours to build: they add nothing.
}

} // namespace

GB2ShapeCache* GB2ShapeCache::sharedGB2ShapeCache() {
    if (sharedInstance == nullptr) {
        sharedInstance = new GB2ShapeCache();
    }
    return sharedInstance;
}

// Every pointer to the cache or to one of its body records dangles afterwards. Clearing the
// variable makes a second call harmless and lets the next use build a new cache.
void GB2ShapeCache::destroyInstance() {
    delete sharedInstance;
    sharedInstance = nullptr;
}

bool GB2ShapeCache::addShapesWithFile(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        engine::logWarning("[physics] shape file %s not found; no shapes added", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!files->readWholeFile(fullPath, bytes)) {
        return false; // the file layer names the file
    }
    // The resolved path is passed on, so log lines name the file actually read rather than the
    // name asked for.
    return addShapesWithData(bytes.data(), bytes.size(), fullPath);
}

bool GB2ShapeCache::addShapesWithData(const void* data, size_t size, const std::string& origin) {
    const Value root = engine::PropertyListReader::read(data, size, origin, Value::Type::Map);
    if (root.getType() != Value::Type::Map) {
        return false; // the reader names the file and the fault
    }
    const ValueMap& dict = root.asValueMap();
    const Value* metadata = member(dict, "metadata");
    double ratio = 0;
    // The ratio is tested as a float too: 1e-60 is positive as a double but becomes 0 when
    // narrowed, and 0 is what the cache reports before any load.
    if (metadata == nullptr || metadata->getType() != Value::Type::Map ||
        !readNumber(metadata->asValueMap(), "ptm_ratio", ratio) || !(ratio > 0.0) ||
        ratio > double(std::numeric_limits<float>::max()) || !(static_cast<float>(ratio) > 0.0f)) {
        engine::logWarning("[physics] shape file %s has no \"metadata\" with a positive \"ptm_ratio\"; no shapes added",
                           origin.c_str());
        return false;
    }
    // Stored only once the metadata has passed, so a refused file leaves the old ratio. From here
    // on the load counts as successful, even if no body ends up entered.
    ptmRatio_ = static_cast<float>(ratio);
    const Value* bodies = member(dict, "bodies");
    if (bodies == nullptr || bodies->getType() != Value::Type::Map) {
        return true;
    }
    for (const auto& [name, body] : bodies->asValueMap()) {
        const std::string where = origin + " body \"" + name + "\"";
        if (body.getType() != Value::Type::Map) {
            engine::logWarning("[physics] %s is not a dictionary; skipped", where.c_str());
            continue;
        }
        const ValueMap& bodyDict = body.asValueMap();
        BodyDef def;
        if (!readPoint(member(bodyDict, "anchorpoint"), def.anchorPoint)) {
            engine::logWarning("[physics] %s has no \"anchorpoint\" point; skipped", where.c_str());
            continue;
        }
        const Value* fixtures = member(bodyDict, "fixtures");
        // A body without a fixtures array is not reported here; it falls through to the empty test
        // below.
        if (fixtures != nullptr && fixtures->getType() == Value::Type::Vector) {
            for (const Value& fixture : fixtures->asValueVector()) {
                addFixture(fixture, ratio, where, def.fixtures);
            }
        }
        if (def.fixtures.empty()) {
            engine::logWarning("[physics] %s has no usable fixtures; not entered", where.c_str());
            continue;
        }
        // Entered last and as a whole, so a body skipped above leaves an older one of the same
        // name in place.
        bodies_[name] = std::move(def);
    }
    return true;
}

void GB2ShapeCache::addFixturesToBody(b2Body* body, const std::string& name) const {
    const BodyDef* def = getBodyDef(name);
    if (body == nullptr || def == nullptr) {
        return;
    }
    for (const FixtureDef& fixture : def->fixtures) {
        // The stored definition is only read, so one record can serve any number of bodies. Box2D
        // does not allow creating fixtures while its world is stepping, so this must not be called
        // from a contact callback.
        body->CreateFixture(&fixture.fixture);
    }
}

engine::Vec2 GB2ShapeCache::anchorPointForShape(const std::string& name) const {
    const BodyDef* def = getBodyDef(name);
    // (0, 0) can also be a real anchor; use getBodyDef to tell an unknown name apart.
    return def ? def->anchorPoint : engine::Vec2();
}

void GB2ShapeCache::reset() {
    // Fixtures already created on bodies live on, since Box2D holds its own copies of the shapes;
    // pointers from getBodyDef do not.
    bodies_.clear();
}

const GB2ShapeCache::BodyDef* GB2ShapeCache::getBodyDef(const std::string& name) const {
    auto it = bodies_.find(name);
    return it == bodies_.end() ? nullptr : &it->second;
}

// The names are copies, so the list can be walked while the cache is changed.
std::vector<std::string> GB2ShapeCache::getBodyNames() const {
    std::vector<std::string> names;
    for (const auto& entry : bodies_) {
        names.push_back(entry.first);
    }
    return names;
}
