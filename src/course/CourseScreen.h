#pragma once

#include <functional>
#include <string>

/// What the course scene asks of the two full-screen layers it switches between (the transfer screen and the
/// course line screen). A layer that does not implement it is shown but hears no messages. Engine thread only.
class CourseScreen {
public:
    /// A message of the platform's mailbox (`voraScene::updateMsg`); names the screen does not know are ignored.
    virtual void updateMsg(const std::string& name) = 0;
    /// The mascot says the configured line of `audioFolder`. The transfer screen is never given `onEnd` (it is
    /// empty there).
    virtual void pelSpeak(const std::string& audioFolder, bool interrupt, const std::function<void()>& onEnd,
                          bool withMascot) = 0;

protected:
    ~CourseScreen() = default;
};
