#include "sim/roads/BgSceneRoad.h"

#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/script/ScriptEngine.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/BasicBgLayoutLayer.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/KWLoadingScene.h"

#include <cctype>
#include <utility>

namespace sim {
namespace {

const char* const kModuleFolder = "modules/bgdemo/";
const char* const kController = "modules/bgdemo/bgdemo.lua";
const char* const kLayerName = "bgdemo";
// The story module's number: its loading brings the rabbit's animation data with the mascot's.
constexpr int kStoryModule = 9;
constexpr int kMainView = 1;
// The mascot is tapped while the cat walks.
const char* const kTapWhileWalking = "cat";
const char* const kTapped = "pel";
constexpr int kTouchFrames = 3;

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
        return;
    }
    // The middle of the character, from design points to the frame's pixels (y down from the top).
    const engine::Rect box = character->getBoundingBox();
    const engine::Vec2 point = shownLayer->convertToWorldSpace(
        engine::Vec2(box.origin.x + box.size.width / 2.0f, box.origin.y + box.size.height / 2.0f));
    const engine::Rect& port = view->getViewPortRect();
    touchX_ = point.x * view->getScaleX() + port.origin.x;
    touchY_ = view->getFrameSize().height - (point.y * view->getScaleY() + port.origin.y);
    const int id = 0;
    view->handleTouchesBegin(1, &id, &touchX_, &touchY_);
    touchEndFrame_ = frame_ + kTouchFrames;
    tapped_ = npc;
    print_("frame " + std::to_string(frame_) + ": tap on " + npc);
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
    if (touchEndFrame_ == frame_) {
        if (engine::GLView* view = engine::Director::getInstance()->getOpenGLView()) {
            const int id = 0;
            view->handleTouchesEnd(1, &id, &touchX_, &touchY_);
            stages.push_back("bg-tap-" + tapped_);
        }
    }
    const std::string stage = stageOfCurrentStep();
    BasicBgLayoutLayer* shownLayer = layer();
    const std::string key =
        stage + (shownLayer ? shownLayer->getRefreshPath() + "#" + std::to_string(shownLayer->getActionIndex())
                            : std::string());
    if (!stage.empty() && key != lastStep_) {
        lastStep_ = key;
        stages.push_back(stage);
        if (stage == std::string("bg-walk-") + kTapWhileWalking && tapped_.empty()) {
            tap(shownLayer, kTapped);
        }
    }
    if (scriptFlag("done")) {
        done_ = true;
        stages.push_back("bg-done");
    }
    return stages;
}

} // namespace sim
