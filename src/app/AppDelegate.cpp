#include "app/AppDelegate.h"

#include "app/HostEntryPoints.h"
#include "characters/KWTouchArmature.h"
#include "characters/TouchArmatureEx.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/WallClock.h"
#include "engine/files/FileUtils.h"
#include "engine/files/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/KWLoadingScene.h"
#include "scenes/SoundUtil.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "stats/DataClond.h"
#include "util/TextHelpers.h"

#include <tinyxml2.h>

#include <string>
#include <unordered_map>

namespace {

void rebuildDirectoryCache() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::unordered_map<std::string, bool>& cache = files->directoryCache();
    // A fresh map, so the bucket array of an earlier, larger list goes too.
    std::unordered_map<std::string, bool>().swap(cache);
    if (files->fullPathForFilename(AppDelegate::kDirCacheFile).empty()) {
        engine::logInfo("[app] no %s; the directory cache stays empty", AppDelegate::kDirCacheFile);
        return;
    }
    const std::string& root = files->getDefaultResourceRootPath();
    // Trimming removes spaces but keeps carriage returns: the list is shipped with LF line ends.
    for (const std::string& line : splitComponents(files->getStringFromFile(AppDelegate::kDirCacheFile), "\n", true)) {
        cache[root + line] = true;
    }
}

// A write killed before its rename leaves a hidden temporary beside its target; the writable folder (settings,
// course stores) would collect one per kill. Nothing of this process writes there yet.
void removeLeftoverWrites() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const size_t removed = files->removeWriteTemporaries(files->getWritablePath()).size();
    if (removed > 0) {
        engine::logInfo("[app] removed %zu temporary files left by a killed run in %s", removed,
                        files->getWritablePath().c_str());
    }
}

// A settings file that is empty, does not parse or has no root element would keep every preference at its
// default anyway and be overwritten on the next write; deleting it now lets the store start clean.
void validateSettingsStore() {
    engine::UserDefault::getInstance();
    const std::string path = engine::UserDefault::getXMLFilePath();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExistRaw(path)) {
        return;
    }
    const std::string text = files->getStringFromFile(path);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const bool valid = !text.empty() && document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS &&
                       document.RootElement() != nullptr;
    if (!valid) {
        engine::logWarning("[app] settings file %s is empty, unparsable or has no root element; deleted", path.c_str());
        files->removeFile(path);
        engine::UserDefault::destroyInstance();
    }
}

// The first loading scene of the process: the welcome, then the main view's resources.
void runFirstScene(engine::Director* director) {
    // The skeletal character registers itself when its object file is linked; a static archive drops that file
    // unless something names it.
    KWTouchArmature::install();
    TouchArmatureEx::install();
    KWLoadingScene* scene = KWLoadingScene::create(true, INTERFACE_TYPE_568);
    scene->setModuleData(0, 1, "mainView", 0, false);
    director->runWithScene(scene);
}

// Music the engine plays itself and everything the host plays for the system.
void pauseSounds() {
    engine::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
    SoundUtil::getInstance()->pauseAllsound();
}

// Not the mirror of pauseSounds: the engine's own music is left to the adapter's resume.
void resumeSounds() {
    SoundUtil::getInstance()->resumeBackgroundMusic();
    SoundUtil::getInstance()->resumeAllsound();
}

} // namespace

void AppDelegate::initGLContextAttrs() {
    engine::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director* director = engine::Director::getInstance();
    if (!director->getOpenGLView()) {
        director->setOpenGLView(engine::GLView::create(engine::Size(kDefaultFrameWidth, kDefaultFrameHeight)));
    }
    // Before anything else can raise a signal or ask for a package, and before the host's threads may call in.
    HostEntry::install(*director->getScheduler());
    rebuildDirectoryCache();
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
    // The engine shows no frame statistics, so there is none to turn off.
    director->setAnimationInterval(1.0f / 60.0f);
    removeLeftoverWrites();
    validateSettingsStore();

    ArmatureDataDeal* dataDeal = ArmatureDataDeal::sharedDataDeal();
    dataDeal->changeCurHDType(ArmatureDataDeal::getDefaultHDType());
    dataDeal->setPelAnimVer(1);

    pelStaticData* state = pelStaticData::shareData();
    state->setSettingTouch(false);
    state->setHomeRet(true);
    state->setLastRestTime(static_cast<int32_t>(engine::WallClock::now()));
    state->setNowModule(0);
    state->isForeground = true;

    Utils::GetInstance()->initUtils();
    runFirstScene(director);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    pelStaticData::shareData()->isForeground = false;
    pauseSounds();
    // The session was alive until now; the collector is left uncreated when nothing has recorded yet.
    if (DataClond* stats = DataClond::getExistingMgr()) {
        stats->enterBackGround();
    }
}

void AppDelegate::applicationWillEnterForeground() {
    pelStaticData::shareData()->isForeground = true;
    resumeSounds();
    if (DataClond* stats = DataClond::getExistingMgr()) {
        stats->enterForeground();
    }
}
