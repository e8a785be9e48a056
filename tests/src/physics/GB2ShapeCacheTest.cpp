/*
 * Checks how GB2ShapeCache reads physics shapes from property lists and puts them on Box2D bodies.
 * A typical test loads a file into the shared cache, creates a body in its own world, has the
 * cache add the fixtures stored under a name, then reads them back from the body. The log is
 * captured throughout, since skipped parts and failed loads are reported there. Both the cache and
 * FileUtils are singletons that SetUp discards, so a test sees only the bodies and the ratio it
 * loaded itself.
 */
#include "physics/GB2ShapeCache.h"

#include "engine/files/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Serves as the resource root, which lets the tests name their files without a folder. The build
// must define PELORIN_SOURCE_DIR as a string literal.
const std::string kData = std::string(PELORIN_SOURCE_DIR) + "/tests/data/physics/";

class GB2ShapeCacheTest : public ::testing::Test {
protected:
    // A new cache has no bodies and a ratio of 0, which the test of unreadable files relies on.
    // FileUtils is recreated so that no root or cached lookup from another test remains.
    void SetUp() override {
        GB2ShapeCache::destroyInstance();
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(kData);
    }
    void TearDown() override {
        GB2ShapeCache::destroyInstance();
        engine::FileUtils::destroyInstance();
    }

    // Fetched anew on each call instead of being stored, because a test may destroy the instance
    // halfway through.
    GB2ShapeCache* cache() { return GB2ShapeCache::sharedGB2ShapeCache(); }

    // The body belongs to world_ and must not be deleted by the caller. It has to be dynamic:
    // Box2D gives static and kinematic bodies no mass, so the mass checks would otherwise test
    // nothing.
    b2Body* newBody() {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        return world_.CreateBody(&def);
    }
    static std::vector<b2Fixture*> fixturesOf(b2Body* body) {
        std::vector<b2Fixture*> all;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            // Inserting at the front turns the order round, so index 0 is the fixture that was
            // added first.
            all.insert(all.begin(), f); // Box2D lists the newest first
        }
        return all;
    }
    // Sums the cross products of neighbouring corners, which is twice the area. For the unit
    // square (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1, 0, giving 2 and an area of 1. The
    // sign is positive because Box2D stores polygons counter-clockwise.
    static float polygonArea(const b2PolygonShape& shape) {
        float twice = 0;
        for (int i = 0; i < shape.m_count; ++i) {
            const b2Vec2& a = shape.m_vertices[i];
            const b2Vec2& b = shape.m_vertices[(i + 1) % shape.m_count];
            twice += a.x * b.y - a.y * b.x;
        }
        return 0.5f * twice;
    }
    // Looks at every corner because Box2D builds a convex hull and may store the points in another
    // order than the file. The tolerance absorbs rounding from the division by the ratio.
    static bool hasVertex(const b2PolygonShape& shape, float x, float y) {
        for (int i = 0; i < shape.m_count; ++i) {
            if (std::fabs(shape.m_vertices[i].x - x) < 1e-4f && std::fabs(shape.m_vertices[i].y - y) < 1e-4f) {
                return true;
            }
        }
        return false;
    }

    b2World world_{b2Vec2(0, -10)};
    // Exists before SetUp runs, so a test that counts lines clears it first to leave out messages
    // from earlier loads.
    testing_support::LogCapture log_;
};

TEST_F(GB2ShapeCacheTest, OnePolygonFixtureWithThreePolygonsGivesThreeAlikeFixtures) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "box");
    const std::vector<b2Fixture*> fixtures = fixturesOf(body);
    // A Box2D fixture holds a single shape, so one definition with three polygons must become
    // three fixtures, each with its own copy of the material and filter values.
    ASSERT_EQ(fixtures.size(), 3u);
    for (b2Fixture* f : fixtures) {
        EXPECT_EQ(f->GetType(), b2Shape::e_polygon);
        EXPECT_FLOAT_EQ(f->GetFriction(), 0.3f);
        EXPECT_FLOAT_EQ(f->GetDensity(), 2.0f);
        EXPECT_FLOAT_EQ(f->GetRestitution(), 0.1f);
        EXPECT_FALSE(f->IsSensor());
        EXPECT_EQ(f->GetFilterData().categoryBits, 2);
        EXPECT_EQ(f->GetFilterData().maskBits, 5);
        EXPECT_EQ(f->GetFilterData().groupIndex, -3);
        EXPECT_EQ(f->GetUserData().pointer, 7u);
    }
    // In file order, each its own polygon.
    const auto* first = static_cast<const b2PolygonShape*>(fixtures[0]->GetShape());
    const auto* third = static_cast<const b2PolygonShape*>(fixtures[2]->GetShape());
    EXPECT_EQ(first->m_count, 3);
    EXPECT_EQ(third->m_count, 4);
    EXPECT_TRUE(hasVertex(*third, 3.0f, 0.0f));
}

