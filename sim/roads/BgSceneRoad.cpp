#include "sim/roads/BgSceneRoad.h"

#include "effects/ShaderTools.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/script/ScriptEngine.h"
#include "engine/sprites/RenderTexture.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/BasicBgLayoutLayer.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/KWLoadingScene.h"

#include <cctype>
#include <iterator>
#include <utility>

namespace sim {
namespace {

const char* const kModuleFolder = "modules/bgdemo/";
const char* const kController = "modules/bgdemo/bgdemo.lua";
const char* const kLayerName = "bgdemo";
// The story module's number: its loading brings the rabbit's animation data with the mascot's.
constexpr int kStoryModule = 9;
constexpr int kMainView = 1;
// Who is tapped when: the skeletal mascot while the cat walks, the legacy cat while the rabbit walks.
struct PlannedTap {
    const char* stage;
    const char* npc;
};
const PlannedTap kTaps[] = {{"bg-walk-cat", "pel"}, {"bg-walk-rabbit", "chifan"}};
constexpr int kTouchFrames = 3;
// The mascot wears the outline for a while once the rabbit has begun to speak, and is plain again before it ends.
const char* const kOutlineAfter = "bg-speak-rabbit";
const char* const kOutlined = "pel";
constexpr int kOutlineDelayFrames = 30;
constexpr int kOutlineFrames = 40;
const char* const kOutlineCopyName = "bg-road-outline";
// Magenta, which nothing else in the module shows.
const engine::Vec3 kOutlineColour(255.0f, 0.0f, 255.0f);

std::string fileSafe(const std::string& text) {
    std::string safe;
    for (char c : text) {
        safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    }
    return safe;
}

} // namespace

BgSceneRoad::BgSceneRoad(std::function<void(const std::string&)> print) : print_(std::move(print)) {}

bool BgSceneRoad::open() {
    // The module runs from its folder; the loading keeps that folder's own animation data while it runs.
    KWLoadingModuleData::shared().curModuleFolder = kModuleFolder;
    KWLoadingScene* scene = KWLoadingScene::create(false, INTERFACE_TYPE_568);
    if (!scene) {
        print_("the loading scene of the module could not be made");
        return false;
    }
    scene->setModuleData(kMainView, kStoryModule, "bgdemo", 0, false);
    engine::Director::getInstance()->replaceScene(scene);
    opened_ = true;
    print_("frame " + std::to_string(frame_) + ": the module " + kModuleFolder + " opens behind the loading");
    return true;
}

BasicBgLayoutLayer* BgSceneRoad::layer() const {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    return running ? dynamic_cast<BasicBgLayoutLayer*>(running->getChildByName(kLayerName)) : nullptr;
}

bool BgSceneRoad::scriptFlag(const char* field) const {
    engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance();
    if (!scripts) {
        return false;
    }
    lua_State* state = scripts->getLuaState();
    lua_getglobal(state, "bgdemo");
    bool flag = false;
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, field);
        flag = lua_toboolean(state, -1) != 0;
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return flag;
}

int BgSceneRoad::tapsAnswered() const {
    engine::ScriptEngine* scripts = engine::ScriptEngine::getExistingInstance();
    if (!scripts) {
        return 0;
    }
    lua_State* state = scripts->getLuaState();
    lua_getglobal(state, "bgdemo");
    int taps = 0;
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "taps");
        taps = static_cast<int>(lua_tointeger(state, -1));
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    return taps;
}

// The module itself, as its host would open it once the loading is over: a scene the controller builds on.
void BgSceneRoad::showModule() {
    engine::Scene* scene = engine::Scene::create();
    engine::ScriptEngine* scripts = engine::ScriptEngine::getInstance();
    if (scripts->executeScriptFile(kController)) {
        lua_State* state = scripts->getLuaState();
        lua_getglobal(state, "bgdemo");
        lua_getfield(state, -1, "start");
        const int start = lua_isfunction(state, -1) ? scripts->registerHandler(-1) : 0;
        lua_pop(state, 2);
        if (start != 0) {
            scripts->pushObject(scene, "cc.Node");
            scripts->executeFunctionByHandler(start, 1);
            scripts->removeScriptHandler(start);
        }
    }
    engine::Director::getInstance()->replaceScene(scene);
    shown_ = true;
    print_("frame " + std::to_string(frame_) + ": the module's controller built its scene");
}

