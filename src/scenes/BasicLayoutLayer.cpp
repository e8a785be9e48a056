/*
 * Builds a screen from a layout text in two passes: the text is first turned into a list of
 * entries with finished coordinates, then the picture and the characters are created from it.
 * setBackGround drives both passes, and creation starts only after the whole text has been read
 * without a bad line. The entries in armConfigs are the shared state: parsing fills them,
 * addCharacters puts the created characters into them, and the lookups and stopAllchildArm work on
 * them until onExit clears them. Character names are stored in mapped form, so lookups have to map
 * the wanted name too.
 */
#include "scenes/BasicLayoutLayer.h"

#include "characters/TouchArmature.h"
#include "engine/files/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/CfgParseHelper.h"
#include "scenes/ConfigDiagnostics.h"
#include "util/TextHelpers.h"

#include <cstdlib>

namespace {

// Old layouts were written for a 1024-wide picture shown on 480- or 568-wide screens.
constexpr float kLegacyDesignWidth = 1024.0f;
constexpr float kLegacyScreenHeight = 480.0f;
// The background's report code for the diagnostics hook.
constexpr int kMissingBackgroundKind = 6;

// Reads the number at the start of the text; a text that does not begin with one gives 0.
float readDecimal(const std::string& text) {
    return std::strtof(text.c_str(), nullptr);
}

// The steps build on each other: the fixed replacements are compared with the result of the first
// lookup, not with the name in the file, and their result goes through the second lookup. Changing
// the order would make them miss.
std::string mapCharacterName(const ArmatureDataDeal& deal, const std::string& name) {
    std::string mapped = deal.doGetV32AnimationIDChange(name);
    // Screens whose window armatures were merged into the mascot's breathing loop, and a retired chair.
    if (mapped == "SMGZG_chuang_PEL" || mapped == "HGN_chuang_PEL") {
        mapped = "PELN_huxi";
    } else if (mapped == "SMGZG_C04") {
        mapped = "SMGZG_B03";
    }
    return deal.doGetV50AnimationRealID(mapped);
}

// Writes position and scale by one of three rules: current coordinates, old ones on larger
// screens, and old ones on the 320 interface, where the figures are computed here instead of by
// the profile. The halving for screens that are not HD applies to the two old rules.
void convertPlacement(ArmatureDataDeal& deal, bool legacyCoords, float xOffset, float x, float y, float scale,
                      _ConFigstuct& entry) {
    const float hdFactor = deal.getIsHdScreen() ? 1.0f : 0.5f;
    if (!legacyCoords) {
        entry.x = deal.transConfigPosX(x) + xOffset;
        entry.y = deal.transConfigGl_Y(y);
        entry.scale = deal.transConfigScale(scale);
    } else if (ArmatureDataDeal::getInterfaceType() != INTERFACE_TYPE_320) {
        entry.x = deal.transConfigPosX(x, INTERFACE_TYPE_1024) + xOffset;
        entry.y = deal.transConfigGl_Y(y, INTERFACE_TYPE_1024);
        entry.scale = hdFactor * deal.transConfigScale(scale, INTERFACE_TYPE_1024);
    } else {
        const float width = deal.isvIphone5() ? 568.0f : 480.0f;
        // On a 480-wide screen k is 0.46875, so x 512 becomes 240. For y 384 the scaled value is
        // 180, and since the file counts downwards it turns into 480 - 180 = 300, plus twice the
        // span. At a width of 568, k is 0.5546875 and the same x gives 284.
        const float k = width / kLegacyDesignWidth;
        entry.x = x * k;
        entry.y = kLegacyScreenHeight - y * k + 2.0f * static_cast<float>(deal.getIphone5Span());
        entry.scale = scale * k * hdFactor;
    }
}

} // namespace

bool BasicLayoutLayer::init() {
    return engine::Layer::init();
}

void BasicLayoutLayer::onExit() {
    stopAllActions();
    // Gives up the layer's references to the characters; pointers handed out by the lookups are
    // invalid from here on.
    armConfigs.clear();
    engine::Layer::onExit();
}

bool BasicLayoutLayer::parseLayoutText(const std::string& text, bool legacy, std::string& background,
                                       ArmConfigList& configs) {
    configs.clear();
    const std::vector<std::string> lines = CfgParseHelper::splitLines(text);
    if (lines.empty()) {
        return false;
    }
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    const std::vector<std::string> head = splitComponents(lines[0], "|", true);
    background = head.empty() ? std::string() : head[0];
    float xOffset = 0.0f;
    if (head.size() > 1 && __toInt(head[1]) == 1) {
        // The inner cast drops the fraction, so a difference of 44.5 shifts the characters by 44
        // whole units.
        xOffset = static_cast<float>(static_cast<int>(ArmatureDataDeal::getMaxNodeSpanX() - deal->getNodeSpanX()));
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = splitComponents(lines[i], "|", true);
        // Five fields are the least, as in "a|1|10,20|1|null". Empty fields have been dropped by
        // the split, so leaving one out moves the later ones forward and usually shows up here as
        // too few.
        if (fields.size() <= 4 || fields[0].empty()) {
            return false;
        }
        const std::vector<std::string> position = splitComponents(fields[2], ",", true);
        if (position.size() < 2) {
            return false;
        }
        _ConFigstuct entry;
        entry.type = __toInt(fields[1]);
        entry.extra = fields[4] == "null" ? std::string() : fields[4];
        convertPlacement(*deal, legacy, xOffset, readDecimal(position[0]), readDecimal(position[1]),
                         readDecimal(fields[3]), entry);
        configs.emplace_back(mapCharacterName(*deal, fields[0]), std::move(entry));
    }
    return true;
}

