#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the loading scenes share across the process: the module being left and the one being opened, and the
/// resource lists that decide what is loaded, kept and released from one loading scene to the next.
/// Paths are as the resource lists give them (relative to the package, or full paths in the sandbox).
/// Engine thread only.
struct KWLoadingModuleData {
    int curModuleType = 0;    ///< the module being left
    int targetModuleType = 0; ///< the module being opened (1: the main view)
    std::string targetModuleName;
    int targetModuleArg = 0; ///< module 14's world number
    bool isFirstLoading = false;
    std::string prevModuleName; ///< the target of the last loading scene destroyed
    int prevModuleArg = 0;
    /// The folder of the content module running now (its "animation/" files stay loaded while it runs); empty
    /// while no content module has named one.
    std::string curModuleFolder;

    std::vector<std::string> loadSheets;    ///< ".plist" sheets of the target, loaded asynchronously
    std::vector<std::string> loadSkeletons; ///< skeletal data of the target, loaded asynchronously
    std::vector<std::string> loadLegacy;    ///< legacy-engine armature files of the target
    std::vector<std::string> mainSkeletons; ///< extra files loaded only for the main view
    std::vector<std::string> mainSheets;
    std::vector<std::string> keepSheets; ///< the current module folder's files, kept loaded
    std::vector<std::string> keepSkeletons;
    std::vector<std::string> keepLegacy;
    std::vector<std::string> dropSheets; ///< released by the next loading scene
    std::vector<std::string> dropSkeletons;
    std::vector<std::string> dropLegacy;

    /// The process's record.
    static KWLoadingModuleData& shared();
    /// Back to a fresh process's state (tests).
    static void reset();

    /// Module 13, or the main view to and from module 14: these transitions show the cloud, not the mascot.
    bool isCloudMode() const;
    /// The layout file of the mascot's transition, in the "aniloading/" folder: "LoadingA.cfg" or "LoadingB.cfg".
    std::string transitionLayoutName() const;
};

/// Whether leaving `cur` for `target` releases what `cur` kept loaded: reopening the same module (other than the
/// main view), and leaving the world map (14) or module 15 for anything but the main view, or entering them from
/// anything but the main view.
bool isDropKeptResources(int cur, int target);

/// A welcome campaign of "loading/loading.info" that may be shown now.
struct LoadingCampaign {
    int32_t id = 0;        ///< "mid"
    int32_t showTimes = 0; ///< "sc": how many first launches show it
    int64_t begin = 0;     ///< "bt", seconds since the epoch
    int64_t end = 0;       ///< "et"
};

/// Reads the text of "loading/loading.info" (JSON: "haveimg" ≥ 1 and an object "info" with "bt", "et", "sc" and
/// "mid"; "sc" and "mid" are also taken from the top level when "info" lacks them). The campaign when the text
/// is valid and `now` lies within [bt, et]; none otherwise (no log line: the default background is the normal
/// case). Any thread.
std::optional<LoadingCampaign> parseLoadingInfo(const std::string& text, int64_t now);
