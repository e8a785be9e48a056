/*
 * Runs one loading transition in steps driven by callbacks. setModuleData fills the shared lists
 * and starts the frame update, onEnter frees old skeletal data and starts the layer's animation,
 * and the end of the fly-in (or a short delay on the first loading) starts the loads. The
 * factory's items go first and the legacy files follow; their notices raise loadedCount until it
 * reaches totalCount and loadDone is set. update watches loadDone together with the animation's
 * state and then calls GotoTagetSource. setModuleData has to run before the scene is entered,
 * because onEnter reads the target and the drop lists from the shared record.
 */
#include "scenes/KWLoadingScene.h"

#include "armature/ArmatureDataManager.h"

#include "engine/actions/CallFunc.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/label/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/ProgressTimer.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/KWLoadingLayer.h"
#include "scenes/KWLoadingModuleData.h"
#include "session/Utils.h"
#include "session/pelStaticData.h"
#include "stats/DataClond.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cstdio>

namespace {

// Set by the constructor and cleared by the destructor only while it still points to the scene
// being destroyed, so a newer scene's registration survives the older one's end.
KWLoadingScene* g_pKwLoading = nullptr;

constexpr float kPanelScale = 2.0f / 3.0f;
constexpr float kPanelDrop = 400.0f;
constexpr float kProgressFontSize = 36.0f;
constexpr float kFirstLoadingDelay = 0.2f;
constexpr int kLoadingDrains = 10;
constexpr int kLeavingDrains = 5;
constexpr const char* kCloudSheetLow = "theme/common/animation/hold/cloudts_an80.plist";
constexpr const char* kCloudSheetHd = "theme/common/animation/hold/cloudts_ios80.plist";
constexpr const char* kModule12Patch = "common/box_11_animal.patch";

KWLoadingModuleData& data() {
    return KWLoadingModuleData::shared();
}

ArmatureDataDeal* deal() {
    return ArmatureDataDeal::sharedDataDeal();
}

bool contains(const std::string& text, const char* piece) {
    return text.find(piece) != std::string::npos;
}

std::string pictureOf(const std::string& sheet) {
    std::string picture = sheet;
    string_replace(picture, ".plist", ".png");
    return picture;
}

// The lookup's result code is dropped: callers get whatever it left in `out`, which starts empty.
// setModuleData calls the lookup itself where it needs to know whether the file exists.
std::string resolved(const std::string& rel) {
    std::string out;
    deal()->getRealPathByRelPath(out, rel, PATH_KEEP_RELATIVE, true);
    return out;
}

// Clears the pool several times over, because destroying one object may autorelease others into
// the same pool, which a single pass could leave behind.
void drainAutoreleasePool(int times) {
    for (int i = 0; i < times; ++i) {
        engine::PoolManager::getInstance().getCurrentPool()->clear();
    }
}

// Removes the skeletal data and atlas under the file's full path, or under the listed name when no
// full path is found. The list is emptied at the end, so a second call with it does nothing.
void removeSkeletons(std::vector<std::string>& files) {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
    for (const std::string& file : files) {
        const std::string full = fileUtils->fullPathForFilename(resolved(file));
        const std::string name = full.empty() ? file : full;
        factory->removeSkeletonData(name);
        factory->removeTextureAtlas(name);
    }
    files.clear();
}

void removeLegacy(std::vector<std::string>& files) {
    armature::ArmatureDataManager* manager = armature::ArmatureDataManager::getInstance();
    for (const std::string& file : files) {
        manager->removeArmatureFileInfo(file);
    }
    files.clear();
}

// Takes the sheet's frames out of the factory before its texture leaves the cache. The texture is
// looked up by the picture's full path, or by the plain name when there is none: "a/b.plist" leads
// to the key for "a/b.png".
void releaseSheets(std::vector<std::string>& sheets) {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    for (const std::string& sheet : sheets) {
        factory->removeSpriteFrameFromFile(sheet);
        const std::string picture = pictureOf(sheet);
        const std::string full = files->fullPathForFilename(picture);
        textures->removeTextureForKey(full.empty() ? picture : full);
    }
    sheets.clear();
}

// With version 1, "PEL5_" sheets and "PEL6_show" sheets go, while other "PEL6_" sheets stay. With
// any other version every "PEL6_" sheet goes and the "PEL5_" ones stay.
void removeOtherMascotVersion(std::vector<std::string>& sheets) {
    const bool version1 = deal()->getPelAnimVer() == 1;
    sheets.erase(std::remove_if(sheets.begin(), sheets.end(),
                                [version1](const std::string& sheet) {
                                    return version1 ? contains(sheet, "PEL5_") || contains(sheet, "PEL6_show")
                                                    : contains(sheet, "PEL6_");
                                }),
                 sheets.end());
}

// Builds the target's animation folder. Target 14 with name "3" and arg 2 gives
// "world/2/3/task/animation/" before it is resolved; target 11 ignores the name, and targets
// without a case get an empty string.
std::string animationFolderOf(int target, const std::string& name, int arg) {
    Utils* utils = Utils::GetInstance();
    std::string rel;
    switch (target) {
    case 7:
        rel = utils->getXueTangFolder() + name + "/task/animation/";
        break;
    case 8:
        rel = "43/" + name + "/task/animation/";
        break;
    case 9:
        // The content module's own folder is already a usable path.
        return data().curModuleFolder + "task/animation/";
    case 11:
        rel = "51/animation/";
        break;
    case 12:
        rel = "56/" + name + "/task/animation/";
        break;
    case 14: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "world/%d/", arg);
        rel = buffer + name + "/task/animation/";
        break;
    }
    default:
        return std::string();
    }
    return resolved(rel);
}

} // namespace

