#pragma once

#include "characters/TouchArmature.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "resources/ArmatureDataDeal.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Speak;

/// One NPC of a scene file, converted to the layer's display profile.
struct _bgNpcStuct {
    std::string npcId;                      ///< field 7, or the name when not given; also the NPC's list key
    std::string armName;                    ///< field 0 (the catalogue's armature when the catalogue knows the name)
    std::string infoB;                      ///< field 4, second element; kept for the layer's users
    std::string infoA;                      ///< field 4, first element; kept for the layer's users
    engine::RefPtr<TouchArmature> armature; ///< null until the layer creates it (or when creation failed)
    float scale = 1.0f;
    int type = 0;
    float x = 0.0f;
    float y = 0.0f;
    int idleIndex = 0;  ///< field 5, first element; the character starts with it
    int touchIndex = 1; ///< field 5, second element; negative: no touch callbacks through the layer
    int faceA = 0;      ///< field 6: the NPC is mirrored when the two differ
    int faceB = 0;
    int xOffset = 0;                ///< the scene's wide-screen x offset, stored for the layer's users
    int zOrder = -1;                ///< field 8; below 1 means the automatic stacking order
    bool outsideControlled = false; ///< field 9 is 1: handed to the outside controller instead of being added
};

/// NPCs in file order with their list keys.
using BgNpcList = std::vector<std::pair<std::string, _bgNpcStuct>>;

/// First argument of the outside controller.
enum bgLyCbType {
    BG_LY_NPC_CREATED = 0, ///< an outside-controlled NPC was created (with the NPC, empty text)
    BG_LY_EVENT = 1,       ///< a custom event of a refresh file starts (no character, the event text)
    BG_LY_EVENT_STOP = 2,  ///< a custom event of the sequence is stopped (no character, the event text)
};

/// One step of a refresh sequence.
struct bgLyActions {
    enum Kind { SpeakAction = 0, PlayAction = 1, MoveAction = 2, SubFileAction = 3, CustomEventAction = 4 };
    int kind = CustomEventAction;
    std::string npcName;   ///< NPC or special character (speak, play, move)
    std::string speech;    ///< speech reference (speak)
    int animIndex = 0;     ///< played once (play)
    int nextIndex = 0;     ///< looped afterwards (play)
    bool keepNext = false; ///< `nextIndex` also becomes the NPC's idle animation (play)
    std::string text;      ///< sub-file path (sub-file) or event text (custom event)
    float targetX = 0.0f;  ///< destination in points (move)
    float targetY = 0.0f;
    float duration = 0.0f; ///< seconds (move)
};

/// What a scene file says, before the layer acts on it.
struct BgSceneFile {
    std::string bgName;  ///< empty or "null" for no background picture
    std::string bgMusic; ///< empty for no music
    std::string particleName;
    float particleX = 0.0f;
    float particleY = 0.0f;
    float particleScale = 1.0f;
    bool extraPosSet = false;
    int extraPosX = 0;
    int extraPosY = 0;
    float extraScale = 1.0f;
    BgNpcList npcs;
};

