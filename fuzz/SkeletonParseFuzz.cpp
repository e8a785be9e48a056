// Any bytes must give whole data or null with a log line; what parses must also build and play. The sanitizers
// catch the rest.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "skeleton/BaseFactory.h"
#include "skeleton/SkeletonParser.h"
#include "skeleton/TextureAtlasParser.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads the same bytes first as a skeleton and then, independently, as a texture atlas; a null
// result skips that half. A parsed skeleton is registered in a fresh factory, and its armatures
// are built by name and played through uneven time steps. A parsed atlas has its regions looked up
// by name.
void play(const std::shared_ptr<const skeleton::SkeletonData>& data) {
    engine::PoolManager::ScopedPool pool;
    skeleton::BaseFactory factory;
    if (!factory.addSkeletonData(data, "fuzz")) {
        return;
    }
    for (const skeleton::ArmatureData& armatureData : data->armatures) {
        engine::RefPtr<skeleton::Armature> armature = factory.buildArmature(armatureData.name, "fuzz");
        if (!armature) {
            continue;
        }
        // Restarts the completed movement from inside the event callback, so playback changes
        // during dispatch. The armature comes from the event, so the lambda captures no reference
        // to it.
        armature->addEventListener(skeleton::EventType::Complete, [](const skeleton::ArmatureEvent& e) {
            e.getArmature()->getAnimation().gotoAndPlay(e.getMovementId(), 0.0f, -1.0f, 1, 1);
        });
        skeleton::Animation& animation = armature->getAnimation();
        // The cap of eight bounds the work one input can demand, and the last argument alternates
        // between 0 and 1.
        for (size_t i = 0; i < animation.getAnimationCount() && i < 8; ++i) {
            animation.gotoAndPlay(animation.getAnimationName(i), 0.1f, -1.0f, -1, static_cast<int>(i % 2));
            for (float dt : {0.0f, 0.016f, 0.5f, 3.0f, -0.2f, 40.0f}) {
                armature->advanceTime(dt);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, const std::string&) {});
        return true;
    }();
    (void)quiet;
    const char* text = reinterpret_cast<const char*>(data);
    if (auto skeletonData = skeleton::parseSkeletonData(text, size, "fuzz.xml", 1.5f)) {
        play(skeletonData);
    }
    if (auto atlas = skeleton::parseTextureAtlas(text, size, "fuzz_atlas.xml")) {
        for (const skeleton::TextureRegion& region : atlas->regions) {
            (void)atlas->getRegion(region.name);
        }
    }
    return 0;
}
