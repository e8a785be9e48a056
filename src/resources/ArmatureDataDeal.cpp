/*
 * Keeps the display profile and finds and loads the animation files that go with it. A profile
 * type sets the design resolution and, in the shared instance, the offsets that the transform
 * methods add to configured coordinates, so a profile has to be applied before layout values are
 * converted. The path methods join a relative name to the sandbox folder or to the engine's search
 * paths, which the HD switch rewrites. Folder listings or JSON path lists yield file names, which
 * are sorted by extension and handed to the skeletal factory or the legacy armature manager.
 */
#include "resources/ArmatureDataDeal.h"

#include "armature/ArmatureDataManager.h"

#include "app/JavaUtil.h"
#include "engine/base/Log.h"
#include "engine/base/RefArray.h"
#include "engine/base/RefString.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Node.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "resources/DBCCFactoryAsync.h"
#include "resources/VisibleRect.h"
#include "scenes/Speak.h"
#include "session/Utils.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

ArmatureDataDeal* sharedInstance = nullptr;
// Starts at -1, so until a profile is applied `resolveType` answers -1 as well and the transforms
// return configured values unchanged. It lives outside the singleton and keeps its value when the
// instance is destroyed.
USE_INTERFACE_TYPE globalInterfaceType = INTERFACE_TYPE_CURRENT;

const char* const kHdFolder = "assets/HDRes/";
const char* const kLowResFolder = "assets/LOWRes/";

// Configured values of the 1024- and 1080-wide layouts shrink onto the 568-high profile.
constexpr float kScale1024 = 0.5546875f;
// Equals 568 / 1080, as the constant above equals 568 / 1024: a configured length of 1024 or 1080
// comes out as 568.
constexpr float kScale1080 = 0.5259259f;
// Twice the scales above (1136 / 1024 and 1136 / 1080), for results in units half as large.
constexpr float kConver1024 = 1.109375f;
constexpr float kConver1080 = 1.0518517f;
constexpr float kWideAspect = 1.7777778f;

USE_INTERFACE_TYPE resolveType(USE_INTERFACE_TYPE type) {
    return type == INTERFACE_TYPE_CURRENT ? globalInterfaceType : type;
}

// Only the 1024- and 1080-wide layouts scale; the others keep configured values.
float scaleForType(USE_INTERFACE_TYPE type, float value, float for1024, float for1080) {
    if (type == INTERFACE_TYPE_1024) {
        return value * for1024;
    }
    if (type == INTERFACE_TYPE_1080) {
        return value * for1080;
    }
    return value;
}

engine::Size frameSize() {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    return view ? view->getFrameSize() : engine::Size();
}

void applyDesignResolution(float width, float height) {
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view) {
        view->setDesignResolutionSize(width, height, engine::ResolutionPolicy::EXACT_FIT);
    }
}

// The 568-high profiles keep the frame's aspect ratio within the widths their layouts were drawn for.
float width568(const engine::Size& frame) {
    // Guards the division: without a view or with an empty frame the narrowest width is used.
    // Otherwise a 1920x1080 frame gives 1.7778 * 568 = 1009.8, inside the limits, while a portrait
    // frame is held at 320.
    if (frame.height <= 0.0f) {
        return 320.0f;
    }
    return std::clamp(frame.width / frame.height * 568.0f, 320.0f, 1388.4f);
}

// The host names packaged folders from the asset root.
void stripAssetsPrefix(std::string& path, size_t maxPosition) {
    size_t at = path.find("assets/");
    // `maxPosition` limits the cut to names that begin with the folder: with 1, both "assets/x"
    // and "/assets/x" become "x", while a deeper "/data/assets/x" stays whole.
    if (at != std::string::npos && at <= maxPosition) {
        path.erase(0, at + 7);
    }
}

const std::string& packageRoot() {
    return engine::FileUtils::getInstance()->getDefaultResourceRootPath();
}

// Packaged folders are named as on the device, where the package root is the "assets/" folder itself. A package
// root of that name is that folder; any other root holds "assets/" as a sub-folder, just as the names say.
std::string packageName(const std::string& deviceName) {
    static const std::string piece = "assets/";
    const std::string& root = packageRoot();
    // The character before the last piece must be a slash, so a root ending in "/assets/" counts
    // and one ending in "/myassets/" does not. With such a root "assets/LOWRes/" becomes
    // "LOWRes/"; with any other root it is returned as given.
    const bool rootIsAssets = root.size() > piece.size() && root[root.size() - piece.size() - 1] == '/' &&
                              root.compare(root.size() - piece.size(), piece.size(), piece) == 0;
    if (rootIsAssets && deviceName.compare(0, piece.size(), piece) == 0) {
        return deviceName.substr(piece.size());
    }
    return deviceName;
}

