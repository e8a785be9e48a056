#include "resources/ArmatureDataDeal.h"

#include "app/JavaUtil.h"
#include "app/Utils.h"
#include "engine/files/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Node.h"
#include "resources/VisibleRect.h"

#include <algorithm>
#include <cmath>

namespace {

ArmatureDataDeal* sharedInstance = nullptr;
USE_INTERFACE_TYPE globalInterfaceType = INTERFACE_TYPE_CURRENT;
ArmatureDataDeal::SpeechCfgKeyLookup speechCfgKeyLookup = nullptr;

const char* const kHdFolder = "assets/HDRes/";
const char* const kLowResFolder = "assets/LOWRes/";

// Configured values of the 1024- and 1080-wide layouts shrink onto the 568-high profile.
constexpr float kScale1024 = 0.5546875f;
constexpr float kScale1080 = 0.5259259f;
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
    if (frame.height <= 0.0f) {
        return 320.0f;
    }
    return std::clamp(frame.width / frame.height * 568.0f, 320.0f, 1388.4f);
}

// Packaged files are named relative to the asset root.
void stripAssetsPrefix(std::string& path, size_t maxPosition) {
    size_t at = path.find("assets/");
    if (at != std::string::npos && at <= maxPosition) {
        path.erase(0, at + 7);
    }
}

} // namespace

std::string ArmatureDataDeal::sandboxHdPath;

ArmatureDataDeal* ArmatureDataDeal::sharedDataDeal() {
    if (!sharedInstance) {
        sharedInstance = new ArmatureDataDeal();
    }
    return sharedInstance;
}

void ArmatureDataDeal::destroyShareDataDeal() {
    delete sharedInstance;
    sharedInstance = nullptr;
}

ArmatureDataDeal::ArmatureDataDeal() {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    bool hasLowRes = std::any_of(paths.begin(), paths.end(),
                                 [](const std::string& p) { return p.find(kLowResFolder) != std::string::npos; });
    if (!hasLowRes) {
        files->addSearchPath(kLowResFolder, true);
    }
    sandboxPath = JavaUtil::getInstance()->getSdcardPath();
    sandboxHdPath = sandboxPath + "/HDRes/";
}

void ArmatureDataDeal::setSpeechCfgKeyLookup(SpeechCfgKeyLookup lookup) {
    speechCfgKeyLookup = lookup;
}

// --- display profile ------------------------------------------------------------------------------------------

void ArmatureDataDeal::setInterfaceType(USE_INTERFACE_TYPE type) {
    if (type == INTERFACE_TYPE_CURRENT) {
        return;
    }
    engine::Size frame = frameSize();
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
        globalInterfaceType = type;
        float w = width568(frame);
        applyDesignResolution(w, 568.0f);
        ArmatureDataDeal* deal = sharedDataDeal();
        deal->isvIphone5();
        deal->imageNormalScale = 0.5f;
        deal->nodeSpanX = std::fabs(w - 320.0f) * 0.5f;
    } else {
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

bool ArmatureDataDeal::isvIphone5() {
    bool isNew = getIsNewInterface();
    iphone5Span = isNew ? 44 : 0;
    return isNew;
}

void ArmatureDataDeal::changeCurHDType(bool hd) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::Director* director = engine::Director::getInstance();
    if (hd) {
        if (!isHdScreen) {
            files->addSearchPath(basicPath + kHdFolder, true);
            files->addSearchPath(sandboxHdPath, true);
        }
        director->setContentScaleFactor(1.0f);
    } else {
        std::vector<std::string> paths = files->getSearchPaths();
        for (size_t i = paths.size(); i-- > 0;) {
            bool hdFolder = paths[i].find(kHdFolder) != std::string::npos;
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
        double offset = static_cast<double>(534.2f) - static_cast<double>(nodeSpanX);
        return static_cast<float>(static_cast<double>(product) - offset);
    }
    default:
        return value;
    }
}

float ArmatureDataDeal::transConfigPosY(float value, USE_INTERFACE_TYPE type) const {
    USE_INTERFACE_TYPE t = resolveType(type);
    if (t == INTERFACE_TYPE_320 || t == INTERFACE_TYPE_568) {
        return value + static_cast<float>(iphone5Span);
    }
    return scaleForType(t, value, kScale1024, kScale1080);
}

