// Any bytes as a shape file: the cache takes what it can use, and every body it keeps must go into a Box2D world
// without tripping Box2D's own checks (its polygon limit, degenerate hulls) and step.
#include "engine/base/Log.h"
#include "physics/GB2ShapeCache.h"

#include <box2d/b2_world.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    GB2ShapeCache* cache = GB2ShapeCache::sharedGB2ShapeCache();
    cache->reset();
    if (!cache->addShapesWithData(data, size, "fuzz")) {
        return 0;
    }
    b2World world(b2Vec2(0.0f, -10.0f));
    for (const std::string& name : cache->getBodyNames()) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* body = world.CreateBody(&def);
        cache->addFixturesToBody(body, name);
        (void)cache->anchorPointForShape(name);
    }
    // The bodies overlap at the origin: later steps solve their contacts.
    for (int i = 0; i < 3; ++i) {
        world.Step(1.0f / 60.0f, 4, 2);
    }
    return 0;
}
