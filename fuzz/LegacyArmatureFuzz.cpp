// Any bytes must give a whole legacy armature data set or null with a log line; what reads must also build, play
// every movement through its ends and draw into a renderer without GL. The sanitizers catch the rest.
#include "armature/Armature.h"
#include "armature/ArmatureFileReader.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"

#include <cstddef>
#include <cstdint>

namespace {

// Builds each armature in turn from the shared data and drives it through its movements; the pool
// declared first is destroyed last, after the renderer reference.
void play(const std::shared_ptr<const armature::ArmatureFileData>& data) {
    engine::PoolManager::ScopedPool pool;
    engine::RefPtr<engine::Renderer> renderer(new engine::Renderer());
    // The RefPtr holds its own reference, so this gives up the one from new and leaves the RefPtr
    // as sole owner.
    renderer->release();
    for (const armature::ArmatureData& armatureData : data->armatures) {
        engine::RefPtr<armature::Armature> armature(armature::Armature::createWithData(data, &armatureData));
        if (!armature) {
            continue;
        }
        armature::ArmatureAnimation* animation = armature->getAnimation();
        animation->setMovementEventCallFunc(
            [](armature::Armature* source, armature::MovementEventType type, const std::string& movement) {
                if (type == armature::MovementEventType::Complete) {
                    // Starts the same movement again from inside its own completion event, so
                    // playback is restarted while the animation is still reporting.
                    source->getAnimation()->play(movement, 2, 0);
                }
            });
        for (int i = 0; i < animation->getMovementCount() && i < 8; ++i) {
            // The index varies the arguments: movement 0 gets 0 and -1, movement 3 gets 0 and 1,
            // movement 4 gets 1 and -1.
            animation->playWithIndex(i, i % 3, i % 2 == 0 ? -1 : 1);
            // Covers a zero step, a backward step and one of 40, far longer than a normal frame.
            for (float dt : {0.0f, 0.016f, 0.5f, 3.0f, -0.2f, 40.0f}) {
                armature->update(dt);
            }
            // The target grows with the index, from 0 to at most 49, whatever the movement's
            // length.
            animation->gotoAndPlay(i * 7);
            armature->update(0.016f);
            renderer->beginFrame(engine::Mat4::IDENTITY);
            armature->visit(renderer.get(), engine::Mat4::IDENTITY, 0);
            renderer->endFrame();
        }
        (void)armature->getBoundingBox();
        // front() on an empty list is undefined, hence the check; the update afterwards runs the
        // armature without the removed bone.
        if (!armature->getBones().empty()) {
            armature->removeBone(armature->getBones().front().get(), true);
            armature->update(0.016f);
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
    if (auto file = armature::readArmatureFile(reinterpret_cast<const char*>(data), size, "fuzz.xml")) {
        play(file);
    }
    return 0;
}
