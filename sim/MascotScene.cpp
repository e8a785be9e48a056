/*
 * Plays a fixed list of movements on a skeletal character, with an in-process host standing in for
 * the Java side, and returns one line per movement. The host and its bridge come first, then the
 * director and its view, then the sound model and the character data. In the stage loop each
 * movement is started and stepped for its time, and then the sounds still playing and an optional
 * picture are recorded. Shared singletons are torn down at the end, with FileUtils last.
 */
#include "MascotScene.h"

#include "characters/KWTouchArmature.h"
#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/render/HeadlessGLContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "host/InProcessHost.h"
#include "resources/DBCCFactoryAsync.h"
#include "scenes/SoundUtil.h"
#include "sim/host/SoundHostModel.h"

#include <filesystem>
#include <memory>

namespace sim {
namespace {

const char* const kBaseApplication = "com/pelorin/main/BaseApplication";

// One step of the show: `what` is the wording for the output line, `movement` and `loop` are
// handed to playByIndex, and `seconds` is simulated time. A stage needs at least 21 frames, or its
// line has no movement id.
struct Stage {
    const char* what;
    int movement;
    int loop;
    float seconds;
};

// The mascot's catalogue indices: 9 fly-in, 0 breathing idle, 1 touched, 22 magic (every frame-event effect),
// 14 fly-out.
const Stage kStages[] = {
    {"flies in", 9, 0, 1.5f},         {"breathes", 0, 1, 1.0f},   {"shows its touched reaction", 1, 0, 1.0f},
    {"casts its magic", 22, 0, 1.2f}, {"flies out", 14, 0, 1.5f},
};

} // namespace

std::vector<std::string> runMascotScene(const std::string& assetsRoot, const std::string& screenshotFolder) {
    std::vector<std::string> out;
    // Declared before the bridge and the sound model, so it is destroyed after both; the model's
    // destructor still removes its handlers from it.
    host::InProcessHost host;
    host::ScopedBridge bridge(host);
    host.answer(kBaseApplication, "getSdcardPath", "()Ljava/lang/String;", host::Value(std::string()));

    engine::Director::destroyInstance();
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::create(engine::Size(1280, 720)));
    director->getOpenGLView()->setDesignResolutionSize(1280, 720, engine::ResolutionPolicy::EXACT_FIT);
    std::unique_ptr<engine::HeadlessGLContext> context;
    // `context` stays null both when no folder is given and when creation fails. The picture step
    // tests it again, so the renderer is used only where one was set here.
    if (!screenshotFolder.empty() && (context = engine::HeadlessGLContext::create(1280, 720))) {
        auto* renderer = new engine::Renderer();
        director->setRenderer(renderer);
        renderer->release();
    }
    {
        // Made after the new director, because without an explicit scheduler the model takes that
        // of the director current at this moment.
        SoundHostModel sounds(host);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        // Must precede the two loads below, whose paths are relative to this root.
        files->setDefaultResourceRootPath(assetsRoot + "/");
        KWTouchArmature::install();
        DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
        bool loaded = factory->loadDragonBonesData("armAnimations/anipel/PEL6.xml") &&
                      factory->loadTextureAtlas("HDRes/armAnimations/anipel/PEL6.atlas");
        out.push_back(loaded ? "mascot data loaded from " + assetsRoot : "mascot data missing under " + assetsRoot);

        engine::Scene* scene = engine::Scene::create();
        scene->addChild(engine::LayerColor::create(engine::Color4B(250, 244, 226, 255)), -1);
        engine::RefPtr<KWTouchArmature> mascot = KWTouchArmature::create();
        if (loaded && mascot && mascot->changeArmature("PEL6ZH", 0)) {
            mascot->setPosition(640, 120);
            scene->addChild(mascot.get());
        }
        director->runWithScene(scene);
        // A step of zero time gives the scene one pass before the first movement starts, without
        // using up any of that movement's time.
        director->stepFrame(0.0f);

        int shot = 0;
        for (const Stage& stage : kStages) {
            mascot->playByIndex(stage.movement, stage.loop);
            std::string playing;
            // The product is truncated: 1.5 s gives 90 frames and 1.2 s gives 72, so the five
            // stages take 372 frames, or 6.2 s.
            for (int frame = 0; frame < static_cast<int>(stage.seconds * 60.0f); ++frame) {
                director->stepFrame(1.0f / 60.0f);
                // Read part-way, after 21 steps, so the line names the movement in play then even
                // if another has followed by the end of the stage.
                if (frame == 20) {
                    playing = mascot->getCurrentMovementID();
                }
            }
            std::string line = std::string("the mascot ") + stage.what + " (" + playing + ")";
            // Asked after the stage's last frame, so a sound that began and ended within the stage
            // is not listed.
            for (const std::string& key : sounds.playingKeys()) {
                line += ", sound " + key;
            }
            if (context) {
                // Numbered from 1 in stage order, mascot_1.png to mascot_5.png. Another run into
                // the same folder uses the same names.
                std::string path = screenshotFolder + "/mascot_" + std::to_string(++shot) + ".png";
                std::error_code ignored;
                std::filesystem::create_directories(screenshotFolder, ignored);
                if (director->getRenderer()->readScreen().saveToPNG(path, false)) {
                    line += "; saved " + path;
                }
            }
            out.push_back(line);
        }
        // Sounds are stopped while the bridge and the model are still there to answer, before the
        // factory and the director go.
        SoundUtil::getInstance()->stop();
        DBCCFactoryAsync::destroyInstance();
        engine::Director::destroyInstance();
    }
    // The resource root was set on this shared instance, so it is dropped to keep it from reaching
    // a later run.
    engine::FileUtils::destroyInstance();
    return out;
}

} // namespace sim