/// A themed scene composed from one scene file: a background picture, optional background music, an optional
/// particle effect and NPCs (touchable characters with an identity, position, scale, idle animation, facing and
/// stacking order), plus refresh files that change the scene and play short scripted sequences on it.
///
/// Scene file (lines and fields as the configuration format cuts them: carriage returns and spaces removed, blank
/// lines and empty pieces dropped; "null" for an absent value):
///     line 0:  background "|" music "|" particle name,x,y,scale "|" [x,y,scale]   (fields 0-2 required;
///              the music field is also the wide-screen shift flag when it reads as the integer 1)
///     others:  name "|" type "|" x,y "|" scale "|" infoA,infoB "|" idle,touch "|" faceA,faceB "|" npcId "|"
///              zOrder "|" outside   (at least five fields; a coordinate may be [name]: that character's)
/// Positions are in the 1024-wide design and pass through the display profile of the layer's interface type.
///
/// Refresh file: line 0 the sequence ("|"-separated items: path.cfg, event, npc,speech, npc,index,next,
/// npc,seconds,x,y), line 1 keys of NPCs to remove, line 2 a scene file to merge (relative to the refresh file),
/// line 3 (optional) immediate commands. One refresh runs at a time; a new one stops the running one. The end
/// callback runs when the sequence is over (at once for an empty or unreadable file).
///
/// Callbacks come as member functions of a retained target, as function objects and as script handlers (owned by
/// the layer once passed, removed when replaced and on destruction). Touches of NPCs go to the target's functions
/// and then to the touch handler with ("touchBegan" | "touchMove" | "touchEnd", NPC as "TouchArmature"). The
/// outside controller receives (bgLyCbType, character or none, text); its script form returns the delay of a
/// custom event in seconds. Script numbering: 0 an outside NPC created, 1 an immediate event of line 3, 2 an
/// event of the sequence (at its start, where a returned number is its delay, and when it is stopped).
///
/// The NPC characters and the speech controller are retained by the layer; leaving the scene releases the touch
/// target, clears the speech, stops the actions, removes every child and empties the NPC list. Bad scene and
/// refresh files build nothing (a refresh file ends at once) with one "[bgscene]" log line naming the file.
/// Engine thread only; every callback runs on the engine thread from touches, animation ends, sounds or timers.
class BasicBgLayoutLayer : public engine::Layer {
public:
    /// Receives (kind, character or null, text); returns a delay in seconds (used for custom events).
    using OutsideControlFunc = std::function<float(bgLyCbType, TouchArmature*, const std::string&)>;

    /// Builds the scene of `scenePath`, with pictures, sounds and particles in `sceneFolder` and NPC speech
    /// configurations under `speechRoot`. Autoreleased; a scene file that fails gives an empty layer. An empty
    /// `scenePath` builds nothing yet: callers set their controllers first and then call `setBackGround`.
    static BasicBgLayoutLayer* create(const std::string& scenePath, const std::string& sceneFolder,
                                      const std::string& speechRoot, USE_INTERFACE_TYPE interfaceType);
    ~BasicBgLayoutLayer() override;

    bool init() override;
    void onExit() override;

    // --- the scene -----------------------------------------------------------------------------------------
    /// Builds the background, the NPCs, the particles and the music of the scene file.
    void setBackGround(const std::string& scenePath, const std::string& sceneFolder);
    /// Reads a scene file (through the search paths): `npcs` is emptied first and keeps the NPCs read before a bad
    /// line; on success the layer takes the file's music, particle and extra-position values. `flag` is kept for
    /// callers. False (with a log line) for a missing, empty or bad file.
    bool readConfigFromPath(const std::string& scenePath, BgNpcList& npcs, std::string& bgName, bool flag);
    /// The scene-file rules applied to a text; `source` names it in the log line. `out.npcs` keeps the NPCs read
    /// before a bad line. Reads the positions of the layer's characters for [name] coordinates.
    bool parseSceneText(const std::string& text, const std::string& source, BgSceneFile& out) const;

    // --- NPCs and special characters -------------------------------------------------------------------------
    /// The first NPC whose key equals the catalogue's name for `name` (`doGetV50AnimationRealID`), or null. Valid
    /// until the NPC list changes.
    _bgNpcStuct* dogetNPCbyName(const std::string& name);
    _bgNpcStuct* dogetNPCbyType(int type);
    /// Null outside 0 … count − 1.
    _bgNpcStuct* getNpcInfoByIndex(int index);
    int getNpcListCount() const { return static_cast<int>(npcList.size()); }
    /// The NPC by name, else with `alsoSpecial` the special character of that name; null when none.
    TouchArmature* getTouchArmature(const std::string& name, bool alsoSpecial);
    void setNpcTouchEnable(const std::string& name, bool enable);
    /// Shows or hides the NPC and turns its touches on or off with it.
    void setNpcVisible(const std::string& name, bool visible);
    void setAllTouchEnable(bool enable);
    /// Full path of the background picture; its name before the scene is built.
    const std::string& getbgImg() const { return bgPath; }
    const BgNpcList& getNpcList() const { return npcList; }