// The interface type applied here is fixed; `type` is only stored in the scene, where
// patchModuleAtlas reads it. The first-loading mark goes into the shared record, which onEnter and
// update consult later.
KWLoadingScene* KWLoadingScene::create(bool firstLoading, int type) {
    ArmatureDataDeal::setInterfaceType(INTERFACE_TYPE_1280);
    data().isFirstLoading = firstLoading;
    auto* scene = new KWLoadingScene();
    if (!scene->initWithType(type)) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

KWLoadingScene* KWLoadingScene::curInstance() {
    return g_pKwLoading;
}

// The callback captures a bare `this` and is registered with the scene as its key, so the
// destructor must remove it under the same key.
KWLoadingScene::KWLoadingScene() {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    factory->addOneAsyncCallBack(
        [this](dbAsyncType type, const std::string& name, void*) { asyncLoadDbDataCallBack(type, name); }, this);
    g_nFactoryThreadCnt = 2;
    g_pKwLoading = this;
}

KWLoadingScene::~KWLoadingScene() {
    // The next loading scene is built before this one goes; it stays the current one.
    if (g_pKwLoading == this) {
        g_pKwLoading = nullptr;
    }
    data().prevModuleName = data().targetModuleName;
    data().prevModuleArg = data().targetModuleArg;
    // Both loaders hold callbacks into this object, so they are detached before it is gone. The
    // pool is drained ahead of the texture sweep, so that textures held only by autoreleased
    // objects count as unused.
    DBCCFactoryAsync::getInstance()->removeOneAsyncCallBack(this);
    armature::ArmatureDataManager::getInstance()->cancelAsyncLoads(this);
    drainAutoreleasePool(kLeavingDrains);
    engine::Director::getInstance()->getTextureCache()->removeUnusedTextures();
}

bool KWLoadingScene::initWithType(int type) {
    interfaceType = type;
    return engine::Scene::init();
}

// The order matters here: what the last module kept is moved to the drop lists first, and only
// then are the keep lists filled again from the current module's folder. The other way round, the
// fresh entries would be dropped too.
void KWLoadingScene::setModuleData(int cur, int target, const std::string& name, int arg, bool keepFlag) {
    KWLoadingModuleData& d = data();
    d.curModuleType = cur;
    d.targetModuleType = target;
    d.targetModuleName = name;
    d.targetModuleArg = arg;
    flag = keepFlag;
    // The lists belong to the process, not to the scene, and would otherwise still hold the
    // previous target's files.
    d.loadSheets.clear();
    d.loadSkeletons.clear();
    ArmatureDataDeal* resources = deal();
    if (target == 1) {
        resources->setPelAnimVer(1);
    }

    if (isDropKeptResources(cur, target)) {
        d.dropSheets = std::move(d.keepSheets);
        d.dropSkeletons = std::move(d.keepSkeletons);
        d.dropLegacy = std::move(d.keepLegacy);
        // A moved-from vector has no guaranteed content, so the keep lists are cleared explicitly
        // before they are filled again below.
        d.keepSheets.clear();
        d.keepSkeletons.clear();
        d.keepLegacy.clear();
    }

    d.loadLegacy.clear();
    pelStaticData::shareData()->setNowModule(target);

    // Modules 12 and 7 use the resource list of type 9 when their folder has an engine.cfg: target
    // 12 with name "11" looks for "56/11/task/engine.cfg". Only the list changes; the session and
    // the shared record still carry the real target.
    int listType = target;
    if (target == 12 || target == 7) {
        const std::string folder = target == 12 ? "56/" : Utils::GetInstance()->getXueTangFolder();
        std::string engineFile;
        if (resources->getRealPathByRelPath(engineFile, folder + name + "/task/engine.cfg", PATH_KEEP_RELATIVE, true) !=
            PATH_NOT_FOUND) {
            listType = 9;
        }
    }
    // The last argument selects the kind of armature file: this call collects skeletal data for
    // the factory, the next one legacy files. Both add their sheets to the same list.
    resources->getModulePlistAndXml(listType, d.loadSheets, d.loadSkeletons, true);
    resources->getModulePlistAndXml(listType, d.loadSheets, d.loadLegacy, false);

    if (!d.curModuleFolder.empty()) {
        resources->getFolderPlistAndXml(d.curModuleFolder + "animation/", d.keepSheets, d.keepSkeletons, "");
    }
    if (target == 7 || target == 8 || target == 9 || target == 12) {
        removeOtherMascotVersion(d.loadSheets);
    }
    animFolder = animationFolderOf(target, name, arg);
    if (target == 1) {
        resources->getFolderPlistAndXml(resources->doGetPELarmaturePath() + "animianmian/", d.loadSheets,
                                        d.loadSkeletons, "animianmian");
    }

    inDone = false;
    outDone = false;
    loadDone = false;
    outStarted = false;
    scheduleUpdate();
}

// Old skeletal data goes first, then the frame caches are emptied, and only then is the layer
// built. The caches lose the transition's own frames as well, which is why reloadTransitionSheets
// runs before onStartShowLoading.
void KWLoadingScene::onEnter() {
    engine::Scene::onEnter();
    releaseKeptResources();

    engine::AnimationCache::destroyInstance();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::FileUtils::getInstance()->purgeCachedEntries();
    deal()->setIsLoading(true);
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    factory->releaseAllSpriteFrames();
    factory->RemoveExchangeTempDragonData(false);

    reloadTransitionSheets();

    showLoading = true;
    if (!data().isFirstLoading) {
        DataClond::shareMgr()->endEvent();
    } else {
        DataClond::shareMgr()->startRecode();
        // On a hand-over the transition waits behind a picture until the settings view replies
        // through resetPeltoMainView. With showLoading false, update cannot finish the first
        // loading in the meantime.
        if (isFirstLoginHandOver()) {
            engine::Sprite* picture = engine::Sprite::create(deal()->doGetPELarmaturePath() + kSettingPicture);
            picture->setScale(deal()->getBgNodeScale(picture));
            picture->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
            picture->setPosition(0.0f, 0.0f);
            addChild(picture, 0, kSettingBgName);
            showLoading = false;
            Utils::GetInstance()->showSettingViewAndSetName([this]() { resetPeltoMainView(0); });
        }
    }
    if (showLoading) {
        onStartShowLoading();
    }
    Utils* utils = Utils::GetInstance();
    if (!utils->getSimCardInfoHadUpload()) {
        utils->setSimCardInfoHadUpload();
    }
}

// For the main view everything kept is released; for other targets only what setModuleData moved
// to the drop lists. Sheets are not touched here: LoadAnimationDatasToCache releases them just
// before it requests the new ones.
void KWLoadingScene::releaseKeptResources() {
    KWLoadingModuleData& d = data();
    if (d.targetModuleType == 1) {
        removeSkeletons(d.keepSkeletons);
        removeLegacy(d.keepLegacy);
        d.dropSkeletons.clear();
    } else {
        removeSkeletons(d.dropSkeletons);
        removeLegacy(d.dropLegacy);
    }
    d.dropLegacy.clear();
}

void KWLoadingScene::reloadTransitionSheets() {
    KWLoadingModuleData& d = data();
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    ArmatureDataDeal* resources = deal();
    if (d.isCloudMode()) {
        const std::string sheet = resources->getIsHdScreen() ? kCloudSheetHd : kCloudSheetLow;
        factory->loadTextureByPlistAndImage(sheet, pictureOf(sheet));
    }
    // Opening module 14 from the main view shows the cloud, so only the other ways into it need
    // the mascot's "PEL6_" sheets back.
    if (d.targetModuleType == 14 && d.curModuleType != 1) {
        const std::vector<std::string> files = resources->getFolderFileListByPathListFile(
            resources->doGetPELarmaturePath() + "anipel/", "anipel", true, -1);
        for (const std::string& file : files) {
            if (contains(file, "PEL6_") && contains(file, ".plist")) {
                factory->loadTextureByPlistAndImage(file, pictureOf(file));
            }
        }
    }
}

// The second flag counts only while no positive uid is stored: with uid 0 it leads to the
// hand-over, with uid 57 it does not.
bool KWLoadingScene::isFirstLoginHandOver() const {
    pelStaticData* state = pelStaticData::shareData();
    return state->isFirstLogin() || (state->isUpdateFirstLogin() && state->getUserData().uid <= 0);
}

void KWLoadingScene::resetPeltoMainView(int) {
    if (!isFirstLoginHandOver()) {
        return;
    }
    showLoading = true;
    removeChildByName(kSettingBgName);
    onStartShowLoading();
}

// Outside the first loading, the loads wait for the fly-in: its end calls onPELinEnd, which sets
// inDone and goes on to checkCanLoadingData. The first loading has no fly-in, so a 0.2 s timer
// takes that place and inDone stays false.
void KWLoadingScene::onStartShowLoading() {
    if (layer) {
        // A second hand-over reply must not start a second transition.
        return;
    }
    layer = KWLoadingLayer::create();
    addChild(layer);
    if (!data().isFirstLoading) {
        layer->playPELinAni(engine::CallFunc::create([this]() { onPELinEnd(); }));
    } else {
        scheduleOnce([this](float) { checkCanLoadingData(); }, kFirstLoadingDelay, "checkCanLoadingData");
    }
}

void KWLoadingScene::onPELinEnd() {
    inDone = true;
    checkCanLoadingData();
}

void KWLoadingScene::onPELOutEnd() {
    outDone = true;
}

void KWLoadingScene::checkCanLoadingData() {
    // The panel doubles as the mark that loading has begun. A second pass would reset the counters
    // and request every file again.
    if (panel) {
        return;
    }
    createProgressPanel();
    LoadAnimationDatasToCache();
}

void KWLoadingScene::createProgressPanel() {
    panel = engine::Node::create();
    panel->setPosition(0.0f, 0.0f);
    addChild(panel);

    const engine::Size win = engine::Director::getInstance()->getWinSize();
    engine::Sprite* frame = engine::Sprite::create(kPanelPicture);
    frame->setScale(kPanelScale);
    const float height = frame->getContentSize().height;
    // Puts the frame's top edge 400 * 2/3, about 267 units, below the window's centre whatever its
    // height, given a middle anchor. With a height of 90 its centre lies (45 + 400) * 2/3, about
    // 297 units, below.
    frame->setPosition(win.width / 2.0f, win.height / 2.0f - (height / 2.0f + kPanelDrop) * kPanelScale);
    panel->addChild(frame);

    const engine::Size size = frame->getContentSize();
    // The bar and label are children of the frame, so their position is in its unscaled size and
    // they shrink with it: the 36 point label appears at 24.
    const engine::Vec2 centre(size.width / 2.0f, size.height / 2.0f);
    progressBar = engine::ProgressTimer::create(engine::Sprite::create(kPanelContent));
    progressBar->setType(engine::ProgressTimer::Type::Bar);
    // A midpoint at the left and a change rate of 1 in x and 0 in y make the bar grow from left to
    // right at full height.
    progressBar->setMidpoint(engine::Vec2(0.0f, 0.0f));
    progressBar->setBarChangeRate(engine::Vec2(1.0f, 0.0f));
    progressBar->setPercentage(0.0f);
    progressBar->setPosition(centre);
    frame->addChild(progressBar.get());

    progressLabel = engine::Label::createWithSystemFont("0%", "", kProgressFontSize);
    progressLabel->setPosition(centre);
    frame->addChild(progressLabel);

    // Outside the first loading the panel exists but stays hidden; it still serves as the guard in
    // checkCanLoadingData.
    panel->setVisible(data().isFirstLoading);
}

// The atlas is patched before anything can read it, and old sheets are released before new ones
// are requested. Sheets and legacy files are counted up front, skeletal files as they are
// requested: 3 sheets, 2 legacy files and 4 skeletal files, one of them already loaded, make a
// total of 8.
void KWLoadingScene::LoadAnimationDatasToCache() {
    KWLoadingModuleData& d = data();
    patchModuleAtlas();
    drainAutoreleasePool(kLoadingDrains);
    releaseSheets(d.targetModuleType == 1 ? d.keepSheets : d.dropSheets);
    d.dropSheets.clear();

    totalCount = static_cast<int>(d.loadSheets.size() + d.loadLegacy.size());
    loadedCount = 0;
    legacyHandedOver = false;

    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    const engine::PixelFormat format = engine::Texture2D::getDefaultPixelFormat();
    auto loadLists = [&](const std::vector<std::string>& skeletons, const std::vector<std::string>& sheets) {
        for (const std::string& file : skeletons) {
            // Data already loaded is neither requested nor counted, since a counted item without a
            // notice would keep the loading from ending.
            if (!deal()->getIsDbDataLoadInAllHDTypes(file)) {
                ++totalCount;
                factory->loadDragonBonesDataAsync(file, 1.0f, nullptr, this);
            }
        }
        for (const std::string& sheet : sheets) {
            factory->loadTextureByPlistAsync(sheet, pictureOf(sheet), format, nullptr, this);
        }
    };
    loadLists(d.loadSkeletons, d.loadSheets);
    if (d.targetModuleType == 1) {
        // loadLists counts only skeletal files, so the main view's extra sheets have to be added
        // to the total here.
        totalCount += static_cast<int>(d.mainSheets.size());
        loadLists(d.mainSkeletons, d.mainSheets);
    }
    // With nothing to load no notice will come, so the loading is ended by hand; 1 of 1 makes the
    // progress read 100%.
    if (totalCount == 0) {
        totalCount = 1;
        loadedCount = 1;
        loadDone = true;
        showProgress();
    } else if (factory->getAsyncTaskCount() == 0) {
        // The factory has nothing to do, so no all-done notice will come to start the legacy files.
        loadLegacyFiles();
    }
}

void KWLoadingScene::loadLegacyFiles() {
    if (legacyHandedOver) {
        return; // a later all-done notice (another caller's loads) must not load them twice
    }
    // Set before the requests go out, so that a notice arriving during the loop cannot start them
    // again. The requests carry `this`, by which the destructor cancels them.
    legacyHandedOver = true;
    armature::ArmatureDataManager* manager = armature::ArmatureDataManager::getInstance();
    for (const std::string& file : data().loadLegacy) {
        manager->addArmatureFileInfoAsync(
            file, [this](const std::string& name, bool loaded) { asyncLoadOldDbDataCallBack(name, loaded); }, this);
    }
}

// Legacy files are requested after the factory's all-done notice, so the last of them has to end
// the loading itself.
void KWLoadingScene::asyncLoadOldDbDataCallBack(const std::string&, bool) {
    // A file that failed (the manager logged it) counts as done too, or the loading would never end.
    ++loadedCount;
    showProgress();
    if (loadedCount >= totalCount) {
        loadDone = true;
    }
}

// Older packages of module 12 lack one frame of the mascot's face in their atlas; the app ships it separately.
void KWLoadingScene::patchModuleAtlas() {
    const KWLoadingModuleData& d = data();
    // The type compared is the one passed to `create`, not the one applied there.
    if (d.targetModuleType != 12 || interfaceType != INTERFACE_TYPE_320 || d.targetModuleName != "11") {
        return;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string atlas = animFolder + "animal.xml";
    std::string text = files->getStringFromFile(atlas);
    // The patched atlas is written back to its file, so later runs find the frame here and leave
    // it alone instead of adding it twice.
    if (text.empty() || contains(text, "name=\"PEL5CH_lian\"")) {
        return;
    }
    const size_t end = text.find("</TextureAtlas>");
    const std::string patch = files->getStringFromFile(kModule12Patch);
    if (end == std::string::npos || patch.empty()) {
        engine::logWarning("[loading] %s cannot be patched with %s", atlas.c_str(), kModule12Patch);
        return;
    }
    // Inserted right before the closing tag, so the new frame becomes the atlas's last element and
    // the XML stays well formed.
    text.insert(end, "\n  " + patch);
    const std::string full = files->fullPathForFilename(atlas);
    if (!files->writeStringToFile(text, full.empty() ? atlas : full)) {
        engine::logWarning("[loading] patched %s could not be written", atlas.c_str());
    }
}

void KWLoadingScene::asyncLoadDbDataCallBack(dbAsyncType type, const std::string&) {
    if (type == DB_ASYNC_SKELETON || type == DB_ASYNC_SPRITE_FRAMES) {
        ++loadedCount;
        showProgress();
    } else if (type == DB_ASYNC_ALL_DONE) {
        // With 3 sheets and 2 legacy files the count is 3 of 5 at this point, so loadDone waits
        // for the legacy notices. Without legacy files the loading ends here.
        if (loadedCount >= totalCount) {
            loadDone = true;
        }
        loadLegacyFiles();
    }
}

// The label cuts the fraction off while the bar keeps it: 3 of 8 gives 37.5 on the bar and "37%"
// in the text. A total of 0 counts as 100 to avoid dividing by it. The null checks cover notices
// that come before the panel is made, as the callback is registered from construction on.
void KWLoadingScene::showProgress() {
    const double percent = totalCount > 0 ? std::min(loadedCount * 100.0 / totalCount, 100.0) : 100.0;
    if (progressBar) {
        progressBar->setPercentage(static_cast<float>(percent));
    }
    if (progressLabel) {
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
        progressLabel->setString(text);
    }
}

void KWLoadingScene::update(float) {
    if (finished) {
        return;
    }
    if (!data().isFirstLoading) {
        // The fly-out needs both the files and the end of the fly-in, in whichever order they
        // come; outStarted keeps later frames from starting it again. The transition is over only
        // when onPELOutEnd has set outDone.
        if (loadDone && inDone && !outStarted && layer) {
            outStarted = true;
            layer->playPELoutAni(engine::CallFunc::create([this]() { onPELOutEnd(); }));
        }
        if (loadDone && outDone) {
            finished = true;
            unscheduleUpdate();
            GotoTagetSource();
        }
    } else if (layer && layer->isFirstLoadingEnd() && showLoading && loadDone) {
        finished = true;
        unscheduleUpdate();
        GotoTagetSource();
    }
}

// Has no guard of its own; the `finished` flag in update is what keeps the frame loop from calling
// it twice.
void KWLoadingScene::GotoTagetSource() {
    Utils* utils = Utils::GetInstance();
    utils->clearLastSummary();
    pelStaticData::shareData()->setPreMouduleType(data().curModuleType);
    if (data().targetModuleType == 1) {
        utils->setAllReady();
    }
}

void KWLoadingScene::onExit() {
    // Also covers a scene that is left before its loading has finished. The loading mark set in
    // onEnter is taken back here.
    unscheduleUpdate();
    deal()->setIsLoading(false);
    engine::Scene::onExit();
}