std::string BgSceneRoad::stageOfCurrentStep() const {
    BasicBgLayoutLayer* shownLayer = layer();
    if (!shownLayer || shownLayer->getRefreshPath().empty()) {
        return std::string();
    }
    const std::vector<bgLyActions>& actions = shownLayer->getActions();
    const int index = shownLayer->getActionIndex();
    if (index < 0 || index >= static_cast<int>(actions.size())) {
        return std::string();
    }
    const bgLyActions& action = actions[static_cast<size_t>(index)];
    switch (action.kind) {
    case bgLyActions::SpeakAction:
        return "bg-speak-" + fileSafe(action.npcName);
    case bgLyActions::PlayAction:
        return "bg-play-" + fileSafe(action.npcName);
    case bgLyActions::MoveAction:
        return "bg-walk-" + fileSafe(action.npcName);
    case bgLyActions::CustomEventAction:
        return "bg-event-" + fileSafe(action.text);
    default:
        return std::string();
    }
}

void BgSceneRoad::tap(BasicBgLayoutLayer* shownLayer, const std::string& npc) {
    TouchArmature* character = shownLayer->getTouchArmature(npc, false);
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!character || !view) {
        print_("frame " + std::to_string(frame_) + ": no " + npc + " to tap");
        return;
    }
    // The middle of the character, from design points to the frame's pixels (y down from the top).
    const engine::Rect box = character->getBoundingBox();
    const engine::Vec2 point = shownLayer->convertToWorldSpace(
        engine::Vec2(box.origin.x + box.size.width / 2.0f, box.origin.y + box.size.height / 2.0f));
    const engine::Vec2 frame = view->convertDesignToFrame(point);
    touchX_ = frame.x;
    touchY_ = frame.y;
    const int id = 0;
    view->handleTouchesBegin(1, &id, &touchX_, &touchY_);
    touchEndFrame_ = frame_ + kTouchFrames;
    tapped_ = npc;
    print_("frame " + std::to_string(frame_) + ": tap on " + npc);
}

// The touch's end is dispatched in the frame after it was handed over; by then the controller has answered.
void BgSceneRoad::noteTapAnswer() {
    BasicBgLayoutLayer* shownLayer = layer();
    TouchArmature* character = shownLayer ? shownLayer->getTouchArmature(tapped_, false) : nullptr;
    const std::string movement = character ? character->getCurrentMovementID() : std::string();
    tapAnswers_.push_back(tapped_ + ":" + movement);
    print_("frame " + std::to_string(frame_) + ": " + tapped_ + " answers with " +
           (movement.empty() ? std::string("nothing") : movement));
}

// The outline goes on a copy of the NPC as it stands now, drawn behind its armature as the NPC's own child: the
// copy's picture is the one texture the effect's one-point band needs (an armature's pictures lie in sheets shared
// with others), and the live NPC drawn over it keeps moving.
bool BgSceneRoad::outline(bool on) {
    BasicBgLayoutLayer* shownLayer = layer();
    TouchArmature* character = shownLayer ? shownLayer->getTouchArmature(kOutlined, false) : nullptr;
    if (!on) {
        engine::Node* copy = character ? character->getChildByName(kOutlineCopyName) : nullptr;
        if (copy) {
            copy->removeFromParent();
            print_("frame " + std::to_string(frame_) + ": the outline comes off " + kOutlined);
        }
        return true;
    }
    const bool placeable = character && character->getScaleX() != 0.0f && character->getScaleY() != 0.0f;
    engine::RenderTexture* copy = placeable ? ShaderTools::ScreenShot(character) : nullptr;
    if (!copy || !ShaderTools::outLineEffect(copy->getSprite(), kOutlineColour, 1.0f)) {
        print_("frame " + std::to_string(frame_) + ": no outline for " + kOutlined);
        return false;
    }
    // The copy covers the visible area from the world's origin, its picture centred on the node: undo the NPC's
    // place and scale (mirror included) so that it lies where it was taken.
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    copy->setPosition(character->convertToNodeSpace(engine::Vec2(visible.width / 2.0f, visible.height / 2.0f)));
    copy->setScaleX(1.0f / character->getScaleX());
    copy->setScaleY(1.0f / character->getScaleY());
    character->addChild(copy, -1, kOutlineCopyName);
    print_("frame " + std::to_string(frame_) + ": the outline goes on " + kOutlined);
    return true;
}