// A packaged file is named relative to the package root, which the engine's file layer always searches, so the
// name opens whatever the layout; files outside the package keep their full path.
void makePackageRelative(std::string& path) {
    const std::string& root = packageRoot();
    // The path must be longer than the root, so the root itself is never cut down to an empty
    // name.
    if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0) {
        path.erase(0, root.size());
    }
}

} // namespace

// Static, and filled in by the constructor: it is empty until the first `sharedDataDeal` call and
// keeps its value after the instance is destroyed.
std::string ArmatureDataDeal::sandboxHdPath;

ArmatureDataDeal* ArmatureDataDeal::sharedDataDeal() {
    if (!sharedInstance) {
        sharedInstance = new ArmatureDataDeal();
    }
    return sharedInstance;
}

// References handed out by the path getters end with the instance. The next `sharedDataDeal`
// builds a new one whose offsets and HD flag start from the member defaults, while the global
// interface type stays as it was.
void ArmatureDataDeal::destroyShareDataDeal() {
    delete sharedInstance;
    sharedInstance = nullptr;
}

ArmatureDataDeal::ArmatureDataDeal() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    // The search paths belong to the engine and outlive this object, so a rebuilt instance may
    // find the folder already listed and must not add it again.
    bool hasLowRes = std::any_of(paths.begin(), paths.end(),
                                 [](const std::string& p) { return p.find(kLowResFolder) != std::string::npos; });
    if (!hasLowRes) {
        files->addSearchPath(packageName(kLowResFolder), true);
    }
    // Runs before `sandboxPath` is assigned below, so a path lookup made from it would see no
    // sandbox folder.
    buildAnimationCatalogue();
    sandboxPath = JavaUtil::getInstance()->getSdcardPath();
    sandboxHdPath = sandboxPath + "/HDRes/";
}

// --- display profile ------------------------------------------------------------------------------------------

void ArmatureDataDeal::setInterfaceType(USE_INTERFACE_TYPE type) {
    if (type == INTERFACE_TYPE_CURRENT) {
        return;
    }
    engine::Size frame = frameSize();
    // Fits the frame's shape to a 1280x720 base by growing one side only. A 1920x1080 frame gives
    // h = 720 and stays 1280x720; 2400x1080 gives h = 576, so the width grows to 720 * 2400 / 1080
    // = 1600; 1024x768 gives 1280x960. Unlike the branches below, a repeated call computes the
    // size again, and the instance's offsets are left as they are.
    if (type == INTERFACE_TYPE_1280) {
        globalInterfaceType = type;
        float fw = frame.width > 0.0f ? frame.width : 1280.0f;
        float fh = frame.height > 0.0f ? frame.height : 720.0f;
        float h = 1280.0f * fh / fw;
        if (h < 720.0f) {
            applyDesignResolution(std::clamp(720.0f * fw / fh, 1280.0f, 1600.0f), 720.0f);
        } else {
            applyDesignResolution(1280.0f, std::min(h, 960.0f));
        }
    } else if (type > 0) {
        if (type == globalInterfaceType) {
            return;
        }
        // Assigned before `isvIphone5` is called, because that method reads the global type to
        // choose the span it stores.
        globalInterfaceType = type;
        float w = width568(frame);
        applyDesignResolution(w, 568.0f);
        ArmatureDataDeal* deal = sharedDataDeal();
        deal->isvIphone5();
        deal->imageNormalScale = 0.5f;
        // Half of the width beyond 320, which centres a 320-wide layout: a 1920x1080 frame gives
        // (1009.8 - 320) / 2 = 344.9. The lower limit in `width568` means the difference is not
        // negative.
        deal->nodeSpanX = std::fabs(w - 320.0f) * 0.5f;
    } else {
        // Types below -1 end up here too and are treated as type 0. The global type starts at -1,
        // so the first request for type 0 is still applied.
        if (globalInterfaceType == INTERFACE_TYPE_320) {
            return;
        }
        globalInterfaceType = INTERFACE_TYPE_320;
        applyDesignResolution(320.0f, 480.0f);
        ArmatureDataDeal* deal = sharedDataDeal();
        deal->isvIphone5();
        deal->imageNormalScale = 0.5f;
        deal->nodeSpanX = 0.0f;
    }
    // Has to follow the design resolution change. The early returns above skip it because they
    // leave the resolution alone.
    VisibleRect::ReInit();
}

