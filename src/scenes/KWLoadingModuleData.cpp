/*
 * Derives the look of a transition from the numbers of the module being left and the one being
 * entered, which are kept in one process-wide object. Separate functions decide whether kept
 * resources are dropped and read a campaign description, using only their arguments.
 */
#include "scenes/KWLoadingModuleData.h"

#include "util/JsonRead.h"

namespace {

// Modules whose own mascot transition is the short layout.
bool opensWithLayoutA(int cur, int target) {
    switch (target) {
    case 7:
    case 8:
    case 9:
    case 12:
    case 15:
        return true;
    default:
        // These three pairs are also cloud pairs in isCloudMode, so KWLoadingLayer returns before
        // asking for their layout.
        return (cur == 13 && target == 1) || (cur == 1 && target == 14) || (cur == 14 && target == 1);
    }
}

} // namespace

KWLoadingModuleData& KWLoadingModuleData::shared() {
    static KWLoadingModuleData data;
    return data;
}

void KWLoadingModuleData::reset() {
    // Assigns defaults to the same object, so references obtained from shared() stay valid.
    shared() = KWLoadingModuleData();
}

bool KWLoadingModuleData::isCloudMode() const {
    return curModuleType == 13 || (curModuleType == 1 && targetModuleType == 14) ||
           (curModuleType == 14 && targetModuleType == 1);
}

std::string KWLoadingModuleData::transitionLayoutName() const {
    const int cur = curModuleType;
    const bool knownOrigin = cur == 0 || cur == 1 || cur == 13 || cur == 14 || cur == 15;
    // Moving from 0 to 7 gives LoadingA.cfg, but from 2 to 7 gives LoadingB.cfg, because 2 is not
    // a known origin.
    return knownOrigin && opensWithLayoutA(cur, targetModuleType) ? "LoadingA.cfg" : "LoadingB.cfg";
}

// Moves between 1 and 14 or 15 give false in both directions, as does 1 to 1; 3 to 3 and 3 to 14
// give true.
bool isDropKeptResources(int cur, int target) {
    return (target == cur && target != 1) || (cur == 14 && target != 1) || (cur != 1 && cur != 14 && target == 14) ||
           (cur == 15 && target != 1) || (cur != 1 && cur != 15 && target == 15);
}

std::optional<LoadingCampaign> parseLoadingInfo(const std::string& text, int64_t now) {
    rapidjson::Document doc;
    if (!parseJsonObject(doc, text)) {
        return std::nullopt;
    }
    int32_t haveImage = 0;
    const rapidjson::Value* info = jsonMember(doc, "info");
    if (!readJsonInt(doc, "haveimg", haveImage) || haveImage < 1 || info == nullptr || !info->IsObject()) {
        return std::nullopt;
    }
    LoadingCampaign campaign;
    if (!readJsonInt64(*info, "bt", campaign.begin) || !readJsonInt64(*info, "et", campaign.end)) {
        return std::nullopt;
    }
    // The value inside "info" wins; the top-level one is the fallback.
    if (!readJsonInt(*info, "sc", campaign.showTimes) && !readJsonInt(doc, "sc", campaign.showTimes)) {
        return std::nullopt;
    }
    if (!readJsonInt(*info, "mid", campaign.id) && !readJsonInt(doc, "mid", campaign.id)) {
        return std::nullopt;
    }
    // Both ends are inclusive: with 100 to 200, a `now` of 200 passes and 201 does not.
    if (now < campaign.begin || now > campaign.end) {
        return std::nullopt;
    }
    return campaign;
}