// Uses the legacyCoords value already stored, so that must be set beforehand. When the text has no
// lines, armConfigs is emptied but bgName keeps its former value.
bool BasicLayoutLayer::readConfigFromPath(std::string path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string text = files->fullPathForFilename(path).empty() ? std::string() : files->getStringFromFile(path);
    return parseLayoutText(text, legacyCoords, bgName, armConfigs);
}

void BasicLayoutLayer::setBackGround(const std::string& layoutPath, const std::string& pictureFolder, bool,
                                     bool legacy) {
    legacyCoords = legacy;
    // Cleared before reading, so a layout that fails or names no picture does not go on reporting
    // the previous background path.
    bgPath.clear();
    if (!readConfigFromPath(layoutPath)) {
        return;
    }
    if (!bgName.empty() && bgName != "null") {
        addBackground(chooseBackgroundPath(pictureFolder));
    }
    addCharacters();
}

// For "room.png" the candidates are "room.png" and "os5-room.png". With a span of 44 outside the
// new interface the second is preferred; in the other cases it is used when it alone exists. If
// neither exists the plain path is returned, and the check in addBackground receives that one.
std::string BasicLayoutLayer::chooseBackgroundPath(const std::string& pictureFolder) const {
    ArmatureDataDeal* deal = ArmatureDataDeal::sharedDataDeal();
    const std::string plain = pictureFolder + bgName;
    const std::string wide = pictureFolder + "os5-" + bgName;
    if (ArmatureDataDeal::getIsNewInterface()) {
        return deal->isFileExistExt(plain) || !deal->isFileExistExt(wide) ? plain : wide;
    }
    // Tall phones have their own cut of most pictures; others fall back to it only when the plain one is absent.
    if (deal->getIphone5Span() == 44) {
        return deal->isFileExistExt(wide) ? wide : plain;
    }
    return deal->isFileExistExt(plain) || !deal->isFileExistExt(wide) ? plain : wide;
}

void BasicLayoutLayer::addBackground(const std::string& path) {
    bgPath = path;
    engine::Sprite* picture = engine::Sprite::create(path);
    JudgeAndNoticeWords(picture->getTexture(), path, -1, bgName, kMissingBackgroundKind);
    picture->setScale(ArmatureDataDeal::sharedDataDeal()->getBgNodeScale(picture));
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    picture->setPosition(win.width / 2.0f, win.height / 2.0f);
    addChild(picture);
    // Backgrounds are shown once per screen; the sprite keeps its texture, the cache need not.
    if (engine::Texture2D* texture = picture->getTexture()) {
        engine::Director::getInstance()->getTextureCache()->removeTexture(texture);
    }
}

void BasicLayoutLayer::addCharacters() {
    // Taken by reference so that the created character is stored in the list itself. If creation
    // fails the entry stays with a null armature, which is why stopAllchildArm tests for it.
    for (auto& [name, entry] : armConfigs) {
        TouchArmature* character = TouchArmature::create(name, entry.type);
        if (!character) {
            continue; // logged by the factory
        }
        entry.armature = character;
        character->setScale(entry.scale);
        character->setVisible(true);
        character->setPosition(entry.x, entry.y);
        // The callbacks are in place before setRectAndBeginPlay, so that nothing the first
        // animation reports is lost.
        character->setTargetCallback(this, static_cast<engine::SEL_CallFuncO>(&BasicLayoutLayer::ArmatrueTouchBegan),
                                     static_cast<engine::SEL_CallFuncO>(&BasicLayoutLayer::ArmatrueTouchMove),
                                     static_cast<engine::SEL_CallFuncO>(&BasicLayoutLayer::ArmatrueTouchEnd),
                                     static_cast<engine::SEL_CallFuncO>(&BasicLayoutLayer::ArmatrueFinished), nullptr);
        character->setRectAndBeginPlay(0);
        addChild(character);
    }
}

_ConFigstuct* BasicLayoutLayer::dogetPelArmConfig() {
    for (auto& entry : armConfigs) {
        if (entry.second.type == 1) {
            return &entry.second;
        }
    }
    return nullptr;
}

_ConFigstuct* BasicLayoutLayer::dogetArmConfigbyName(const std::string& animName) {
    const std::string wanted = ArmatureDataDeal::sharedDataDeal()->doGetV50AnimationRealID(animName);
    for (auto& entry : armConfigs) {
        if (entry.first == wanted) {
            return &entry.second;
        }
    }
    return nullptr;
}

void BasicLayoutLayer::stopAllchildArm() {
    for (auto& entry : armConfigs) {
        if (entry.second.armature) {
            entry.second.armature->stopAnimation(true);
        }
    }
}