int ArmatureDataDeal::getInterfaceType() {
    return globalInterfaceType;
}

bool ArmatureDataDeal::getIsNewInterface() {
    return globalInterfaceType > 0;
}

bool ArmatureDataDeal::getDefaultHDType() {
    return Utils::GetInstance()->getIsHd();
}

// Stores the span as well as answering, so it must be called again whenever the interface type
// changes. The 44 is half of 568 - 480, the margin that centres a 480-high layout on the 568-high
// profile.
bool ArmatureDataDeal::isvIphone5() {
    bool isNew = getIsNewInterface();
    iphone5Span = isNew ? 44 : 0;
    return isNew;
}

void ArmatureDataDeal::changeCurHDType(bool hd) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::Director* director = engine::Director::getInstance();
    if (hd) {
        // Tests the old flag, which is updated only further down, so asking for HD twice does not
        // add the folders twice. The content scale is set in either case.
        if (!isHdScreen) {
            files->addSearchPath(packageName(basicPath + kHdFolder), true);
            files->addSearchPath(sandboxHdPath, true);
        }
        director->setContentScaleFactor(1.0f);
    } else {
        std::vector<std::string> paths = files->getSearchPaths();
        // Walks backwards so that an erase moves only entries that were already examined.
        for (size_t i = paths.size(); i-- > 0;) {
            bool hdFolder = paths[i].find(kHdFolder) != std::string::npos;
            // The emptiness test matters because searching for an empty string succeeds at
            // position 0 and would strip every search path.
            bool sandboxHd = !sandboxHdPath.empty() && paths[i].find(sandboxHdPath) != std::string::npos;
            if (hdFolder || sandboxHd) {
                paths.erase(paths.begin() + static_cast<long>(i));
            }
        }
        files->setSearchPaths(paths);
        director->setContentScaleFactor(0.5f);
    }
    isHdScreen = hd;
    std::string sandboxArmatures = sandboxPath + "armAnimations/";
    // Chosen again on each call: a downloaded animation folder in the sandbox replaces the
    // packaged one as a whole, and the listings for mascot and module files then start from it.
    armaturePath = files->isDirectoryExist(sandboxArmatures) ? sandboxArmatures : "armAnimations/";
    imgPath = "allimgs/";
}

// --- transforms -----------------------------------------------------------------------------------------------

float ArmatureDataDeal::transConfigPosX(float value, USE_INTERFACE_TYPE type) const {
    switch (resolveType(type)) {
    case INTERFACE_TYPE_568:
        return value + nodeSpanX;
    case INTERFACE_TYPE_1024:
    case INTERFACE_TYPE_1080: {
        // The product stays in single precision; the offset is subtracted in double, as stored layouts expect.
        float product = value * (resolveType(type) == INTERFACE_TYPE_1024 ? kScale1024 : kScale1080);
        // 534.2 is the largest possible `nodeSpanX`, (1388.4 - 320) / 2, so at the widest view
        // nothing is subtracted and narrower views lose the same amount on both sides. With type
        // 1024 on a 1920x1080 frame, 1000 becomes 554.69 - (534.2 - 344.89) = 365.38.
        double offset = static_cast<double>(534.2f) - static_cast<double>(nodeSpanX);
        return static_cast<float>(static_cast<double>(product) - offset);
    }
    default:
        return value;
    }
}

float ArmatureDataDeal::transConfigPosY(float value, USE_INTERFACE_TYPE type) const {
    USE_INTERFACE_TYPE t = resolveType(type);
    // The span comes from the applied profile, not from the `type` argument: asking for type 0
    // while the 568 profile is active still adds 44.
    if (t == INTERFACE_TYPE_320 || t == INTERFACE_TYPE_568) {
        return value + static_cast<float>(iphone5Span);
    }
    return scaleForType(t, value, kScale1024, kScale1080);
}

