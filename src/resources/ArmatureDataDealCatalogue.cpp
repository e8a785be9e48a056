/*
 * Fills the lookup tables that turn mascot animation names and old ids into the armature and index
 * to play, and dresses the pet from stored or random choices. buildAnimationCatalogue has to run
 * before the lookups, since they read the tables it fills, and it needs basicPath for the two pet
 * config files. An old id is first translated to a newer name and then checked against the
 * accepted names, while armature and index come from a separate table keyed by animation name. The
 * pet half shares its state through Utils: a random dress stores its part indexes and body colour
 * there, and the init path reads the stored pictures and colour back onto an armature.
 */
#include "resources/ArmatureDataDeal.h"

#include "characters/TouchArmature.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/math/Color.h"
#include "resources/KWArmatureNode.h"
#include "session/Utils.h"
#include "util/JsonRead.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <random>

namespace {

const char* const kMascotBase = "PEL5ZH";
// Stands in for a name that doGetAnimationRealID does not accept, so it has to stay listed in
// kCurrentNames and kPlaced itself.
const char* const kFallbackAnimation = "PELN_say01";

// The names doGetAnimationRealID accepts as they are. A new animation needs a row here, or it is
// replaced by the fallback, and a row in kPlaced, or doGetArmatureStruct returns nothing for it.
const char* const kCurrentNames[] = {
    "PELN_huxi",      "PELN_say01",    "PELN_say02",    "PELN_say03",     "PELN_say04",      "PELN_say05",
    "PELN_say06",     "PELN_diantou",  "PELN_letsgo",   "PELN_good",      "PELN_tanqi",      "PELN_tishi",
    "PELN_zuoyoukan", "PELN_xiao01",   "PELN_xiao02",   "PELN_weiqu",     "PELN_fadai",      "PELN_deyi",
    "PELN_daku",      "PELN_haixiu",   "PELN_nanguo",   "PELN_jingxia",   "PELN_jingya",     "PELN_shengqi",
    "PELN_bugaoxing", "PELN_qidai",    "PELN_renzhen",  "PELN_dazhaohu",  "PELN_dazhaohu02", "PELN_xian01",
    "PELN_xian02",    "PELN_quanquan", "PELN_PET01",    "PELN_TESTNOANI", "PELN_failure",    "PELN_again",
    "PELN_Magic",     "PELN_takebad",  "PELN_takegood", "PELN_good02",
};

struct OldId {
    const char* id;
    const char* name;
};
// Several old ids may share one name, but an id may stand here once: the rows are written into a
// map, where a later duplicate would replace the earlier one.
const OldId kOldIds[] = {
    {"2", "PELN_huxi"},
    {"PEL_huxi", "PELN_huxi"},
    {"PEL_0", "PELN_huxi"},
    {"30", "PELN_dazhaohu"},
    {"PEL_qishi", "PELN_dazhaohu"},
    {"121", "PELN_say01"},
    {"122", "PELN_say01"},
    {"PEL_tongyong", "PELN_say01"},
    {"40", "PELN_say01"},
    {"43", "PELN_say01"},
    {"123", "PELN_say04"},
    {"PEL_xiang", "PELN_say04"},
    {"10", "PELN_say05"},
    {"PEL_tishi", "PELN_say05"},
    {"11", "PELN_diantou"},
    {"PEL_diantou", "PELN_diantou"},
    {"bq01", "PELN_diantou"},
    {"15", "PELN_say06"},
    {"PEL_yaotou", "PELN_say06"},
    {"134", "PELN_Magic"},
    {"PEL_Magic", "PELN_Magic"},
    {"135", "PELN_good"},
    {"PEL_good", "PELN_good"},
    {"136", "PELN_letsgo"},
    {"PEL_letsgo", "PELN_letsgo"},
    {"137", "PELN_zuoyoukan"},
    {"PEL_zuoyoukan", "PELN_zuoyoukan"},
    {"138", "PELN_tanqi"},
    {"PEL_tanqi", "PELN_tanqi"},
    {"128", "PEL_tishi"},
};

struct Placed {
    const char* name;
    int index;
    const char* armature;
};
// Gives the armature and index for an animation name. Armatures are written in their PEL5 form;
// doGetArmatureStruct derives the PEL6 form when the version asks for it, so PEL6 names don't
// belong in this table.
const Placed kPlaced[] = {
    {"PELN_huxi", 0, kMascotBase},      {"PELN_say01", 5, kMascotBase},      {"PELN_say02", 4, kMascotBase},
    {"PELN_say03", 10, "PEL5CH"},       {"PELN_say04", 18, "PEL5CH"},        {"PELN_say05", 6, kMascotBase},
    {"PELN_say06", 7, kMascotBase},     {"PELN_diantou", 4, kMascotBase},    {"PELN_letsgo", 16, kMascotBase},
    {"PELN_good", 6, kMascotBase},      {"PELN_tanqi", 8, kMascotBase},      {"PEL_tishi", 5, kMascotBase},
    {"PELN_tishi", 5, kMascotBase},     {"PELN_zuoyoukan", 0, kMascotBase},  {"PELN_xiao01", 0, kMascotBase},
    {"PELN_xiao02", 7, "PEL5CH"},       {"PELN_weiqu", 8, "PEL5CH"},         {"PELN_fadai", 0, kMascotBase},
    {"PELN_deyi", 17, "PEL5CH"},        {"PELN_daku", 0, kMascotBase},       {"PELN_haixiu", 19, kMascotBase},
    {"PELN_nanguo", 0, kMascotBase},    {"PELN_jingxia", 17, kMascotBase},   {"PELN_jingya", 13, kMascotBase},
    {"PELN_shengqi", 12, kMascotBase},  {"PELN_bugaoxing", 8, kMascotBase},  {"PELN_qidai", 21, kMascotBase},
    {"PELN_qidai01", 21, kMascotBase},  {"PELN_qidai02", 21, kMascotBase},   {"PELN_renzhen", 20, kMascotBase},
    {"PELN_dazhaohu", 0, kMascotBase},  {"PELN_dazhaohu02", 0, kMascotBase}, {"PELN_xian01", 0, kMascotBase},
    {"PELN_xian02", 0, kMascotBase},    {"PELN_quanquan", 0, kMascotBase},   {"PELN_PET01", 0, kMascotBase},
    {"PELN_TESTNOANI", 0, kMascotBase}, {"PELN_failure", 0, kMascotBase},    {"PELN_again", 0, kMascotBase},
    {"PELN_Magic", 22, kMascotBase},    {"PELN_takebad", 0, kMascotBase},    {"PELN_takegood", 6, kMascotBase},
    {"PELN_good02", 15, kMascotBase},   {"PELN_CYout", 1, "PEL5_go"},
};

// The slots whose picture is restored from the stored dress. Ears and tail also appear in the
// colour list below, while body and legs are only recoloured there.
const char* const kPetPictureSlots[] = {"Pet_adorn", "Pet_hand", "Pet_earA", "Pet_earB", "Pet_tail"};
const char* const kPetColourSlots[] = {"Pet_earA",  "Pet_earB",  "Pet_body", "Pet_leg01",
                                       "Pet_leg02", "Pet_leg03", "Pet_tail"};
// Parts whose slots take the body colour when a new dress is drawn.
const char* const kBodyColouredParts[] = {"body", "leg", "zezhao"};
const engine::Color4B kDefaultBodyColour(255, 252, 221, 255);
const engine::Color4B kNoOffset(0, 0, 0, 0);

// The generator is seeded once, on first use, and then shared, so successive draws continue one
// sequence instead of reseeding each time.
std::mt19937& randomSource() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

// Draws from 0 to count - 1, both ends included. count must be at least 1, because a range of 0 to
// -1 is undefined for the distribution; callers check for an empty choice first.
int randomBelow(int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(randomSource());
}

/// The colour of a "r,g,b" text; none unless it has exactly three values.
std::optional<engine::Color4B> colourOf(const std::string& text) {
    const std::vector<std::string> parts = splitComponents(text, ",", true);
    if (parts.size() != 3) {
        return std::nullopt;
    }
    // Clamping comes before the narrowing cast: a value of 300 becomes 255, where the cast alone
    // would wrap it to 44, and a negative value becomes 0.
    auto channel = [](const std::string& value) { return static_cast<uint8_t>(std::clamp(__toInt(value), 0, 255)); };
    return engine::Color4B(channel(parts[0]), channel(parts[1]), channel(parts[2]), 255);
}

/// The pet body table of the content pack: {"part": {"slot": ["picture of dress 0", ...]}}. Anything else leaves
/// the table empty (a malformed file) or drops the entry that is not of that shape, with a log line.
std::map<std::string, _PetBodyData> readPetBodyTable(const std::string& path) {
    std::map<std::string, _PetBodyData> table;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // A missing file gives an empty table without a log line, unlike a malformed one.
    // doRandPetDressNew then has no parts to loop over and changes nothing.
    if (!files->isFileExist(path)) {
        return table;
    }
    rapidjson::Document doc;
    if (!parseJsonObject(doc, files->getStringFromFile(path))) {
        engine::logWarning("[resources] %s is not a JSON object; the pet keeps its dress", path.c_str());
        return table;
    }
    for (const auto& part : doc.GetObject()) {
        if (!part.value.IsObject()) {
            engine::logWarning("[resources] %s: part %s is not an object of slots; left out", path.c_str(),
                               part.name.GetString());
            continue;
        }
        _PetBodyData slots;
        for (const auto& slot : part.value.GetObject()) {
            std::vector<std::string> pictures;
            if (slot.value.IsArray()) {
                for (const auto& picture : slot.value.GetArray()) {
                    // The position in the list is the dress index, so an entry that is not a
                    // string is kept as an empty text. In ["a", 5, "b"] the picture "b" stays
                    // dress 2; skipping the 5 would shift it to dress 1.
                    pictures.push_back(picture.IsString() ? picture.GetString() : "");
                }
            } else {
                engine::logWarning("[resources] %s: slot %s of %s is not a list of pictures; left out", path.c_str(),
                                   slot.name.GetString(), part.name.GetString());
                continue;
            }
            slots[slot.name.GetString()] = std::move(pictures);
        }
        table[part.name.GetString()] = std::move(slots);
    }
    return table;
}

// Returns null for a null character, for one on the other armature engine (with a log line naming
// the operation) and for an armature of another class. The callers hand the result straight on, as
// the functions that receive it return at once on null.
KWArmatureNode* skeletalArmatureOf(TouchArmature* character, const char* operation) {
    if (!character) {
        return nullptr;
    }
    if (!character->isNewArmatureEngine()) {
        engine::logWarning("[resources] %s on %s: the pet dress-up applies to skeletal characters only", operation,
                           character->getArmatureName().c_str());
        return nullptr;
    }
    return dynamic_cast<KWArmatureNode*>(character->getArmature());
}

} // namespace