TEST_F(GB2ShapeCacheTest, LengthsAreDividedByTheRatioButTheAnchorIsNot) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    EXPECT_EQ(cache()->getPtmRatio(), 32.0f);
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "box");
    const auto* triangle = static_cast<const b2PolygonShape*>(fixturesOf(body)[0]->GetShape());
    EXPECT_TRUE(hasVertex(*triangle, 2.0f, 1.0f)) << "(64, 32) points at 32 points per metre";
    EXPECT_TRUE(hasVertex(*triangle, 2.0f, 0.0f));
    EXPECT_TRUE(hasVertex(*triangle, 0.0f, 0.0f));
    // The anchor is a fraction of the shape's size, not a length; divided by 32 it would be about
    // 0.016.
    EXPECT_EQ(cache()->anchorPointForShape("box"), engine::Vec2(0.5f, 0.5f));

    b2Body* ball = newBody();
    cache()->addFixturesToBody(ball, "ball");
    const std::vector<b2Fixture*> fixtures = fixturesOf(ball);
    ASSERT_EQ(fixtures.size(), 1u);
    ASSERT_EQ(fixtures[0]->GetType(), b2Shape::e_circle);
    const auto* circle = static_cast<const b2CircleShape*>(fixtures[0]->GetShape());
    // In points this is a radius of 16 around (32, 64), divided by 32.
    EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
    EXPECT_FLOAT_EQ(circle->m_p.x, 1.0f);
    EXPECT_FLOAT_EQ(circle->m_p.y, 2.0f);
    EXPECT_TRUE(fixtures[0]->IsSensor());
    EXPECT_FLOAT_EQ(fixtures[0]->GetRestitution(), 0.8f);
    EXPECT_EQ(fixtures[0]->GetUserData().pointer, 0u) << "no userdataCbValue: no user data";
    EXPECT_EQ(cache()->anchorPointForShape("ball"), engine::Vec2(0.25f, 0.75f));
}

TEST_F(GB2ShapeCacheTest, EachFileConvertsWithItsOwnRatioAndTheLastOneIsReported) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    ASSERT_TRUE(cache()->addShapesWithFile("shapes_ratio16.plist"));
    EXPECT_EQ(cache()->getPtmRatio(), 16.0f);

    b2Body* ball = newBody(); // from the first file, at 32
    cache()->addFixturesToBody(ball, "ball");
    // Were the latest ratio applied when fixtures are added, the 16-point radius would now come
    // out as 1 instead of 0.5.
    EXPECT_FLOAT_EQ(fixturesOf(ball)[0]->GetShape()->m_radius, 0.5f);
    b2Body* small = newBody(); // from the second, at 16
    cache()->addFixturesToBody(small, "small");
    const auto* circle = static_cast<const b2CircleShape*>(fixturesOf(small)[0]->GetShape());
    EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
    EXPECT_FLOAT_EQ(circle->m_p.x, 1.0f);
    // The second file's "box" replaced the first one's.
    b2Body* box = newBody();
    cache()->addFixturesToBody(box, "box");
    // The first file's "box" gave three fixtures. A single one shows that the definition was
    // replaced as a whole, not merged.
    ASSERT_EQ(fixturesOf(box).size(), 1u);
    const auto* square = static_cast<const b2PolygonShape*>(fixturesOf(box)[0]->GetShape());
    EXPECT_TRUE(hasVertex(*square, 1.0f, 1.0f));
    EXPECT_EQ(cache()->anchorPointForShape("box"), engine::Vec2(0, 0));
}

