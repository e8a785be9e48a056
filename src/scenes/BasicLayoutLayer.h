#pragma once

#include "characters/TouchArmature.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"

#include <string>
#include <utility>
#include <vector>

/// One character line of a layout file, converted to the current display profile.
struct _ConFigstuct {
    std::string extra; ///< field 4 ("null" reads as empty); kept for callers, the layer does not use it
    engine::RefPtr<TouchArmature> armature; ///< created by `setBackGround`; null before (or when creation failed)
    float scale = 1.0f;
    int type = 0; ///< 1 marks the mascot
    float x = 0.0f;
    float y = 0.0f;
};

/// Entries in file order, each with its (mapped) character name.
using ArmConfigList = std::vector<std::pair<std::string, _ConFigstuct>>;

/// A layer laid out from a layout file: one background picture and a row of touchable characters with their
/// type, position and scale.
///
/// Layout file (lines and fields as the configuration format cuts them: carriage returns and spaces removed, blank
/// lines and empty fields dropped):
///     line 0:   background picture name ["|" 1 to shift every character right by the wide-screen span]
///     others:   name "|" type "|" x,y "|" scale "|" extra  [further fields ignored]
/// A character line with fewer than five fields, an empty name or a position without two elements ends the
/// reading; the file then counts as unreadable and nothing is built. Positions are configured for the
/// 1024-wide design and pass through the display profile's transforms (or the old coordinate rules with
/// `legacyCoords`).
///
/// Derived layers receive the characters' touches and movement ends through the four pure operations. The
/// characters are children of the layer and retained by their entries; leaving the scene clears the entries.
/// Engine thread only.
class BasicLayoutLayer : public engine::Layer {
public:
    bool init() override;
    void onExit() override;

    /// Reads the layout file (through the search paths) into `bgName` and `armConfigs`. False for a missing or
    /// empty file and for a bad character line (the entries before it stay).
    bool readConfigFromPath(std::string path);
    /// Builds the background (from `pictureFolder`) and the characters of the layout file. A file that cannot
    /// be read builds nothing. `unused` is kept for callers.
    void setBackGround(const std::string& layoutPath, const std::string& pictureFolder, bool unused, bool legacyCoords);

    /// The first entry of type 1 (the mascot), or null. Valid until the entries change.
    _ConFigstuct* dogetPelArmConfig();
    /// The first entry named as the catalogue maps `animName` (`doGetV50AnimationRealID`), or null.
    _ConFigstuct* dogetArmConfigbyName(const std::string& animName);
    /// Stops every entry's character, keeping its state.
    void stopAllchildArm();
    /// Full path of the background picture in use; empty when there is none.
    const std::string& getBackGrondPath() const { return bgPath; }
    const std::string& getBgName() const { return bgName; }
    const ArmConfigList& getArmConfigs() const { return armConfigs; }

    /// The reading rules above applied to a layout text; `configs` is cleared first and keeps the entries read
    /// before a bad line. Needs the resource manager (display profile, catalogue). Engine thread.
    static bool parseLayoutText(const std::string& text, bool legacyCoords, std::string& bgName,
                                ArmConfigList& configs);

    // Callbacks of every character the layer creates (the character is passed).
    virtual void ArmatrueTouchBegan(engine::Ref* object) = 0;
    virtual void ArmatrueTouchMove(engine::Ref* object) = 0;
    virtual void ArmatrueTouchEnd(engine::Ref* object) = 0;
    virtual void ArmatrueFinished(engine::Ref* object) = 0;

protected:
    BasicLayoutLayer() = default;

    /// Picks the plain or the "os5-" picture of `bgName` in `pictureFolder` for this screen.
    std::string chooseBackgroundPath(const std::string& pictureFolder) const;
    void addBackground(const std::string& path);
    void addCharacters();

    ArmConfigList armConfigs;
    std::string bgName;
    std::string bgPath;
    bool legacyCoords = false;
};