void ArmatureDataDeal::buildAnimationCatalogue() {
    for (const char* name : kCurrentNames) {
        // Only the key matters to doGetAnimationRealID, which tests whether the name is present
        // and returns its own argument.
        animNamesV0[name] = name;
    }
    for (const OldId& entry : kOldIds) {
        animIdsV32[entry.id] = entry.name;
    }
    for (const Placed& entry : kPlaced) {
        animStructsV50[entry.name] = doMakeArmatureStruct(entry.armature, entry.index);
    }
    // An exact exception to the prefix rule in doGetV60AnimationRealID: "PELN5_Rest" begins with
    // "PELN", not "PEL5", so the rule alone would leave it unchanged.
    armaturesV60["PELN5_Rest"] = "PEL6_Rest";

    std::string colours = engine::FileUtils::getInstance()->getStringFromFile(basicPath + "petconfigs/petRGB.txt");
    // Carriage returns go before the split, so that a file with Windows line ends does not leave
    // one at the end of each colour text.
    string_replace(colours, "\r", "");
    petColours = splitComponents(colours, "\n", false);
    petBodyTable = readPetBodyTable(basicPath + "petconfigs/petBody.json");
}

// --- mascot animation catalogue -------------------------------------------------------------------------------

std::string ArmatureDataDeal::doGetAnimationRealID(const std::string& name) const {
    // The marker may stand anywhere in the name, not just at its start, and lets a name through
    // without a row in kCurrentNames.
    if (animNamesV0.count(name) != 0 || name.find("PELSPE_") != std::string::npos) {
        return name;
    }
    return kFallbackAnimation;
}