TEST_F(GB2ShapeCacheTest, UnknownNameLeavesTheBodyUnchanged) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "never_loaded");
    EXPECT_EQ(body->GetFixtureList(), nullptr);
    // An unknown name gives the same zero vector as a body whose anchor really is (0, 0). Only
    // getBodyDef() tells the two apart.
    EXPECT_EQ(cache()->anchorPointForShape("never_loaded"), engine::Vec2());
    cache()->addFixturesToBody(nullptr, "box"); // no body: nothing to do
}

TEST_F(GB2ShapeCacheTest, PolygonsBeyondEightPointsAreSplitIntoAFanCoveringTheSameArea) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "dodecagon");
    const std::vector<b2Fixture*> fixtures = fixturesOf(body);
    // Box2D allows eight corners per polygon. One cut repeats both of its ends, so 12 points
    // become 14 corners, which two pieces can hold.
    ASSERT_EQ(fixtures.size(), 2u);
    float total = 0;
    for (b2Fixture* f : fixtures) {
        const auto* piece = static_cast<const b2PolygonShape*>(f->GetShape());
        EXPECT_LE(piece->m_count, 8);
        EXPECT_TRUE(hasVertex(*piece, -2.0f, 0.0f)) << "every piece shares the fan's first vertex";
        total += polygonArea(*piece);
    }
    // Twelve triangles with two sides of 2 m and 30 degrees between them: 0.5 * 12 * 4 * 0.5 = 12
    // square metres. Pieces that overlapped or left a gap would miss this sum.
    const float dodecagon = 0.5f * 12 * 2.0f * 2.0f * std::sin(2 * float(M_PI) / 12); // radius 2 m
    EXPECT_NEAR(total, dodecagon, 1e-3f);
}

TEST_F(GB2ShapeCacheTest, FaultyPartsAreSkippedAndTheRestIsKept) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    // A circle without "density" and a collinear polygon are skipped; the triangle beside it and the last circle
    // stay.
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "partly_broken");
    const std::vector<b2Fixture*> fixtures = fixturesOf(body);
    // What remains keeps its file order, so the triangle comes before the circle.
    ASSERT_EQ(fixtures.size(), 2u);
    EXPECT_EQ(fixtures[0]->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(fixtures[1]->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(fixtures[1]->GetDensity(), 3.0f);
    EXPECT_TRUE(log_.contains("\"density\""));
    EXPECT_TRUE(log_.contains("polygon 0"));

    // Bodies left without fixtures, or without an anchor point, are not entered.
    for (const char* name : {"line_only", "no_anchor", "edge_only"}) {
        EXPECT_EQ(cache()->getBodyDef(name), nullptr) << name;
    }
    // The five are box, ball, dodecagon, partly_broken and wide_bits.
    EXPECT_EQ(cache()->getBodyCount(), 5u);
    EXPECT_TRUE(log_.contains("\"no_anchor\""));
}

TEST_F(GB2ShapeCacheTest, FilterValuesAreKeptAsSixteenBits) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "wide_bits");
    const b2Filter filter = fixturesOf(body).at(0)->GetFilterData();
    // Only the low 16 bits count: 65538 is 65536 + 2, 131071 is 0x1ffff, and 40000 - 65536 is
    // -25536.
    EXPECT_EQ(filter.categoryBits, 2);    // 65538
    EXPECT_EQ(filter.maskBits, 0xffff);   // 131071
    EXPECT_EQ(filter.groupIndex, -25536); // 40000 as signed 16 bits
}

TEST_F(GB2ShapeCacheTest, FileWithoutMetadataAddsNothingAndKeepsTheCache) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes_ratio16.plist"));
    // Drops whatever the first load logged, so the single warning below belongs to the failed one.
    log_.clear();
    EXPECT_FALSE(cache()->addShapesWithFile("no_metadata.plist"));
    EXPECT_EQ(log_.count(engine::LogLevel::Warning), 1u) << log_.text();
    EXPECT_TRUE(log_.contains("no_metadata.plist"));
    EXPECT_EQ(cache()->getBodyDef("ghost"), nullptr);
    EXPECT_NE(cache()->getBodyDef("small"), nullptr);
    EXPECT_EQ(cache()->getPtmRatio(), 16.0f);
}