float ArmatureDataDeal::transConfigGl_Y(float value, USE_INTERFACE_TYPE type) const {
    USE_INTERFACE_TYPE t = resolveType(type);
    if (t == INTERFACE_TYPE_320 || t == INTERFACE_TYPE_568) {
        // Flips within a 480-high layout and then lifts it by the centring margin: on the 568
        // profile a value of 100 gives 480 - 100 + 44 = 424, and 0 gives 524, which is 44 below
        // the top edge.
        return 480.0f - value + static_cast<float>(iphone5Span);
    }
    if (t == INTERFACE_TYPE_1024 || t == INTERFACE_TYPE_1080) {
        // Scales first and flips against the real window height: with type 1024 and a height of
        // 568, a value of 100 gives 568 - 55.47 = 512.53.
        return engine::Director::getInstance()->getWinSize().height - scaleForType(t, value, kScale1024, kScale1080);
    }
    return value;
}

float ArmatureDataDeal::transConfigScale(float value, USE_INTERFACE_TYPE type) const {
    return scaleForType(resolveType(type), value, kScale1024, kScale1080);
}

// Scales an X value without the sideways shift that `transConfigPosX` subtracts.
float ArmatureDataDeal::transConfigNotMidPosX(float value, USE_INTERFACE_TYPE type) const {
    return transConfigScale(value, type);
}

float ArmatureDataDeal::transConverScale(float value, USE_INTERFACE_TYPE type) const {
    return scaleForType(resolveType(type), value, kConver1024, kConver1080);
}

float ArmatureDataDeal::getUiScale(float value) const {
    engine::Size win = engine::Director::getInstance()->getWinSize();
    // Shrinks only in windows narrower than 16:9, by the ratio of the 16:9 height for this width
    // to the real height: 1024x768 gives 576 / 768, so a value of 1 becomes 0.75. The height test
    // also prevents a division by zero.
    if (win.height > 0.0f && win.width / win.height < kWideAspect) {
        return value * (win.width / kWideAspect) / win.height;
    }
    return value;
}

float ArmatureDataDeal::getBgNodeScale(const engine::Node* node) const {
    if (!node) {
        return 1.0f;
    }
    engine::Size win = engine::Director::getInstance()->getWinSize();
    engine::Size content = node->getContentSize();
    if (content.width <= 0.0f || content.height <= 0.0f) {
        return 1.0f;
    }
    // The larger ratio covers the window in both directions and may overflow in one: content of
    // 1000x720 in a 1280x720 window gives max(1.28, 1) = 1.28. Empty content was answered above,
    // so neither division is by zero.
    return std::max(win.width / content.width, win.height / content.height);
}

float ArmatureDataDeal::getMaxNodeSpanX() {
    return getIsNewInterface() ? 53.0f : 0.0f;
}

float ArmatureDataDeal::getUIItemScale() const {
    return isHdScreen ? 1.0f : 0.5f;
}

// Moves opposite to `getUIItemScale`, so the product of the two is 0.5 in either HD mode. Changing
// one without the other breaks that balance.
float ArmatureDataDeal::getUIItemPosScale() const {
    return isHdScreen ? 0.5f : 1.0f;
}

float ArmatureDataDeal::getNewUIItemScale() const {
    return isHdScreen ? 0.8516f : 0.4258f;
}

// Paired with `getNewUIItemScale` in the same way: 0.4258 is half of 0.8516 and the two swap with
// the HD flag.
float ArmatureDataDeal::getNewUIItemPosScale() const {
    return isHdScreen ? 0.4258f : 0.8516f;
}

// --- paths ----------------------------------------------------------------------------------------------------

bool ArmatureDataDeal::isFileExistExt(const std::string& path) const {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files->isFileExist(path) || files->isFileExistRaw(path);
}

std::string ArmatureDataDeal::searchPathLookup(const std::string& rel, bool* found) const {
    if (rel.empty()) {
        *found = true;
        return basicPath;
    }
    *found = false;
    std::string candidate;
    // The order of the search paths is the priority, and the first hit ends the loop. After a
    // complete miss `candidate` still holds the name built from the last path, which callers
    // receive along with `found` = false.
    for (const std::string& searchPath : engine::FileUtils::getInstance()->getSearchPaths()) {
        candidate = searchPath + rel;
        if (isFileExistExt(candidate)) {
            *found = true;
            break;
        }
    }
    // Shortened only after the existence tests, which ran on the full name.
    makePackageRelative(candidate);
    return candidate;
}