float ArmatureDataDeal::transConfigGl_Y(float value, USE_INTERFACE_TYPE type) const {
    USE_INTERFACE_TYPE t = resolveType(type);
    if (t == INTERFACE_TYPE_320 || t == INTERFACE_TYPE_568) {
        return 480.0f - value + static_cast<float>(iphone5Span);
    }
    if (t == INTERFACE_TYPE_1024 || t == INTERFACE_TYPE_1080) {
        return engine::Director::getInstance()->getWinSize().height - scaleForType(t, value, kScale1024, kScale1080);
    }
    return value;
}

float ArmatureDataDeal::transConfigScale(float value, USE_INTERFACE_TYPE type) const {
    return scaleForType(resolveType(type), value, kScale1024, kScale1080);
}

float ArmatureDataDeal::transConfigNotMidPosX(float value, USE_INTERFACE_TYPE type) const {
    return transConfigScale(value, type);
}

float ArmatureDataDeal::transConverScale(float value, USE_INTERFACE_TYPE type) const {
    return scaleForType(resolveType(type), value, kConver1024, kConver1080);
}

float ArmatureDataDeal::getUiScale(float value) const {
    engine::Size win = engine::Director::getInstance()->getWinSize();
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
    return std::max(win.width / content.width, win.height / content.height);
}

float ArmatureDataDeal::getMaxNodeSpanX() {
    return getIsNewInterface() ? 53.0f : 0.0f;
}

float ArmatureDataDeal::getUIItemScale() const {
    return isHdScreen ? 1.0f : 0.5f;
}

float ArmatureDataDeal::getUIItemPosScale() const {
    return isHdScreen ? 0.5f : 1.0f;
}

float ArmatureDataDeal::getNewUIItemScale() const {
    return isHdScreen ? 0.8516f : 0.4258f;
}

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
    for (const std::string& searchPath : engine::FileUtils::getInstance()->getSearchPaths()) {
        candidate = searchPath + rel;
        if (isFileExistExt(candidate)) {
            *found = true;
            break;
        }
    }
    stripAssetsPrefix(candidate, std::string::npos);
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
        out = sandboxPath + rel;
        result = isFileExistExt(out) ? PATH_IN_SANDBOX : PATH_NOT_FOUND;
    } else {
        const PathGetRet order[2] = {sandboxFirst ? PATH_IN_SANDBOX : PATH_IN_SEARCH_PATHS,
                                     sandboxFirst ? PATH_IN_SEARCH_PATHS : PATH_IN_SANDBOX};
        std::string fallback = mode == PATH_KEEP_RELATIVE ? rel : std::string();
        for (PathGetRet source : order) {
            std::string candidate;
            bool found = false;
            if (source == PATH_IN_SANDBOX) {
                candidate = sandboxPath + rel;
                found = isFileExistExt(candidate);
            } else {
                candidate = searchPathLookup(rel, &found);
            }
            if (found) {
                out = candidate;
                result = source;
                break;
            }
            if (source == mode) {
                fallback = candidate;
            }
        }
        if (result == PATH_NOT_FOUND) {
            out = fallback;
        }
    }
    stripAssetsPrefix(out, 1);
    return result;
}

const std::string& ArmatureDataDeal::getRealOnlyPathByRelPath(const std::string& rel, PathGetRet mode) {
    std::string out;
    getRealPathByRelPath(out, rel, mode, true);
    scratchPath = out;
    return scratchPath;
}

std::string ArmatureDataDeal::storyAudioFallback(const std::string& name) {
    std::string rel = "storysource/" + name;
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
    bool known = speechCfgKeyLookup && !speechCfgKeyLookup(folder, dir).empty();
    if (!known && !engine::FileUtils::getInstance()->isDirectoryExist(folder)) {
        folder = storyAudioFallback(name);
    }
    scratchPath = folder;
    return scratchPath;
}

const std::string& ArmatureDataDeal::getStoryBgMusicPath(const std::string& name, const std::string& dir) {
    std::string path;
    if (!dir.empty()) {
        path = dir.find("bgimg/sounds/") != std::string::npos ? dir + name : dir + "/bgimg/sounds/" + name;
    }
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
