#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Node;
class RefArray;
} // namespace engine

class KWArmatureNode;
class TouchArmature;

/// Which design resolution the view uses and how configured coordinates convert into it.
using USE_INTERFACE_TYPE = int;
enum : int {
    INTERFACE_TYPE_CURRENT = -1,
    INTERFACE_TYPE_320 = 0,
    INTERFACE_TYPE_568 = 1,
    INTERFACE_TYPE_1024 = 2,
    INTERFACE_TYPE_1080 = 3,
    INTERFACE_TYPE_1280 = 4,
};

/// Lookup mode passed to, and result returned by, the path resolution.
using PathGetRet = int;
enum : int {
    PATH_SEARCH_ONLY = -3,
    PATH_SANDBOX_ONLY = -2,
    PATH_KEEP_RELATIVE = -1,
    PATH_NOT_FOUND = 0,
    PATH_IN_SANDBOX = 1,
    PATH_IN_SEARCH_PATHS = 2,
};

/// Where a mascot animation lives now: a movement index of an armature.
struct _ArmatureAndIdx {
    int index = 0;
    /// The armature to show under the current animation version.
    std::string armatureName;
    /// The armature the catalogue was written for.
    std::string baseArmatureName;
};

/// One body part of the pet: slot name → dress pictures by dress index.
using _PetBodyData = std::map<std::string, std::vector<std::string>>;

/// The animation subsystem's resource manager: display profiles (interface type, HD type and the transforms
/// layout code applies to configured values) and resolution of relative resource paths against the host's
/// sandbox folder and the engine's search paths.
/// Engine thread only. The singleton lives until `destroyShareDataDeal`.
class ArmatureDataDeal {
public:
    static ArmatureDataDeal* sharedDataDeal();
    static void destroyShareDataDeal();

    // --- display profile --------------------------------------------------------------------------------------
    /// Applies a profile: sets the view's design resolution (exact fit) and the layout offsets. -1 is ignored.
    static void setInterfaceType(USE_INTERFACE_TYPE type);
    static int getInterfaceType();
    /// True once a type above 0 is applied.
    static bool getIsNewInterface();

    /// Adds (HD) or strips (low resolution) the HD folders in the search paths and sets the content scale.
    void changeCurHDType(bool hd);
    static bool getDefaultHDType();
    bool getIsHdScreen() const { return isHdScreen; }

    bool isvIphone5();
    bool isvIphone4() const { return false; }
    int getIphone5Span() const { return iphone5Span; }

    // --- transforms of configured values (type -1: the global type) -------------------------------------------
    float transConfigPosX(float value, USE_INTERFACE_TYPE type = INTERFACE_TYPE_CURRENT) const;
    float transConfigPosY(float value, USE_INTERFACE_TYPE type = INTERFACE_TYPE_CURRENT) const;
    /// Converts a Y measured from the top into the engine's bottom-up Y.
    float transConfigGl_Y(float value, USE_INTERFACE_TYPE type = INTERFACE_TYPE_CURRENT) const;
    float transConfigNotMidPosX(float value, USE_INTERFACE_TYPE type = INTERFACE_TYPE_CURRENT) const;
    float transConfigScale(float value, USE_INTERFACE_TYPE type = INTERFACE_TYPE_CURRENT) const;
    float transConverScale(float value, USE_INTERFACE_TYPE type = INTERFACE_TYPE_CURRENT) const;

    float getUiScale(float value) const;
    /// The factor that makes `node` cover the window; 1 for no node.
    float getBgNodeScale(const engine::Node* node) const;
    float getImageNormalScale() const { return imageNormalScale; }
    float getNodeSpanX() const { return nodeSpanX; }
    static float getMaxNodeSpanX();
    float getUIItemScale() const;
    float getUIItemPosScale() const;
    float getNewUIItemScale() const;
    float getNewUIItemPosScale() const;