PathGetRet ArmatureDataDeal::getRealPathByRelPath(std::string& out, const std::string& rel, PathGetRet mode,
                                                  bool sandboxFirst) {
    PathGetRet result = PATH_NOT_FOUND;
    if (mode == PATH_SEARCH_ONLY) {
        bool found = false;
        out = searchPathLookup(rel, &found);
        result = found ? PATH_IN_SEARCH_PATHS : PATH_NOT_FOUND;
    } else if (mode == PATH_SANDBOX_ONLY) {
        out = sandboxCandidate(rel);
        result = isFileExistExt(out) ? PATH_IN_SANDBOX : PATH_NOT_FOUND;
    } else {
        // Reached by modes -1, 0, 1 and 2: both places are tried, with `sandboxFirst` deciding
        // only the order. The mode then decides what `out` holds if neither has the file.
        const PathGetRet order[2] = {sandboxFirst ? PATH_IN_SANDBOX : PATH_IN_SEARCH_PATHS,
                                     sandboxFirst ? PATH_IN_SEARCH_PATHS : PATH_IN_SANDBOX};
        std::string fallback = mode == PATH_KEEP_RELATIVE ? packageName(rel) : std::string();
        for (PathGetRet source : order) {
            std::string candidate;
            bool found = false;
            if (source == PATH_IN_SANDBOX) {
                candidate = sandboxCandidate(rel);
                found = isFileExistExt(candidate);
            } else {
                candidate = searchPathLookup(rel, &found);
            }
            if (found) {
                out = candidate;
                result = source;
                break;
            }
            // Modes 1 and 2 name the place whose candidate is handed back on a miss, for example
            // the path where a sandbox file would be. Mode -1 hands back the relative name
            // instead, and mode 0 leaves `out` empty.
            if (source == mode) {
                fallback = candidate;
            }
        }
        if (result == PATH_NOT_FOUND) {
            out = fallback;
        }
    }
    return result;
}

// Without a sandbox folder the candidate is the relative path itself, which may be named as on the device.
std::string ArmatureDataDeal::sandboxCandidate(const std::string& rel) const {
    return sandboxPath.empty() ? packageName(rel) : sandboxPath + rel;
}

const std::string& ArmatureDataDeal::getRealOnlyPathByRelPath(const std::string& rel, PathGetRet mode) {
    // Resolving into a local keeps `rel` intact during the lookup even when the caller passes the
    // reference returned by an earlier call.
    std::string out;
    getRealPathByRelPath(out, rel, mode, true);
    scratchPath = out;
    return scratchPath;
}

std::string ArmatureDataDeal::storyAudioFallback(const std::string& name) {
    std::string rel = "storysource/" + name;
    // A name without a dot is taken as a folder and gets a closing slash: "abc" becomes
    // "storysource/abc/", while "abc.mp3" is left as a file name. The result is returned even when
    // nothing was found.
    if (name.find('.') == std::string::npos && (name.empty() || name[0] != '/')) {
        rel += "/";
    }
    std::string out;
    getRealPathByRelPath(out, rel, PATH_SEARCH_ONLY, true);
    return out;
}

const std::string& ArmatureDataDeal::getStoryAudioPath(const std::string& name, const std::string& dir) {
    if (dir.empty()) {
        scratchPath = storyAudioFallback(name);
        return scratchPath;
    }
    std::string folder = dir + "audio/" + name + "/";
    std::string keyDir;
    // A configuration key found for the folder is enough to accept it; the directory is checked
    // only when there is none. `dir` has to end with a slash, since "audio/" is appended directly.
    bool known = !Speak::getSingleCfgKey(folder, keyDir).empty();
    if (!known && !engine::FileUtils::getInstance()->isDirectoryExist(folder)) {
        folder = storyAudioFallback(name);
    }
    scratchPath = folder;
    return scratchPath;
}

const std::string& ArmatureDataDeal::getStoryBgMusicPath(const std::string& name, const std::string& dir) {
    std::string path;
    if (!dir.empty()) {
        // A `dir` that already contains the sounds folder takes the name directly; otherwise the
        // sub-folder is inserted first.
        path = dir.find("bgimg/sounds/") != std::string::npos ? dir + name : dir + "/bgimg/sounds/" + name;
    }
    // Music absent from the story's own folder is looked up in the shared one, and that answer is
    // kept even if the file is missing there too.
    if (dir.empty() || !isFileExistExt(path)) {
        getRealPathByRelPath(path, "allaudios/storyMusic/" + name, PATH_SEARCH_ONLY, true);
    }
    scratchPath = path;
    return scratchPath;
}

void ArmatureDataDeal::doGetEngineVersionPath(std::string& folder, bool newEngine) const {
    if (!newEngine) {
        folder += "/oldAnimation/";
    }
}

void ArmatureDataDeal::doChangeFileName(const std::string& from, const std::string& to) const {
    JavaUtil::getInstance()->changeFileName(from, to);
}

