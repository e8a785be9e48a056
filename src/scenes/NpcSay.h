#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

#include <string>

/// Plays the sound of one spoken line through the audio adapter and reports its end; with name mode 1 the child's
/// recorded name is said first.
///
/// Sounds are played with their path as their key, and this object waits for the key's end (the adapter retains
/// it while the key is registered). The target is retained from `doNpcSay` until `doStopNpcSay`, `removeTaget`
/// or destruction; callbacks receive an autoreleased engine::RefString with the sound's path. Engine thread only.
class NpcSay : public engine::Ref {
public:
    /// Autoreleased.
    static NpcSay* create();
    ~NpcSay() override;

    /// Starts a line. An empty `path` plays nothing and calls `lineEnd` at once (inside this call). A file that
    /// cannot be found is reported with a log line and asked of the host anyway, which reports its end.
    void doNpcSay(std::string path, int nameMode, engine::Ref* target, engine::SEL_CallFuncO lineEnd);
    /// As above; `nameEnd` is called when the name part has ended and stays stored for later lines.
    void doNpcSay(std::string path, int nameMode, engine::Ref* target, engine::SEL_CallFuncO lineEnd,
                  engine::SEL_CallFuncO nameEnd);
    /// The end of a sound, by key (an engine::RefString), as the adapter reports it. Other keys are ignored.
    void doAudioSayEnd(engine::Ref* keyObject);
    /// Stops the name and the line and drops the target; later end reports call nothing.
    void doStopNpcSay();
    void removeTaget();

    /// False exactly while the name part plays.
    bool isNameDone() const { return nameDone; }
    /// 0 idle or finished, 1 the name is playing, 2 the line is playing.
    int getStage() const { return stage; }
    const std::string& getSpeechPath() const { return speechPath; }
    const std::string& getNamePath() const { return namePath; }

private:
    NpcSay() = default;
    void playKey(const std::string& path);
    void notify(engine::SEL_CallFuncO callback, const std::string& text);

    bool nameDone = false;
    bool withName = false;
    int stage = 0;
    std::string speechPath;
    std::string namePath;
    engine::RefPtr<engine::Ref> target;
    engine::SEL_CallFuncO lineEndCallback = nullptr;
    engine::SEL_CallFuncO nameEndCallback = nullptr;
};