    // --- paths ------------------------------------------------------------------------------------------------
    /// Resolves `rel` by `mode` (see PathGetRet); `out` receives a path the engine's file layer opens: relative to
    /// the package root for a packaged file, the full path for one in the sandbox.
    PathGetRet getRealPathByRelPath(std::string& out, const std::string& rel, PathGetRet mode, bool sandboxFirst);
    /// The same lookup with the sandbox first, answering only the path. The reference stays valid until the next
    /// call of this, `getStoryAudioPath` or `getStoryBgMusicPath`.
    const std::string& getRealOnlyPathByRelPath(const std::string& rel, PathGetRet mode);
    /// Found through the search paths or as given.
    bool isFileExistExt(const std::string& path) const;
    const std::string& getStoryAudioPath(const std::string& name, const std::string& dir);
    const std::string& getStoryBgMusicPath(const std::string& name, const std::string& dir);
    void doGetEngineVersionPath(std::string& folder, bool newEngine) const;
    const std::string& doGetPELarmaturePath() const { return armaturePath; }
    const std::string& doGetPELimgPath() const { return imgPath; }
    /// Asks the host to rename a file.
    void doChangeFileName(const std::string& from, const std::string& to) const;
    void DealWithGlobalKeyboardEvent(int keyCode) {}
    /// Raised by a loading scene from its entry to its exit.
    void setIsLoading(bool loading) { isLoading = loading; }
    bool getIsLoading() const { return isLoading; }

    int getPelAnimVer() const { return USE_PEL_ANIM_VER; }
    void setPelAnimVer(int version) { USE_PEL_ANIM_VER = version; }

    const std::string& getSandboxPath() const { return sandboxPath; }
    static const std::string& getSandboxHdPath() { return sandboxHdPath; }

    // --- resource lists and synchronous loading --------------------------------------------------------------
    // File names that path-list files and host listings give stay inside their folder: an absolute name or one
    // with a ".." part is left out with a log line.

    /// The files of `folder` as the host lists them ("getFileList"): as given for an absolute folder; for a
    /// relative one, through every search path in order (low-resolution folders skipped on an HD screen), a file
    /// found under a higher-priority path hiding the same name under a later one. Empty without the host.
    std::vector<std::string> getPelArmatureFileList(const std::string& folder);
    /// The same as an autoreleased array of strings.
    engine::RefArray* getPelArmatureFileListLua(const std::string& folder);
    /// Sub-folders (autoreleased array of strings): from the host ("getPathDirs") for a path starting with "/",
    /// else the package's, in name order.
    engine::RefArray* getPathDirLists(const std::string& folder);
    /// The files the path-list file "common/pathList/<listName>.txt" names for the engine (`newEngine`: "new",
    /// else "old") and resolution (`hdOverride` 1 "hd", 0 "low", -1 the screen's), or the folder's listing when
    /// there is no list name, no readable list or (for lists other than type 0) the folder is in the sandbox.
    std::vector<std::string> getFolderFileListByPathListFile(const std::string& folder, const std::string& listName,
                                                             bool newEngine, int hdOverride);
    /// Appends the folder's ".xml" and ".plist" files (through its path list) to the lists.
    void getFolderPlistAndXml(const std::string& folder, std::vector<std::string>& plists,
                              std::vector<std::string>& xmls, const std::string& listName);
    /// The mascot's files and then the module's (see the module folder table) for the engine.
    void getModulePlistAndXml(int moduleType, std::vector<std::string>& plists, std::vector<std::string>& xmls,
                              bool newEngine);
    /// Loads ".xml" files (skeleton data for the new engine; legacy armature data into the legacy module's data
    /// manager otherwise) and ".plist" sheets with their ".png" pictures (through the skeletal factory, for either
    /// engine), synchronously.
    void doLoadArmature(const std::vector<std::string>& files, bool newEngine);
    /// The same with the engine the interface type uses; on the legacy engine sheets go to the legacy module's
    /// sprite-frame loading.
    void doReLoadArmature(const std::vector<std::string>& files);
    void loadArmatureData(const std::string& folder);
    void loadArmatureDataByPathList(const std::string& folder, const std::string& listName);
    /// The mascot's files ("anipel/" of the animation folder).
    void doLoadPelArmature(bool reload);
    /// Drops the legacy module's data manager, the shared sprite-frame and animation caches and the unused
    /// textures.
    void removeAllCaches();
    void addPlistToOtherCurShow(const std::string& sheet, const std::string& image);
    /// Skeleton data of that name (as given or as a full path) is loaded in the skeletal factory.
    bool getIsDbDataLoadInAllHDTypes(const std::string& name) const;

