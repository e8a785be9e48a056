#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Button;
class Node;
} // namespace engine

class NpcSay;
class TouchArmature;

/// One saying of the speech collection: its key and its texts (the action text and the optional nick text).
struct _singleCfgInfo {
    std::string key;
    std::string actionText;
    std::string nickText;
};

/// One step of a composite saying.
struct SpeakStep {
    float time = 0.0f; ///< seconds from the start of the saying
    std::string animName;
    int animIndex = 0;
    int loop = 1;
    std::string extra; ///< the step line's third field, kept as read
};

/// An action text read: the header (animation, sound, bubble, name mode) and the step lines.
struct SpeakActionText {
    std::string animName = "null"; ///< "null": no animation, only the sound
    std::string soundName;         ///< file name in the saying's folder; empty for none
    bool bubble = false;
    int nameMode = 0; ///< 1: the child's recorded name is said first
    std::vector<SpeakStep> steps;
    size_t lineCount = 0;
};

/// Arguments of the record form of `sayCfg`.
struct _SpeakVo {
    TouchArmature* armature = nullptr;
    std::string cfgPath;
    engine::Ref* target = nullptr;
    std::string aniSound;
    engine::SEL_CallFunc endCallback = nullptr;
    bool canInterrupt = true;
    std::string endAnimName;
    int endAnimIndex = 0;
    int endAnimLoop = 0;
    int waitAudioEnd = 0;
};

/// Makes a touchable character say one configured line: the line's sound (after the child's recorded name when the
/// line asks for it), the character's animations in step with it, an optional picture bubble, and a completion
/// callback 0.042 seconds after the saying is over.
///
/// A saying is named by a configuration path. Its content is the record of the shared speech collection whose key
/// is the path's last part (the sound and bubble then come from the path's parent folder), or else the files
/// "action.txt" (or "action.cfg") and "nick.cfg" in the path's own folder. Three kinds: a single saying (one
/// header line: a looping animation while the sound plays), a composite saying (step lines that switch animations
/// at given times, or on movement ends without sound) and a three-phase saying (an animation the catalogue does not
/// place, on a character with at least three movements: movement 0 once, 1 looping while the sound plays, 2 once).
///
/// A saying that is refused (busy, lower priority) or cannot start (no readable action text) changes nothing,
/// the second with a log line; the sayings answer whether they started. An accepted saying cancels the one in
/// progress without its callback. The character and the callback target are retained while stored; the owner
/// retains this object and calls `cancelMyAction` when its scene closes. Engine thread only; timing is on the
/// engine scheduler.
class Speak : public engine::Ref {
public:
    /// Autoreleased.
    static Speak* create();
    ~Speak() override;

    // --- sayings: true when the saying started --------------------------------------------------------------
    /// Accepted by the stored can-interrupt flag; the callback takes no argument.
    bool sayCfg(TouchArmature* armature, const std::string& cfgPath, engine::Ref* target,
                engine::SEL_CallFunc endCallback, int nameAnimIndex, const std::string& nameAnimName, bool canInterrupt,
                bool waitAudioEnd, int priority);
    /// Accepted by `canInterrupt`; the callback receives the character. `unused` is kept for callers.
    bool sayCfg(TouchArmature* armature, const std::string& cfgPath, engine::Ref* target,
                engine::SEL_CallFuncO endCallback, int unused, int nameAnimIndex, const std::string& nameAnimName,
                bool canInterrupt, bool waitAudioEnd, int priority);
    /// As the first form; `aniSound` goes with every animation the character is asked to play.
    bool sayCfg(TouchArmature* armature, const std::string& cfgPath, const std::string& aniSound, engine::Ref* target,
                engine::SEL_CallFunc endCallback, int nameAnimIndex, const std::string& nameAnimName, bool canInterrupt,
                bool waitAudioEnd, int priority);
    /// The third form with no name animation and priority 0; the record's end animation plays after the saying.
    bool sayCfg(const _SpeakVo& vo);
    /// Accepted by `canInterrupt`; `scriptHandler` (owned from now on; removed when refused) receives the
    /// character as "TouchArmature", or 0 without one.
    bool sayCfgLua(TouchArmature* armature, const std::string& cfgPath, const std::string& aniSound, int scriptHandler,
                   int nameAnimIndex, const std::string& nameAnimName, bool canInterrupt, bool waitAudioEnd,
                   int priority);
    /// The common body of the sayings: the bubble goes on `layer` (not retained), or on the character without one.
    /// Refused while a saying that may not be interrupted is in progress.
    bool sayWithPaoPao(TouchArmature* armature, engine::Node* layer, const std::string& cfgPath,
                       const std::string& aniSound, engine::Ref* target, engine::SEL_CallFunc endCallback,
                       int nameAnimIndex, const std::string& nameAnimName, bool canInterrupt);
    /// One animation (looping) and one sound, no configuration; `nameMode` says the child's name first. The
    /// character is not held.
    bool sayOnlyAudio(TouchArmature* armature, const std::string& animName, int index, const std::string& soundPath,
                      bool nameMode, engine::Ref* target, engine::SEL_CallFunc endCallback);