// --- resource lists and synchronous loading ------------------------------------------------------------------

namespace {

/// Animation folders per module type (under the animation folder) and the path list that replaces listing them.
struct ModuleFolder {
    int moduleType;
    const char* folder;
    const char* listName; ///< "" lists the folder itself
};
constexpr ModuleFolder kModuleFolders[] = {
    {2, "anichifan/", ""}, {3, "anishuaya/", ""},      {4, "anixizao/", ""},         {5, "anishuijiao/", "anishuijiao"},
    {6, "anihc/", ""},     {8, "anigewu/", "anigewu"}, {9, "anigushi/", "anigushi"}, {14, "worldmap/", "worldmap"},
};
// Kept out of the table because `getModulePlistAndXml` puts it first for every module; its type
// number is not compared with anything.
constexpr ModuleFolder kMascotFolder = {0, "anipel/", "anipel"};

// Host listings may give absolute paths, but none that climbs out of its folder.
bool staysInside(const std::string& path) {
    // Removes one leading slash before the test, so an absolute path from the host can pass while
    // the rest of it is still checked for leaving the folder.
    return !path.empty() && engine::FileUtils::isNameInsideFolder(path[0] == '/' ? path.substr(1) : path);
}

std::string withoutDoubleSlashes(std::string path) {
    string_replace(path, "//", "/");
    return path;
}

// Swaps the last ".plist" for ".png", so "a/b.plist" gives "a/b.png". A name without that ending
// part is returned unchanged.
std::string sheetPicture(std::string sheet) {
    const size_t at = sheet.rfind(".plist");
    if (at != std::string::npos) {
        sheet.replace(at, 6, ".png");
    }
    return sheet;
}

engine::RefArray* toRefArray(const std::vector<std::string>& texts) {
    engine::RefArray* array = engine::RefArray::create();
    for (const std::string& text : texts) {
        array->addObject(engine::RefString::create(text));
    }
    return array;
}

/// The string entries of `array` (a path-list member; absent is an empty list), leaving out with a log line what
/// is not a file name inside the package.
std::vector<std::string> listEntries(const rapidjson::Value* array, const char* key, const std::string& listFile) {
    std::vector<std::string> entries;
    if (!array) {
        return entries;
    }
    if (!array->IsArray()) {
        engine::logWarning("[resources] %s: \"%s\" is not a list; nothing taken from it", listFile.c_str(), key);
        return entries;
    }
    for (const rapidjson::Value& entry : array->GetArray()) {
        if (!entry.IsString() || !engine::FileUtils::isNameInsideFolder(entry.GetString())) {
            engine::logWarning("[resources] %s: entry %s left out (not a file name inside the package)",
                               listFile.c_str(), entry.IsString() ? entry.GetString() : "(not a text)");
            continue;
        }
        entries.emplace_back(entry.GetString(), entry.GetStringLength());
    }
    return entries;
}

void splitPlistAndXml(const std::vector<std::string>& files, std::vector<std::string>& plists,
                      std::vector<std::string>& xmls) {
    for (const std::string& path : files) {
        // The extension is searched for anywhere in the path and ".xml" is tested first. Pictures
        // and other files are dropped, and the output lists are added to, not cleared.
        if (path.find(".xml") != std::string::npos) {
            xmls.push_back(path);
        } else if (path.find(".plist") != std::string::npos) {
            plists.push_back(path);
        }
    }
}

} // namespace

std::vector<std::string> ArmatureDataDeal::getPelArmatureFileList(const std::string& folder) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> collected;
    auto keep = [&](const std::string& path) {
        if (!staysInside(path)) {
            engine::logWarning("[resources] listing of %s: %s left out (outside the folder)", folder.c_str(),
                               path.c_str());
            return false;
        }
        return true;
    };
    if (files->isAbsolutePath(folder)) {
        for (const std::string& path : JavaUtil::getInstance()->getFileList(folder)) {
            if (keep(path)) {
                collected.push_back(path);
            }
        }
        return collected;
    }
    for (const std::string& searchPath : files->getSearchPaths()) {
        if (isHdScreen && searchPath.find(kLowResFolder) != std::string::npos) {
            continue;
        }
        std::string asked = searchPath + folder;
        // The host expects names without the package folder, so "assets/LOWRes/" + "anipel/" is
        // asked for as "LOWRes/anipel/".
        stripAssetsPrefix(asked, 1);
        for (const std::string& path : JavaUtil::getInstance()->getFileList(asked)) {
            if (!keep(path)) {
                continue;
            }
            // Reduces the path to its part after the search path, so the same file can be
            // recognised under different roots: "anipel/a.xml" already collected from the first
            // path hides the one from the second. If the search path does not occur in the answer,
            // the whole path is compared.
            const size_t at = path.find(searchPath);
            const std::string relName = at == std::string::npos ? path : path.substr(at + searchPath.size());
            // A file under a higher-priority search path hides the same file under later ones.
            const bool hidden = std::any_of(collected.begin(), collected.end(), [&](const std::string& known) {
                return known.find(relName) != std::string::npos;
            });
            if (!hidden) {
                collected.push_back(path);
            }
        }
    }
    return collected;
}