    // --- mascot animation catalogue (tables built once at construction) ---------------------------------------
    /// `name` when it is a current mascot animation name or contains "PELSPE_"; else "PELN_say01".
    std::string doGetAnimationRealID(const std::string& name) const;
    /// The current name of an old animation id, or `id` itself when it has none.
    std::string doGetV32AnimationIDChange(const std::string& id) const;
    /// `doGetAnimationRealID` of `doGetV32AnimationIDChange`.
    std::string doGetV32AnimationRealID(const std::string& id) const;
    /// Where the animation `name` lives (the catalogue, else the "go" table), with the armature to show under the
    /// current animation version; none for an unknown name.
    std::optional<_ArmatureAndIdx> doGetArmatureStruct(const std::string& name) const;
    /// The armature to show for animation `name`, or `name` when the catalogue does not know it.
    std::string doGetV50AnimationRealID(const std::string& name) const;
    /// Under animation version 1 the version-6 armature that replaces `armature` ("PEL5..." becomes "PEL6...");
    /// otherwise `armature` unchanged.
    std::string doGetV60AnimationRealID(const std::string& armature) const;
    static _ArmatureAndIdx doMakeArmatureStruct(const std::string& armature, int index);
    /// Adds `name` to the "go" table as movement 5 of "PEL5ZH".
    void doAddHelloWorldGoAni(const std::string& name);
    void doClearHelloWorldGoAni();

    // --- pet dress-up (pictures and colours from the stored pet preferences) ----------------------------------
    /// The movement the pet armature `pet` ("PET_01" ...) plays in the 4.4.4 screens; "12" for unknown pets.
    static std::string get4_4_4PetMov(const std::string& pet);
    /// Shows the stored pictures of the pet's dress slots and colours its body with the stored colour. A null
    /// node does nothing.
    void doInitPetArmatureNew(KWArmatureNode* armature);
    /// `doInitPetArmatureNew` on the character's skeletal armature; a character of the legacy engine is left as
    /// it is, with a log line (the pet's data is skeletal only).
    void doInitPetArmature(TouchArmature* character);
    /// Draws a new dress for every body part of the pet body table (and a new body colour from the pet colour
    /// list), stores it in the pet preferences and shows it. A null node does nothing.
    void doRandPetDressNew(KWArmatureNode* armature);
    /// `doRandPetDressNew` on the character's skeletal armature; legacy characters as for `doInitPetArmature`.
    void doRandPetDress(TouchArmature* character);
    /// The lines of "petconfigs/petRGB.txt": "r,g,b" each.
    const std::vector<std::string>& getPetColours() const { return petColours; }
    /// Body part → its slots' dress pictures, from "petconfigs/petBody.json" (empty without a readable file).
    const std::map<std::string, _PetBodyData>& getPetBodyTable() const { return petBodyTable; }

private:
    ArmatureDataDeal();
    /// Fills the catalogue's tables and reads the pet colour list and the pet body table.
    void buildAnimationCatalogue();

    /// The found file (or the last candidate) named so that the engine's file layer opens it.
    std::string searchPathLookup(const std::string& rel, bool* found) const;
    std::string sandboxCandidate(const std::string& rel) const;
    std::string storyAudioFallback(const std::string& name);

    std::string basicPath;
    std::string sandboxPath;
    std::string armaturePath = "armAnimations/";
    std::string imgPath = "allimgs/";
    bool isHdScreen = false;
    // Not set by the constructor nor by type 4 in the original rules; 0 keeps configured positions unshifted.
    float imageNormalScale = 1.0f;
    float nodeSpanX = 0.0f;
    int iphone5Span = 0;
    /// The mascot animation version (which animation set the catalogue picks).
    int USE_PEL_ANIM_VER = 1;
    bool isLoading = false;
    std::string scratchPath;

    std::map<std::string, std::string> animNamesV0;        ///< current animation names
    std::map<std::string, std::string> animIdsV32;         ///< old id → current name
    std::map<std::string, _ArmatureAndIdx> animStructsV50; ///< name → armature and movement
    std::map<std::string, std::string> armaturesV60;       ///< renamed armatures
    std::map<std::string, _ArmatureAndIdx> goAnimStructs;  ///< filled at run time
    std::vector<std::string> petColours;
    std::map<std::string, _PetBodyData> petBodyTable;

    static std::string sandboxHdPath;
};

/// Offers the resource lists to content scripts as the global table `ArmatureDataDeal`:
/// `getPelArmatureFileListLua(folder)` answers `getPelArmatureFileList` (folder) as a sequence of path strings
/// (empty without the host's listing). Adds a module to every script engine from now on; a second call does
/// nothing. Engine thread.
void registerArmatureDataDealScriptBindings();
