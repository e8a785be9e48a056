#pragma once

#include "engine/actions/CallFunc.h"
#include "engine/base/RefPtr.h"
#include "scenes/BasicLayoutLayer.h"

#include <string>

class Speak;
class TouchArmature;

/// The visible part of the loading scene. On the process's first loading it shows the welcome: a background
/// picture (a running campaign's, else the default), the greeting character "wjkx_a1" with its spoken greeting,
/// and the version label; otherwise the mascot's transition laid out by "aniloading/LoadingA.cfg" or
/// "LoadingB.cfg", or the cloud between the main view and the world map.
///
/// Reads the process's module data (KWLoadingModuleData) when it is initialised. The fly-in and fly-out
/// callbacks and the speech controller are retained until the layer leaves the scene. Engine thread only.
class KWLoadingLayer : public BasicLayoutLayer {
public:
    /// Tag of the greeting character.
    static constexpr int kGreetingTag = 2;
    static constexpr const char* kGreetingArmature = "wjkx_a1";
    static constexpr const char* kGreetingSaying = "vora/audio/zov001/";
    static constexpr const char* kCampaignInfo = "loading/loading.info";
    static constexpr const char* kCampaignPicture = "loading/loading.jpg";
    static constexpr const char* kDefaultBackground = "vora/img/bg.png";
    static constexpr const char* kTransitionSound = "common/effect/chuanyue.mp3";
    static constexpr const char* kCloudArmature = "cloudts";

    /// Autoreleased.
    static KWLoadingLayer* create();
    ~KWLoadingLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    /// The mascot flies in (the cloud runs `action` at once), then idles; `action` runs when the fly-in ends.
    /// Without a mascot that can play, `action` runs at once, with a log line.
    void playPELinAni(engine::CallFunc* action);
    /// The mascot flies out; `action` runs when it has.
    void playPELoutAni(engine::CallFunc* action);
    /// The welcome has ended (its sound or its animation, whichever first).
    bool isFirstLoadingEnd() const { return !firstPlaying; }

    int getFirstCounter() const { return firstCounter; }
    TouchArmature* getGreetingCharacter() const;
    /// The cloud character of a cloud transition, or null.
    TouchArmature* getCloud() const { return cloud; }
    /// Full path of the welcome background in use (empty when none could be shown).
    const std::string& getWelcomeBackgroundPath() const { return welcomeBackground; }
    Speak* getSpeak() const { return speak.get(); }

    void ArmatrueTouchBegan(engine::Ref*) override {}
    void ArmatrueTouchMove(engine::Ref*) override {}
    void ArmatrueTouchEnd(engine::Ref*) override {}
    void ArmatrueFinished(engine::Ref*) override {}

private:
    KWLoadingLayer() = default;

    void playNormalTran();
    void playFirstEnterAnim();
    void showWelcomeBackground();
    /// Runs `action` after the mascot plays `index` once, or at once when it cannot.
    void playMascot(int index, engine::SEL_CallFuncO end, engine::CallFunc* action, const char* what);
    void onPELinAniEnd(engine::Ref* sender);
    void onPELoutAniEnd(engine::Ref* sender);
    void onFirstEnterAnimEnd(engine::Ref* sender);
    void pelSayEnd();
    void endOneWelcomePart(TouchArmature* character);

    int inIndex = 0;
    int idleIndex = 1;
    int outIndex = 2;
    int firstCounter = 3;
    bool firstPlaying = false;
    bool cloudMode = false;
    engine::RefPtr<engine::CallFunc> inCallback;
    engine::RefPtr<engine::CallFunc> outCallback;
    engine::RefPtr<Speak> speak;
    TouchArmature* cloud = nullptr; ///< a child
    std::string welcomeBackground;
};
