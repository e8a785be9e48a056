/*
 * Plays one or two sounds in a row, the name and then the line, and moves on when the audio
 * adapter reports an end. doNpcSay stores the paths and picks the first step; doAudioSayEnd
 * compares the reported key with them and either starts the line or tells the target. A path is
 * cleared once its sound has ended, so a repeated report no longer matches.
 */
#include "scenes/NpcSay.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefString.h"
#include "engine/files/FileUtils.h"
#include "resources/ArmatureDataDeal.h"
#include "scenes/ConfigDiagnostics.h"
#include "scenes/SoundUtil.h"

NpcSay* NpcSay::create() {
    auto* say = new NpcSay();
    say->autorelease();
    return say;
}

NpcSay::~NpcSay() = default;

void NpcSay::doNpcSay(std::string path, int nameMode, engine::Ref* newTarget, engine::SEL_CallFuncO lineEnd,
                      engine::SEL_CallFuncO nameEnd) {
    // Stored before the call below, which may already start the name.
    nameEndCallback = nameEnd;
    doNpcSay(std::move(path), nameMode, newTarget, lineEnd);
}

void NpcSay::doNpcSay(std::string path, int nameMode, engine::Ref* newTarget, engine::SEL_CallFuncO lineEnd) {
    ENGINE_ASSERT_ENGINE_THREAD();
    target = newTarget;
    nameDone = true;
    lineEndCallback = lineEnd;
    IAudioAdapter* audio = SoundUtil::getInstance();
    namePath = audio->getbabynamepath();
    speechPath = std::move(path);
    if (!speechPath.empty() && !engine::FileUtils::getInstance()->isFileExist(speechPath)) {
        // The host may still have the sound (downloaded content); it reports the end either way.
        engine::logWarning("[speech] sound file %s not found; asking the host to play it anyway", speechPath.c_str());
        JudgeAndNoticeWord(true, "音频名字文件错误：%s", speechPath.c_str());
    }
    if (speechPath.empty()) {
        notify(lineEndCallback, speechPath);
        return;
    }
    withName = nameMode == 1;
    if (withName && !namePath.empty() && ArmatureDataDeal::sharedDataDeal()->isFileExistExt(namePath)) {
        stage = 1;
        nameDone = false;
        playKey(namePath);
        return;
    }
    // A name path left here would let doAudioSayEnd take the name's key for the end of the line.
    namePath.clear();
    stage = 2;
    playKey(speechPath);
}

void NpcSay::playKey(const std::string& path) {
    SoundUtil::getInstance()->play(path, path, static_cast<engine::SEL_CallFuncO>(&NpcSay::doAudioSayEnd), this);
}

void NpcSay::notify(engine::SEL_CallFuncO callback, const std::string& text) {
    // Both references keep the receiver and this object alive until the callback returns.
    if (target && callback) {
        // The callback may start another line or drop this object's owner.
        engine::RefPtr<engine::Ref> receiver = target;
        engine::RefPtr<NpcSay> self(this);
        (receiver.get()->*callback)(engine::RefString::create(text));
    }
}

void NpcSay::doAudioSayEnd(engine::Ref* keyObject) {
    auto* keyText = dynamic_cast<engine::RefString*>(keyObject);
    if (!keyText) {
        return;
    }
    const std::string key = keyText->getString();
    if (key.empty() || (key != speechPath && key != namePath)) {
        return;
    }
    if (!withName || stage != 1) {
        stage = 0;
        // The path is copied and cleared before the callback, which may start a new line; clearing
        // it afterwards would wipe that line's path.
        const std::string ended = speechPath;
        speechPath.clear();
        notify(lineEndCallback, ended);
        return;
    }
    namePath.clear();
    stage = 2;
    nameDone = true;
    notify(nameEndCallback, key);
    // The name-end callback may have stopped this line or started another one.
    if (stage == 2 && !speechPath.empty()) {
        playKey(speechPath);
    }
}

void NpcSay::doStopNpcSay() {
    // The target goes first, so an end reported from inside `stop` finds nobody to call.
    removeTaget();
    IAudioAdapter* audio = SoundUtil::getInstance();
    if (!namePath.empty()) {
        audio->stop(namePath);
    }
    if (!speechPath.empty()) {
        audio->stop(speechPath);
    }
}

void NpcSay::removeTaget() {
    target.reset();
}