std::string ArmatureDataDeal::doGetV32AnimationIDChange(const std::string& id) const {
    // An id without a row passes through unchanged, so a caller may hand in a current name as well
    // as an old id.
    auto it = animIdsV32.find(id);
    return it == animIdsV32.end() ? id : it->second;
}

std::string ArmatureDataDeal::doGetV32AnimationRealID(const std::string& id) const {
    // Translation has to come first. "10" becomes "PELN_say05", which is accepted; checked
    // untranslated it would end as the fallback. An unknown "999" stays "999" and then becomes
    // "PELN_say01".
    return doGetAnimationRealID(doGetV32AnimationIDChange(id));
}

std::optional<_ArmatureAndIdx> ArmatureDataDeal::doGetArmatureStruct(const std::string& name) const {
    // The fixed table is searched before the names added at run time, so an added name that is
    // also in kPlaced keeps its fixed index.
    auto it = animStructsV50.find(name);
    if (it == animStructsV50.end()) {
        it = goAnimStructs.find(name);
        if (it == goAnimStructs.end()) {
            return std::nullopt;
        }
    }
    // Works on a copy, so the table entry keeps its PEL5 base. "PELN_say03" gives index 10 with
    // armature "PEL5CH", or "PEL6CH" when the version is 1.
    _ArmatureAndIdx found = it->second;
    // The version may change after the tables are built, so the armature to show is worked out per call.
    found.armatureName =
        USE_PEL_ANIM_VER == 1 ? doGetV60AnimationRealID(found.baseArmatureName) : found.baseArmatureName;
    return found;
}

