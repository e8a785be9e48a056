#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "resources/DBCCFactoryAsync.h"

#include <string>

namespace engine {
class Label;
class Node;
class ProgressTimer;
} // namespace engine

class KWLoadingLayer;

/// The scene every module opens behind. It releases what the module being left kept loaded, loads the skeletal
/// data and sprite sheets of the module being opened through the asynchronous factory (then its legacy armature
/// files through the legacy data manager) while the mascot flies in
/// and out (or the cloud passes, or on the process's first loading the welcome plays), and when both are done
/// tells the session state, and for the main view the host ("setAllReady"), that the target is ready. It never
/// replaces itself: the host opens the target afterwards.
///
/// The module data and resource lists it works on are process-wide (KWLoadingModuleData). One scene is current
/// at a time (`curInstance`). Loading results and animation ends arrive on the engine thread (the factory's frame
/// loop, the scheduler); everything here is engine-thread only.
class KWLoadingScene : public engine::Scene {
public:
    /// Name of the settings hand-over picture.
    static constexpr const char* kSettingBgName = "_startSettingBg_";
    static constexpr const char* kPanelPicture = "vora/img/load/loading_panel.png";
    static constexpr const char* kPanelContent = "vora/img/load/loading_panel_content.png";
    static constexpr const char* kSettingPicture = "anienter/img/load.jpg";

    /// Applies interface type 4, records whether this is the process's first loading, and builds the scene.
    /// Autoreleased.
    static KWLoadingScene* create(bool firstLoading, int interfaceType);
    /// The loading scene alive now, or null.
    static KWLoadingScene* curInstance();
    ~KWLoadingScene() override;

    /// Leaving module `cur` for `target` (named `name`, with `arg`): decides what is released, builds the lists to
    /// load and starts the frame update. `flag` is kept; nothing depends on it.
    void setModuleData(int cur, int target, const std::string& name, int arg, bool flag);
    /// After the host's settings view on a first login: the loading starts. The argument is not used.
    void resetPeltoMainView(int unused);
    /// The end of loading: the session's previous module becomes the module left; for the main view the host is
    /// told that everything is ready.
    void GotoTagetSource();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // --- state, for the host's entry points and tests -------------------------------------------------------
    KWLoadingLayer* getLayer() const { return layer; }
    /// Null until the panel is made.
    engine::ProgressTimer* getProgressBar() const { return progressBar.get(); }
    engine::Label* getProgressLabel() const { return progressLabel; }
    engine::Node* getProgressPanel() const { return panel; }
    int getTotalCount() const { return totalCount; }
    int getLoadedCount() const { return loadedCount; }
    bool isLoadDone() const { return loadDone; }
    bool isInDone() const { return inDone; }
    bool isOutDone() const { return outDone; }
    bool isShowLoading() const { return showLoading; }
    const std::string& getAnimFolder() const { return animFolder; }
    int getInterfaceType() const { return interfaceType; }
    bool getFlag() const { return flag; }

    /// The factory's notices: an item loaded (skeletal data or a sheet's frames) moves the progress; the all-done
    /// notice ends the loading once every item counted has arrived.
    void asyncLoadDbDataCallBack(dbAsyncType type, const std::string& name);
    /// The legacy data manager's notice for one file of `loadLegacy`: it counts as loaded (also when it failed,
    /// which the manager logs) and ends the loading once every item counted has arrived.
    void asyncLoadOldDbDataCallBack(const std::string& file, bool loaded);

private:
    KWLoadingScene();
    bool initWithType(int type);

    void releaseKeptResources();
    void reloadTransitionSheets();
    void onStartShowLoading();
    void onPELinEnd();
    void onPELOutEnd();
    void checkCanLoadingData();
    void createProgressPanel();
    void LoadAnimationDatasToCache();
    void patchModuleAtlas();
    void showProgress();
    /// Hands the legacy files to the legacy data manager, once per loading.
    void loadLegacyFiles();
    bool isFirstLoginHandOver() const;

    engine::RefPtr<engine::ProgressTimer> progressBar;
    engine::Label* progressLabel = nullptr; ///< a child of the panel
    engine::Node* panel = nullptr;          ///< a child
    std::string animFolder;
    int totalCount = 0;
    int loadedCount = 0;
    KWLoadingLayer* layer = nullptr; ///< a child
    bool inDone = false;
    bool outDone = false;
    bool loadDone = false;
    bool outStarted = false;
    bool showLoading = false;
    bool finished = false;
    bool legacyHandedOver = false;
    bool flag = false;
    int interfaceType = 0;
};