engine::RefArray* ArmatureDataDeal::getPelArmatureFileListLua(const std::string& folder) {
    return toRefArray(getPelArmatureFileList(folder));
}

engine::RefArray* ArmatureDataDeal::getPathDirLists(const std::string& folder) {
    if (!folder.empty() && folder[0] == '/') {
        return toRefArray(JavaUtil::getInstance()->getPathDirs(folder));
    }
    return toRefArray(engine::FileUtils::getInstance()->listDirectoriesInPackage(folder));
}

std::vector<std::string> ArmatureDataDeal::getFolderFileListByPathListFile(const std::string& folder,
                                                                           const std::string& listName, bool newEngine,
                                                                           int hdOverride) {
    if (listName.empty()) {
        return getPelArmatureFileList(folder);
    }
    if (listName.find('/') != std::string::npos || !engine::FileUtils::isNameInsideFolder(listName)) {
        engine::logWarning("[resources] path list name '%s' refused; listing %s instead", listName.c_str(),
                           folder.c_str());
        return getPelArmatureFileList(folder);
    }
    const std::string listFile = basicPath + "common/pathList/" + listName + ".txt";
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(listFile);
    rapidjson::Document doc;
    // A missing or empty list file is an ordinary case and falls back quietly to listing the
    // folder; only text that cannot be used is logged.
    if (text.empty()) {
        return getPelArmatureFileList(folder);
    }
    int32_t type = 0;
    if (!parseJsonObject(doc, text) || !readJsonInt(doc, "type", type)) {
        engine::logWarning("[resources] path list %s is not a JSON object with an integer \"type\"; listing %s",
                           listFile.c_str(), folder.c_str());
        return getPelArmatureFileList(folder);
    }
    const char* engineKey = newEngine ? "new" : "old";
    // Any negative override follows the screen, and any value other than 1 from 0 upwards means
    // low resolution.
    const bool hd = hdOverride >= 0 ? hdOverride == 1 : isHdScreen;
    const char* resolutionKey = hd ? "hd" : "low";
    std::vector<std::string> paths;
    // Type 0 splits the choice: skeleton files depend on the engine and sheets on the resolution.
    // It also returns before the sandbox test below, so here `folder` matters only for the
    // fallbacks above.
    if (type == 0) {
        const rapidjson::Value* xml = jsonMember(doc, "xml");
        const rapidjson::Value* plist = jsonMember(doc, "plist");
        for (const std::string& entry : listEntries(xml ? jsonMember(*xml, engineKey) : nullptr, engineKey, listFile)) {
            paths.push_back(withoutDoubleSlashes(basicPath + entry));
        }
        for (const std::string& entry :
             listEntries(plist ? jsonMember(*plist, resolutionKey) : nullptr, resolutionKey, listFile)) {
            paths.push_back(withoutDoubleSlashes(basicPath + entry));
            // The list names only the sheet; its picture is derived and added right after it.
            paths.push_back(withoutDoubleSlashes(sheetPicture(basicPath + entry)));
        }
        return paths;
    }
    // Downloaded content in the sandbox is listed as it is; the shipped list describes the packaged files.
    if (!sandboxPath.empty() && folder.find(sandboxPath) != std::string::npos) {
        return getPelArmatureFileList(folder);
    }
    for (const std::string& entry : listEntries(jsonMember(doc, resolutionKey), resolutionKey, listFile)) {
        paths.push_back(withoutDoubleSlashes(basicPath + entry));
    }
    return paths;
}

void ArmatureDataDeal::getFolderPlistAndXml(const std::string& folder, std::vector<std::string>& plists,
                                            std::vector<std::string>& xmls, const std::string& listName) {
    // The folder has to exist only when it will be listed itself; with a list name, the files come
    // from the list and may lie elsewhere.
    if (listName.empty() && !engine::FileUtils::getInstance()->isDirectoryExist(folder)) {
        return;
    }
    splitPlistAndXml(getFolderFileListByPathListFile(folder, listName, true, -1), plists, xmls);
}