std::string ArmatureDataDeal::doGetV50AnimationRealID(const std::string& name) const {
    // The result is the name of an armature, not of an animation; a name without an entry comes
    // back as it was given.
    std::optional<_ArmatureAndIdx> found = doGetArmatureStruct(name);
    return found ? found->armatureName : name;
}

std::string ArmatureDataDeal::doGetV60AnimationRealID(const std::string& armature) const {
    if (USE_PEL_ANIM_VER != 1) {
        return armature;
    }
    // The exact table goes before the prefix rule, so its entries win over the general renaming.
    auto it = armaturesV60.find(armature);
    if (it != armaturesV60.end()) {
        return it->second;
    }
    // compare looks at no more than the first four characters and simply differs for a shorter
    // text, so substr(4) is reached only when four exist. "PEL5ZH" becomes "PEL6ZH".
    if (armature.compare(0, 4, "PEL5") == 0) {
        return "PEL6" + armature.substr(4);
    }
    return armature;
}

_ArmatureAndIdx ArmatureDataDeal::doMakeArmatureStruct(const std::string& armature, int index) {
    _ArmatureAndIdx made;
    made.index = index;
    // Both names start out equal. doGetArmatureStruct later recomputes armatureName from
    // baseArmatureName, which is the one that has to hold the PEL5 form.
    made.armatureName = armature;
    made.baseArmatureName = armature;
    return made;
}

void ArmatureDataDeal::doAddHelloWorldGoAni(const std::string& name) {
    // Added names share the armature and index of "PELN_say01". Adding a name twice just
    // overwrites its entry.
    goAnimStructs[name] = doMakeArmatureStruct(kMascotBase, 5);
}

void ArmatureDataDeal::doClearHelloWorldGoAni() {
    goAnimStructs.clear();
}

// --- pet dress-up ---------------------------------------------------------------------------------------------

