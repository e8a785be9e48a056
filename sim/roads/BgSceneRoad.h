#pragma once

#include <functional>
#include <string>
#include <vector>

class BasicBgLayoutLayer;

namespace sim {

/// The part of the "bg-scene" road after the launch: the content module "modules/bgdemo/" is opened behind a
/// loading scene (the mascot's fly-in, the module's animation data with the legacy engine's, the fly-out), then the
/// module's scene is built by its Lua controller and plays its refreshes; the road names a stage for every step of
/// the sequence, taps the mascot (skeletal) while the cat walks and the legacy cat while the rabbit walks, puts an
/// outline on the mascot for a moment while the rabbit speaks, lets a blur grow on the background once the
/// controller reports that its last refresh ended, and is done when the blur has grown.
/// Engine thread; one per road run.
class BgSceneRoad {
public:
    explicit BgSceneRoad(std::function<void(const std::string&)> print);

    /// Starts the loading scene of the module. False (with a line) when the app cannot open it.
    bool open();
    /// One frame: the stages entered now, in order.
    std::vector<std::string> step(int frame);

    bool isShown() const { return shown_; }
    bool isDone() const { return done_; }
    /// Taps the module's controller answered.
    int tapsAnswered() const;
    /// Each tapped NPC with the movement it plays the frame after the touch ended ("npc:movement").
    const std::vector<std::string>& tapAnswers() const { return tapAnswers_; }

private:
    void showModule();
    std::string stageOfCurrentStep() const;
    void tap(BasicBgLayoutLayer* layer, const std::string& npc);
    void noteTapAnswer();
    bool outline(bool on);
    bool startBackgroundBlur();
    bool backgroundBlurGrown() const;
    BasicBgLayoutLayer* layer() const;
    bool scriptFlag(const char* field) const;

    std::function<void(const std::string&)> print_;
    bool opened_ = false;
    bool shown_ = false;
    bool done_ = false;
    int frame_ = 0;
    std::string lastStep_;
    size_t nextTap_ = 0;
    std::string tapped_;
    int touchEndFrame_ = -1;
    bool answerPending_ = false;
    std::vector<std::string> tapAnswers_;
    float touchX_ = 0.0f;
    float touchY_ = 0.0f;
    int outlineOnFrame_ = -1;
    int outlineOffFrame_ = -1;
    bool blurring_ = false;
    bool blurShown_ = false;
};

} // namespace sim
