/*
 * Reads the state of the current loading scene into a plain view without changing it, and lets a
 * road open the main view behind such a scene or reset the shared module data.
 */
#include "sim/roads/LoadingProbe.h"

#include "engine/label/Label.h"
#include "engine/scene/Director.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/KWLoadingLayer.h"
#include "scenes/KWLoadingModuleData.h"
#include "scenes/KWLoadingScene.h"

namespace sim {

LoadingView lookAtLoading() {
    LoadingView view;
    KWLoadingScene* scene = KWLoadingScene::curInstance();
    if (!scene) {
        // With no loading scene the view keeps its defaults.
        return view;
    }
    view.present = true;
    view.firstLoading = KWLoadingModuleData::shared().isFirstLoading;
    view.settingsShown = scene->getChildByName(KWLoadingScene::kSettingBgName) != nullptr;
    KWLoadingLayer* layer = scene->getLayer();
    // Without a layer the welcome counts as not playing.
    view.welcomePlaying = layer && !layer->isFirstLoadingEnd();
    view.flyInDone = scene->isInDone();
    view.loadDone = scene->isLoadDone();
    // The frame update starts the fly-out in the frame that finds both done.
    view.flyOutStarted = view.flyInDone && view.loadDone;
    view.flyOutDone = scene->isOutDone();
    view.loaded = scene->getLoadedCount();
    view.total = scene->getTotalCount();
    if (engine::Label* label = scene->getProgressLabel()) {
        view.progressText = label->getString();
    }
    if (layer) {
        // A first loading shows the greeting character; later ones take the armature from the
        // layer's mascot configuration, if it has one.
        if (view.firstLoading) {
            view.mascot = layer->getGreetingCharacter();
        } else if (_ConFigstuct* mascot = layer->dogetPelArmConfig()) {
            view.mascot = mascot->armature.get();
        }
    }
    return view;
}

bool openMainViewBehindLoading() {
    KWLoadingScene* scene = KWLoadingScene::create(false, INTERFACE_TYPE_568);
    // The module data is set before the scene is handed to the director, so it is in place when
    // the scene starts running.
    scene->setModuleData(1, 1, "mainView", 0, false);
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

void forgetLoading() {
    KWLoadingModuleData::reset();
}

} // namespace sim