struct BadFile {
    const char* name;
    const char* text; // null: no file at all
};

TEST_F(GB2ShapeCacheTest, UnreadableFilesAddNothingWithOneLogLine) {
    const testing_support::TempDir dir("shapes");
    // The files fail at different stages: opening, parsing, the type of the root, a ratio of zero
    // that lengths cannot be divided by, and a ratio stored as text instead of a number.
    const BadFile files[] = {
        {"missing.plist", nullptr},
        {"not_xml.plist", "{0,0} this is no property list"},
        {"array_root.plist", "<plist><array><string>x</string></array></plist>"},
        {"zero_ratio.plist", "<plist><dict><key>metadata</key><dict><key>ptm_ratio</key><real>0</real></dict>"
                             "<key>bodies</key><dict/></dict></plist>"},
        {"text_ratio.plist", "<plist><dict><key>metadata</key><dict><key>ptm_ratio</key><string>32</string></dict>"
                             "</dict></plist>"},
    };
    for (const BadFile& file : files) {
        const std::string path = (dir.path() / file.name).string();
        if (file.text) {
            std::ofstream(path) << file.text;
        }
        log_.clear();
        EXPECT_FALSE(cache()->addShapesWithFile(path)) << file.name;
        // Warnings and errors are added up, so the test fixes the number of lines but not their
        // level.
        EXPECT_EQ(log_.count(engine::LogLevel::Warning) + log_.count(engine::LogLevel::Error), 1u) << file.name << "\n"
                                                                                                   << log_.text();
    }
    // The loop uses one cache throughout, so these two checks cover all the files: none left a
    // body or a ratio behind.
    EXPECT_EQ(cache()->getBodyCount(), 0u);
    EXPECT_EQ(cache()->getPtmRatio(), 0.0f);
}

// One body holding one circle fixture with the given density, radius and centre (points, ratio 1).
std::string circleFile(const std::string& density, const std::string& radius, const std::string& position) {
    // The arguments are pasted in as text, so a number such as 1e300 reaches the parser as written
    // instead of being cut down to a float first.
    return "<plist><dict><key>metadata</key><dict><key>ptm_ratio</key><real>1</real></dict><key>bodies</key><dict>"
           "<key>b</key><dict><key>anchorpoint</key><string>{0,0}</string><key>fixtures</key><array><dict>"
           "<key>filter_categoryBits</key><integer>1</integer><key>filter_maskBits</key><integer>65535</integer>"
           "<key>filter_groupIndex</key><integer>0</integer><key>friction</key><real>0.2</real>"
           "<key>density</key><real>" +
           density +
           "</real><key>restitution</key><real>0</real><key>isSensor</key><false/>"
           "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key><real>" +
           radius + "</real><key>position</key><string>{" + position +
           "}</string></dict></dict></array></dict></dict></dict></plist>";
}

struct MassRow {
    const char* density;
    const char* radius;
    const char* position;
    // Whether the body is expected in the cache. Its only fixture decides this, since a body left
    // without fixtures is not entered.
    bool kept;
};