    /// Stores and retains `character` under `name` (releasing one stored before); ignored for an empty name or no
    /// character.
    void setSpeicalToucharmture(const std::string& name, TouchArmature* character);
    TouchArmature* getSpeicalToucharmture(const std::string& name);
    void removeSpecialToucharmture(const std::string& name);
    void removeAllSpecialToucharmture();
    /// Names a speech configuration path for "[key]" speech references; ignored for an empty key.
    void setSpecialAudio(const std::string& key, const std::string& cfgPath);

    // --- callbacks -------------------------------------------------------------------------------------------
    /// Retains `target` (releasing the previous one) and stores the three functions called with the touched NPC.
    virtual void SetTagetAndCall(engine::Ref* target, engine::SEL_CallFuncO began, engine::SEL_CallFuncO moved,
                                 engine::SEL_CallFuncO ended);
    /// Replaces the touch handler (the previous one is removed from the script engine; 0 for none).
    void SetTargetAndCallLua(int handler);
    void setOutsideControlCallBack(OutsideControlFunc control);
    /// Replaces the script outside controller (the previous one is removed; 0 for none).
    void setOutsideControlCallBackLua(int handler);
    int getTouchScriptHandler() const { return touchScriptHandler; }
    int getOutsideScriptHandler() const { return outsideScriptHandler; }
    int getRefreshScriptHandler() const { return refreshScriptHandler; }

    // Registered as every touchable NPC's callbacks (the NPC is passed).
    virtual void ArmatrueTouchBegan(engine::Ref* object);
    virtual void ArmatrueTouchMove(engine::Ref* object);
    virtual void ArmatrueTouchEnd(engine::Ref* object);

    // --- speech ----------------------------------------------------------------------------------------------
    /// Cancels and drops the layer's speech controller.
    void clearSpeak();
    /// The character returns to its idle animation when it is one of the NPCs.
    void npcSpeakNormalEnd(engine::Ref* character);
    /// The speech controller, null until a refresh needs one.
    Speak* getSpeak() const { return speak.get(); }

    // --- refresh actions -------------------------------------------------------------------------------------
    /// Loads the refresh file `path` (through the search paths) and starts it; `end` runs when it is over.
    void refreshAction(const std::string& path, std::function<void()> end);
    /// The same with a script end handler (owned from now on; called once without arguments, then removed).
    void refreshActionLua(const std::string& path, int handler);
    /// Stops the running action and puts its NPC back to idle (a walking NPC at its destination).
    void stopCurRefreshAction();
    /// Runs the action at `actionIndex`, or ends the refresh after the last one.
    void startShowRefreshAction();
    /// Advances to the next action (the argument is not used).
    void startIntoNextDelay(float unused);
    void showOneActionEnd(engine::Ref* character);
    void showMoveActionEnd();
    void npcSpeakEndToNext(engine::Ref* character);
    /// The refresh is over: no refresh runs and the end callback is called.
    void RefreshActionEnd(float unused);

    /// The items of a sequence line (line 0 of a refresh file), positions read from the layer's characters now.
    std::vector<bgLyActions> parseRefreshActions(const std::string& line) const;
    /// The lines of a refresh text.
    static std::vector<std::string> splitRefreshLines(const std::string& text);

    const std::string& getRefreshPath() const { return refreshPath; }
    const std::vector<bgLyActions>& getActions() const { return actions; }
    int getActionIndex() const { return actionIndex; }
    USE_INTERFACE_TYPE getInterfaceType() const { return interfaceType; }

    // Values of the scene file (line 0), converted.
    const std::string& getBgMusic() const { return bgMusic; }
    const std::string& getParticleName() const { return particleName; }
    float getParticleX() const { return particleX; }
    float getParticleY() const { return particleY; }
    float getParticleScale() const { return particleScale; }
    bool getExtraPosSet() const { return extraPosSet; }
    int getExtraPosX() const { return extraPosX; }
    int getExtraPosY() const { return extraPosY; }
    float getExtraScale() const { return extraScale; }

protected:
    BasicBgLayoutLayer() = default;

