#pragma once

#include <functional>
#include <string>
#include <vector>

class BasicBgLayoutLayer;

namespace sim {

/// The part of the "bg-scene" road after the launch: the content module "modules/bgdemo/" is opened behind a
/// loading scene (the mascot's fly-in, the module's animation data, the fly-out), then the module's scene is built
/// by its Lua controller and plays its refreshes; the road names a stage for every step of the sequence, taps an
/// NPC while another walks, and is done when the controller reports that its last refresh ended.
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

private:
    void showModule();
    std::string stageOfCurrentStep() const;
    void tap(BasicBgLayoutLayer* layer, const std::string& npc);
    BasicBgLayoutLayer* layer() const;
    bool scriptFlag(const char* field) const;

    std::function<void(const std::string&)> print_;
    bool opened_ = false;
    bool shown_ = false;
    bool done_ = false;
    int frame_ = 0;
    std::string lastStep_;
    std::string tapped_;
    int touchEndFrame_ = -1;
    float touchX_ = 0.0f;
    float touchY_ = 0.0f;
};

} // namespace sim