    /// Abandons the saying at once: stops its sound, removes its bubble, drops character, target and callbacks
    /// without calling any.
    void cancelMyAction();
    bool isCanIntterrupt() const { return canInterrupt; }
    bool getIsSpeaking() const { return isSpeaking; }
    int getPriority() const { return priority; }
    /// The bubble on screen, or null.
    engine::Node* getBubble() const { return bubble.get(); }

    /// Every occurrence of `from` in a saying's text becomes `to` before the text is read; a second pair with the
    /// same `from` replaces the first. Empty texts are ignored.
    void addChangeEvent(const std::string& from, const std::string& to);
    void clearAllChangeEvent() { replacements.clear(); }

    // --- the shared speech collection -----------------------------------------------------------------------
    /// Replaces the collection by the records of the file `path` (through the search paths); a missing file
    /// leaves it empty. Records are separated by "-----"; a record is key "#####" action text ["#####" nick
    /// text]; the first record of a key wins. Unreadable records are left out with one log line for the file.
    static void readCfgByPath(const std::string& path);
    static void clearCfg();
    /// The records of a collection text; `source` names it in the log line about unreadable records.
    static std::map<std::string, _singleCfgInfo> parseCfgCollection(const std::string& text, const std::string& source);
    /// The collection key of the configuration path `path` ("a/b/" has key "b" and folder "a/"), or empty when
    /// the collection has no such record; `dir` receives the folder when the path has one.
    static std::string getSingleCfgKey(const std::string& path, std::string& dir);
    static const std::map<std::string, _singleCfgInfo>& getCfgCollection() { return m_cfgInfoCollect; }
    /// An action text: the header line (animation, sound, bubble flag, name mode) and step lines
    /// (time | animation,index[,loop] | extra). False for a text without lines.
    static bool parseActionText(const std::string& text, SpeakActionText& out);

private:
    Speak();

    /// What a saying needs before anything changes: its folder, its action text read and parsed, its nick text.
    struct Prepared {
        std::string folder;
        SpeakActionText action;
        std::string nickText;
    };
    /// Finds and reads the saying `cfgPath`; false (with a log line) when it has no readable action text.
    bool prepare(const std::string& cfgPath, Prepared& out) const;
    bool accepts(int givenPriority, bool interruptible);
    void acceptSaying(int givenPriority, bool wait);
    void start(const Prepared& prepared, TouchArmature* character, engine::Node* parent, const std::string& cfgPath,
               const std::string& sound, engine::Ref* newTarget, engine::SEL_CallFunc callback, int nameIndex,
               const std::string& nameName, bool interruptible);
    void startSingle();
    void startComposite(const Prepared& prepared);
    void showBubble(const std::string& picture);
    void removeBubble();
    void removeScriptHandler();
    bool hasCompletionCallback() const;
    void scheduleEndDelay();
    void stopStepTimer();
    void startStepTimer(float interval);
    void checkNameAudioIsEnd();
    void startCompositeAction();
    void nextAction();
    void exeSayEndCallBack();
    /// A character callback belongs to the saying in progress.
    bool isOwnCharacter(engine::Ref* sender) const;

    // Callbacks of the character, of NpcSay and of the steps.
    void onSpeakSoundEnd(engine::Ref* sender);
    void onSingleLoopAnimEnd(engine::Ref* sender);
    void onMultipleLoopAnimEnd(engine::Ref* sender);
    void onCompositeActMp3End(engine::Ref* sender);
    void on1stMoveEnd(engine::Ref* sender);
    void onSoundAt2ndMovEnd(engine::Ref* sender);
    void on2ndMoveAllEnd(engine::Ref* sender);
    void on3rdMoveEnd(engine::Ref* sender);

    bool isSpeaking = false;
    bool canInterrupt = true;
    bool cancelled = false;
    int priority = 0;
    engine::RefPtr<TouchArmature> armature;
    engine::Node* layer = nullptr;
    engine::RefPtr<engine::Ref> target;
    engine::SEL_CallFunc endCallback = nullptr;
    engine::SEL_CallFuncO endCallbackWithArmature = nullptr;
    int scriptHandler = 0;
    engine::RefPtr<NpcSay> npcSay;
    std::string audioPath;
    std::string aniSound;
    std::string curAnimName;
    int nameMode = 0;
    int nameAnimIndex = -1;
    std::string nameAnimName;
    std::vector<SpeakStep> steps;
    size_t stepIndex = 0;
    bool stepTimeReached = false;
    bool compositeAudioEnded = false;
    bool waitAudioEnd = false;
    bool secondPhaseAudioDone = false;
    engine::RefPtr<engine::Node> bubble;
    engine::RefPtr<engine::Button> bubbleButton;
    std::string endAnimName;
    int endAnimIndex = 0;
    int endAnimLoop = 0;
    std::vector<std::pair<std::string, std::string>> replacements;

    static std::map<std::string, _singleCfgInfo> m_cfgInfoCollect;
};