// The background picture is the layer's child named with its path.
bool BgSceneRoad::startBackgroundBlur() {
    BasicBgLayoutLayer* shownLayer = layer();
    engine::Node* background = shownLayer ? shownLayer->getChildByName(shownLayer->getbgImg()) : nullptr;
    if (!background || !ShaderTools::blurEffect(background, false, true)) {
        return false;
    }
    print_("frame " + std::to_string(frame_) + ": a blur grows on the background");
    return true;
}

bool BgSceneRoad::backgroundBlurGrown() const {
    BasicBgLayoutLayer* shownLayer = layer();
    engine::Node* background = shownLayer ? shownLayer->getChildByName(shownLayer->getbgImg()) : nullptr;
    engine::GLProgramState* state = background ? background->getGLProgramState() : nullptr;
    if (!state) {
        return false;
    }
    const std::vector<float> radius = state->getUniformFloats("blurRadius");
    return !radius.empty() && radius[0] >= ShaderTools::kStaticBlurRadius;
}

std::vector<std::string> BgSceneRoad::step(int frame) {
    frame_ = frame;
    std::vector<std::string> stages;
    if (!opened_ || done_) {
        return stages;
    }
    if (!shown_) {
        KWLoadingScene* loading = KWLoadingScene::curInstance();
        if (loading && loading->isLoadDone() && loading->isOutDone()) {
            showModule();
            stages.push_back("bg-scene");
        }
        return stages;
    }
    if (blurring_) {
        // The module has finished; the road ends once the blur is whole.
        if (blurShown_) {
            stages.push_back("bg-done");
            done_ = true;
        } else if (backgroundBlurGrown()) {
            stages.push_back("bg-blur");
            blurShown_ = true;
        }
        return stages;
    }
    if (answerPending_) {
        answerPending_ = false;
        noteTapAnswer();
    }
    if (touchEndFrame_ == frame_) {
        if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
            const int id = 0;
            view->handleTouchesEnd(1, &id, &touchX_, &touchY_);
            stages.push_back("bg-tap-" + tapped_);
            answerPending_ = true;
        }
    }
    if (outlineOnFrame_ == frame_ && outline(true)) {
        stages.push_back(std::string("bg-outline-") + kOutlined);
        outlineOffFrame_ = frame_ + kOutlineFrames;
    }
    if (outlineOffFrame_ == frame_) {
        outline(false);
    }
    const std::string stage = stageOfCurrentStep();
    BasicBgLayoutLayer* shownLayer = layer();
    const std::string key =
        stage + (shownLayer ? shownLayer->getRefreshPath() + "#" + std::to_string(shownLayer->getActionIndex())
                            : std::string());
    if (!stage.empty() && key != lastStep_) {
        lastStep_ = key;
        stages.push_back(stage);
        if (nextTap_ < std::size(kTaps) && stage == kTaps[nextTap_].stage && touchEndFrame_ < frame_) {
            tap(shownLayer, kTaps[nextTap_].npc);
            ++nextTap_;
        }
        if (stage == kOutlineAfter && outlineOnFrame_ < 0) {
            outlineOnFrame_ = frame_ + kOutlineDelayFrames;
        }
    }
    if (scriptFlag("done")) {
        if (outlineOffFrame_ > frame_) {
            outline(false);
        }
        blurring_ = startBackgroundBlur();
        if (!blurring_) {
            stages.push_back("bg-done");
            done_ = true;
        }
    }
    return stages;
}

} // namespace sim