TEST_F(GB2ShapeCacheTest, FixturesWhoseMassBox2DCannotComputeAreRefused) {
    // A circle of density 1 and radius 1 has an inertia of about 1.57 around its centre. Box2D
    // first computes it around the body's origin, then subtracts the shift. At 300 m the large
    // value is about 283 thousand, where floats lie 0.03 apart; at 1000 m it is 3.14 million with
    // steps of 0.25, too coarse for 1.57. Density 1e30 with radius 1000 gives an inertia near
    // 1.6e42, above the float limit of about 3.4e38.
    const MassRow rows[] = {
        {"1", "1", "0,0", true},
        {"0", "0.01", "90000,0", true}, // massless: Box2D leaves it out of the body's mass
        {"1", "1", "300,0", true},
        {"1", "1", "1000,0", false},     // the same too far from the origin
        {"-1", "1", "0,0", false},       // negative density
        {"1e300", "1", "0,0", false},    // beyond a float
        {"1e30", "1000", "0,0", false},  // a mass that overflows
        {"1", "0.01", "90000,0", false}, // its inertia drowns in the rounding of the shift to the centre
        {"1", "0", "0,0", false},        // no radius
        {"1", "1", "200000,0", false},   // beyond 100000 metres
    };
    for (const MassRow& row : rows) {
        // All rows use the name "b". Without a new cache, a body kept from an earlier row would
        // still be found when the current one is refused.
        GB2ShapeCache::destroyInstance();
        const std::string text = circleFile(row.density, row.radius, row.position);
        // Loading succeeds for refused rows too: the file is readable, only its body is left out.
        ASSERT_TRUE(cache()->addShapesWithData(text.data(), text.size(), "mass"));
        EXPECT_EQ(cache()->getBodyDef("b") != nullptr, row.kept)
            << row.density << " " << row.radius << " " << row.position;
        b2Body* body = newBody();
        cache()->addFixturesToBody(body, "b"); // Box2D's own checks must hold for whatever was kept
    }
    // Moves all the bodies made above, so the masses and inertias Box2D derived are used in a real
    // step.
    world_.Step(1.0f / 60.0f, 8, 3);
}

TEST_F(GB2ShapeCacheTest, FileWithoutBodiesTakesItsRatioOnly) {
    const testing_support::TempDir dir("shapes");
    const std::string path = (dir.path() / "ratio_only.plist").string();
    // The ratio is an integer element here and is accepted like a real one, unlike the string "32"
    // in the test of unreadable files.
    std::ofstream(path) << "<plist><dict><key>metadata</key><dict><key>format</key><integer>1</integer>"
                           "<key>ptm_ratio</key><integer>64</integer></dict></dict></plist>";
    EXPECT_TRUE(cache()->addShapesWithFile(path));
    EXPECT_EQ(cache()->getPtmRatio(), 64.0f);
    EXPECT_EQ(cache()->getBodyCount(), 0u);
}

TEST_F(GB2ShapeCacheTest, ResetFreesTheBodiesAndKeepsTheRatio) {
    ASSERT_TRUE(cache()->addShapesWithFile("shapes.plist"));
    b2Body* body = newBody();
    cache()->addFixturesToBody(body, "box");
    // Unlike destroyInstance(), which leads to a new cache with ratio 0, this empties the same
    // instance.
    cache()->reset();
    EXPECT_EQ(cache()->getBodyCount(), 0u);
    EXPECT_EQ(cache()->getPtmRatio(), 32.0f);
    // Box2D copied the shapes: the body's fixtures outlive the cache's definitions.
    EXPECT_EQ(fixturesOf(body).size(), 3u);
    // Simulates with the old fixtures once the definitions are gone; shapes still pointing into
    // the cache would be read after being freed here.
    world_.Step(1.0f / 60.0f, 8, 3);
    b2Body* later = newBody();
    cache()->addFixturesToBody(later, "box");
    EXPECT_EQ(later->GetFixtureList(), nullptr);
}

TEST_F(GB2ShapeCacheTest, TheShippedSampleLoads) {
    // Replaces the test data root from SetUp and must come before the load, which finds the file
    // relative to it.
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(PELORIN_ASSETS_DIR);
    ASSERT_TRUE(cache()->addShapesWithFile("physics/shapes.plist"));
    b2Body* crate = newBody();
    cache()->addFixturesToBody(crate, "crate");
    b2Body* wheel = newBody();
    cache()->addFixturesToBody(wheel, "wheel");
    EXPECT_EQ(fixturesOf(crate).size(), 1u);
    EXPECT_EQ(fixturesOf(wheel).size(), 1u);
    EXPECT_FLOAT_EQ(crate->GetMass(), 4.0f); // 2 m x 2 m at density 1
    // A faulty part would be skipped with a warning while the load still returned true, so the
    // empty list shows that nothing in the sample was dropped.
    EXPECT_TRUE(log_.lines(engine::LogLevel::Warning).empty()) << log_.text();
}

} // namespace