    void takeSceneValues(const BgSceneFile& scene);
    /// Picks the plain or the "os5-" picture of `name` in the scene folder for this screen.
    std::string chooseBackgroundPath(const std::string& name) const;
    void addBackground(const std::string& path, const std::string& name);
    /// Creates the NPC's character and places it (or hands it to the outside controller).
    void placeNpc(_bgNpcStuct& npc, int autoZ, bool create);
    void addParticles();
    /// The resolved music path of the current `bgMusic` name (empty when none).
    std::string resolveMusic() const;
    /// Tells the native controller (`nativeKind`) and then the script controller (`scriptKind`).
    void callOutside(bgLyCbType nativeKind, int scriptKind, TouchArmature* character, const std::string& text);
    /// The NPC (with a character) or else the special character of that name, for [name] positions.
    const TouchArmature* findCharacter(const std::string& name) const;
    void routeTouch(engine::Ref* object, engine::SEL_CallFuncO BasicBgLayoutLayer::*selector, const char* event);
    _bgNpcStuct* npcByKey(const std::string& key);
    /// The configuration path of a speech reference, or empty when it names none.
    std::string resolveSpeech(const std::string& speech) const;
    void ensureSpeak();
    /// Turns the character of a "face#name#direction" text; false when the text is no such form.
    bool applyFace(const std::string& text);
    void mergeSceneFile(const std::string& relative);
    void runImmediateCommand(const std::string& command);
    /// The float delay of a custom action: the native controller's, replaced by the script's number.
    float customEventDelay(const std::string& text);

    USE_INTERFACE_TYPE interfaceType = INTERFACE_TYPE_CURRENT;
    std::string speechRoot;
    std::string sceneFolder;
    std::string bgPath;
    std::string bgMusic;
    std::string particleName;
    float particleX = 0.0f;
    float particleY = 0.0f;
    float particleScale = 1.0f;
    bool extraPosSet = false;
    int extraPosX = 0;
    int extraPosY = 0;
    float extraScale = 1.0f;
    BgNpcList npcList;
    engine::RefPtr<engine::Ref> touchTarget;
    engine::SEL_CallFuncO touchBeganFn = nullptr;
    engine::SEL_CallFuncO touchMovedFn = nullptr;
    engine::SEL_CallFuncO touchEndedFn = nullptr;
    int touchScriptHandler = 0;
    OutsideControlFunc outsideControl;
    int outsideScriptHandler = 0;
    std::map<std::string, engine::RefPtr<TouchArmature>> specialArmatures;
    std::map<std::string, std::string> specialAudio;
    engine::RefPtr<Speak> speak;

    std::string refreshPath;
    std::function<void()> refreshEnd;
    int refreshScriptHandler = 0;
    std::vector<bgLyActions> actions;
    int actionIndex = 0;
    /// Changes whenever a refresh starts or stops, so that work begun before (a controller's call, a walk's end)
    /// can tell that it no longer belongs to the refresh running.
    unsigned refreshRun = 0;
    /// Sub-file actions being opened inside one another right now.
    int subFileDepth = 0;
};

/// Offers the layer to content scripts as the class "BasicBgLayoutLayer" (derived from "cc.Node"):
/// `BasicBgLayoutLayer.create (scenePath, sceneFolder, speechRoot, interfaceType)`, `setBackGround (scenePath,
/// sceneFolder)`, the script handlers
/// `SetTargetAndCallLua`, `setOutsideControlCallBackLua` and `refreshActionLua (path, handler)` (handler ids from
/// `cc.registerHandler`, owned by the layer once passed), `stopCurRefreshAction`, `getTouchArmature (name[,
/// alsoSpecial])`, `getSpeicalToucharmture`, `setSpeicalToucharmture (name, character)`,
/// `removeSpecialToucharmture`, `setSpecialAudio (key, path)`, `setNpcTouchEnable`, `setNpcVisible`,
/// `setAllTouchEnable`, `getNpcListCount`, `getbgImg`, `getRefreshPath`, `clearSpeak`. Adds a module to every
/// script engine from now on; a second call does nothing. Engine thread.
void registerBasicBgLayoutLayerScriptBindings();