void ArmatureDataDeal::getModulePlistAndXml(int moduleType, std::vector<std::string>& plists,
                                            std::vector<std::string>& xmls, bool newEngine) {
    // The mascot's files come first for every module, and a module type absent from the table
    // yields those alone.
    std::vector<ModuleFolder> folders = {kMascotFolder};
    for (const ModuleFolder& entry : kModuleFolders) {
        if (entry.moduleType == moduleType) {
            folders.push_back(entry);
        }
    }
    std::vector<std::string> files;
    for (const ModuleFolder& entry : folders) {
        std::string folder = armaturePath + entry.folder;
        doGetEngineVersionPath(folder, newEngine);
        const std::vector<std::string> listed = getFolderFileListByPathListFile(folder, entry.listName, newEngine, -1);
        files.insert(files.end(), listed.begin(), listed.end());
    }
    splitPlistAndXml(files, plists, xmls);
}

void ArmatureDataDeal::doLoadArmature(const std::vector<std::string>& files, bool newEngine) {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    for (const std::string& path : files) {
        if (path.find(".xml") != std::string::npos) {
            if (newEngine) {
                factory->loadDragonBonesData(path);
            } else {
                armature::ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
            }
        } else if (path.find(".plist") != std::string::npos) {
            factory->loadTextureByPlistAndImage(path, sheetPicture(path), engine::PixelFormat::Default);
        }
    }
}

void ArmatureDataDeal::doReLoadArmature(const std::vector<std::string>& files) {
    const bool newEngine = getIsNewInterface();
    for (const std::string& path : files) {
        // On the new engine everything goes through `doLoadArmature`. On the legacy engine only
        // skeleton files do, because that method would send sheets to the skeletal factory, and
        // here they belong to the legacy manager.
        if (newEngine || path.find(".xml") != std::string::npos) {
            doLoadArmature({path}, newEngine);
        } else if (path.find(".plist") != std::string::npos) {
            armature::ArmatureDataManager::getInstance()->addSpriteFrameFromFile(path, sheetPicture(path));
        }
    }
}

void ArmatureDataDeal::loadArmatureData(const std::string& folder) {
    doLoadArmature(getPelArmatureFileList(folder), true);
    // The sub-folder is loaded separately because its skeleton files need the legacy manager.
    doLoadArmature(getPelArmatureFileList(folder + "/oldAnimation/"), false);
}

void ArmatureDataDeal::loadArmatureDataByPathList(const std::string& folder, const std::string& listName) {
    doLoadArmature(getFolderFileListByPathListFile(folder, listName, true, -1), true);
    doLoadArmature(getFolderFileListByPathListFile(folder + "/oldAnimation/", listName, false, -1), false);
}

void ArmatureDataDeal::doLoadPelArmature(bool reload) {
    // Lists the folder directly and does not consult the mascot's path list. A first load treats
    // the files as new-engine data, while a reload follows the interface type.
    const std::vector<std::string> files = getPelArmatureFileList(armaturePath + kMascotFolder.folder);
    if (reload) {
        doReLoadArmature(files);
    } else {
        doLoadArmature(files, true);
    }
}

void ArmatureDataDeal::removeAllCaches() {
    engine::logInfo("[resources] dropping the legacy armature data and the shared frame and animation caches");
    // The armature data and the frame and animation caches go before the textures, so that
    // textures held only by their entries count as unused when `removeUnusedTextures` runs.
    armature::ArmatureDataManager::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::AnimationCache::destroyInstance();
    if (engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache()) {
        textures->removeUnusedTextures();
    }
    engine::FileUtils::getInstance()->purgeCachedEntries();
}

void ArmatureDataDeal::addPlistToOtherCurShow(const std::string& sheet, const std::string& image) {
    DBCCFactoryAsync::getInstance()->loadTextureByPlistAndImage(sheet, image, engine::PixelFormat::Default);
}

bool ArmatureDataDeal::getIsDbDataLoadInAllHDTypes(const std::string& name) const {
    DBCCFactoryAsync* factory = DBCCFactoryAsync::getInstance();
    if (factory->getSkeletonData(name)) {
        return true;
    }
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename(name);
    return !full.empty() && factory->getSkeletonData(full) != nullptr;
}