std::string ArmatureDataDeal::get4_4_4PetMov(const std::string& pet) {
    static const std::map<std::string, std::string> movements = {
        {"PET_01", "0"},  {"PET_02", "11"}, {"PET_03", "5"}, {"PET_04", "4"},
        {"PET_05", "12"}, {"PET_06", "12"}, {"PET_07", "2"}, {"PET_08", "1"},
    };
    auto it = movements.find(pet);
    // A pet without a row gets "12", the same movement as PET_05 and PET_06.
    return it == movements.end() ? "12" : it->second;
}

void ArmatureDataDeal::doInitPetArmatureNew(KWArmatureNode* armature) {
    if (!armature) {
        return;
    }
    Utils* utils = Utils::GetInstance();
    for (const char* slot : kPetPictureSlots) {
        const std::string picture = utils->getPetBodyBone(slot);
        // An empty stored picture leaves the slot with the skin it already shows.
        if (!picture.empty()) {
            armature->changeOneSkin(slot, picture);
        }
    }
    // The stored colour is one "r,g,b" text; it colours the body only when all three values are there.
    const std::optional<engine::Color4B> colour = colourOf(utils->doGetPetBodyRgb());
    if (!colour) {
        return;
    }
    for (const char* slot : kPetColourSlots) {
        armature->updateOneSkinColor(slot, *colour, kNoOffset);
    }
}

void ArmatureDataDeal::doInitPetArmature(TouchArmature* character) {
    doInitPetArmatureNew(skeletalArmatureOf(character, "doInitPetArmature"));
}

// Draws one dress index per part, stores it and applies it to the part's slots. The table is built
// as a std::map, so parts come in name order: "body" precedes "leg" and "zezhao", which therefore
// take the colour drawn for the body in this same run.
void ArmatureDataDeal::doRandPetDressNew(KWArmatureNode* armature) {
    if (!armature) {
        return;
    }
    Utils* utils = Utils::GetInstance();
    engine::Color4B bodyColour = kDefaultBodyColour;
    for (const auto& [part, slots] : petBodyTable) {
        // Without a stored dress count the table's own pictures say how many dresses the part has.
        int count = utils->doGetPetBodyDCount(part);
        if (count <= 0) {
            // The longest list decides: slots with 3 and 5 pictures give a count of 5, so indexes
            // 0 to 4 can be drawn, and for index 3 the shorter slot has no picture to change to.
            for (const auto& [slot, pictures] : slots) {
                count = std::max(count, static_cast<int>(pictures.size()));
            }
        }
        // With neither a stored count nor pictures there is nothing to draw from, and randomBelow
        // must not be called with 0.
        if (count <= 0) {
            continue;
        }
        const int index = randomBelow(count);
        if (utils->doGetPetBodyIdx(part) != index) {
            utils->doSetPetBodyIdx(part, index);
        }
        if (part == "body" && !petColours.empty()) {
            const std::string& line = petColours[static_cast<size_t>(randomBelow(static_cast<int>(petColours.size())))];
            // The line is stored only once it has parsed, in the same "r,g,b" form that
            // doInitPetArmatureNew reads back.
            if (std::optional<engine::Color4B> colour = colourOf(line)) {
                bodyColour = *colour;
                utils->doSetPetBodyRgb(line);
            }
        }
        const bool coloured = std::find(std::begin(kBodyColouredParts), std::end(kBodyColouredParts), part) !=
                              std::end(kBodyColouredParts);
        for (const auto& [slot, pictures] : slots) {
            // The index may lie past this slot's list, as the count can come from storage or from
            // a longer slot, and the picture may be one of the empty texts left by
            // readPetBodyTable. Either way the slot keeps its skin.
            if (static_cast<size_t>(index) < pictures.size() && !pictures[static_cast<size_t>(index)].empty()) {
                armature->changeOneSkin(slot, pictures[static_cast<size_t>(index)]);
            }
            // Colour is applied even when the picture stayed the same, so the slots of a coloured
            // part match each other.
            if (coloured) {
                armature->updateOneSkinColor(slot, bodyColour, kNoOffset);
            }
        }
    }
}

void ArmatureDataDeal::doRandPetDress(TouchArmature* character) {
    doRandPetDressNew(skeletalArmatureOf(character, "doRandPetDress"));
}
