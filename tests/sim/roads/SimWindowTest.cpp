/*
 * Compares the application's first launch drawn in a real window with the same launch drawn
 * headless, and checks that a mouse click arrives as a touch. The headless run comes first and
 * supplies the reference picture; then a private X server is started, a window is opened on it,
 * and the launch is run again with a callback that clicks the mascot. Without Xvfb, or without a
 * headless picture, the test is skipped. Both runs share one fixed wall clock but have their own
 * data folders, so each is a first launch.
 */
#include "sim/roads/SimWindow.h"
#include "app/AppStart.h"
#include "characters/TouchArmature.h"
#include "engine/base/WallClock.h"
#include "engine/scene/Director.h"
#include "sim/roads/Road.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// SDL's video start connects to the session bus once per process, and libdbus keeps that buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name and ignores leaks whose stack matches the
    // pattern after "leak:".
    return "leak:libdbus-1.so\n";
}

namespace {

const std::string kAssets = std::string(PELORIN_ASSETS_DIR) + "/";

// Searches PATH as a shell would and returns the first executable match, or an empty string. An
// empty element stands for the current directory: ":/usr/bin" tries "./Xvfb" and then
// "/usr/bin/Xvfb".
std::string findXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The "<=" lets a trailing colon count as a last, empty element; substr accepts a start equal
    // to the length.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return {};
}

/// An Xvfb server of its own: it picks a free display itself and names it on a pipe once it accepts clients
/// (-displayfd), so nothing waits on a guess. Stopped (and reaped) by the destructor.
class VirtualDisplay {
public:
    // Does not throw on failure: the reason is left in error_, and display_ stays empty.
    explicit VirtualDisplay(const std::string& xvfb) {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The write end stays open across exec, so the server can be told its number and write
            // to it.
            const std::string fd = std::to_string(fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            // Reached only if exec failed. _exit skips the exit handlers and buffers copied from
            // the test process, which exit would run a second time.
            _exit(127);
        }
        // The parent must give up its copy of the write end; otherwise a server that dies early
        // would not produce an end of file, and the loop below would wait for its time-out.
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            error_ = "cannot start Xvfb";
            return;
        }
        // The server writes its display number and a line feed when it is ready; a cap keeps a broken one from
        // holding the test.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        // The number may arrive in pieces, so reading goes on until the line feed. The 20 s limit
        // applies to each wait.
        while (number.find('\n') == std::string::npos && poll(&ready, 1, 20000) > 0) {
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            error_ = "Xvfb did not name a display";
            return;
        }
        // For "99" and a line feed this gives ":99", the form DISPLAY expects.
        display_ = ":" + number.substr(0, number.find('\n'));
    }

    ~VirtualDisplay() {
        // The test matters: kill with a pid of -1 would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

sim::RoadOptions roadOptions(const std::string& data, const std::string& pictures) {
    sim::RoadOptions o;
    o.content = kAssets;
    o.data = data;
    o.pictures = pictures;
    o.maxFrames = 1200;
    return o;
}

// The pointer refers into `result`, so it is valid only as long as that object. Null means that
// the stage was not recorded.
const engine::Image* stageImage(const sim::RoadResult& result, const std::string& stage) {
    for (const sim::RoadStage& s : result.stages) {
        if (s.name == stage) {
            return &s.image;
        }
    }
    return nullptr;
}

void pushMouse(uint32_t type, uint32_t windowId, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.type = type;
    // Events carry the id of the window they belong to, so the click has to name the window under
    // test.
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

// The welcome in a window on a virtual display: a click on the greeting mascot reaches it as a touch, and the window
// shows what the headless road draws.
TEST(SimWindowTest, WindowShowsTheHeadlessFrameAndAClickReachesTheMascot) {
    const std::string xvfb = findXvfb();
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, tools/setup-debian.sh installs it)";
    }
    // Both runs see the same time, so nothing drawn from the clock can make the pictures differ.
    engine::WallClock::setFixed(1797955200, 8 * 3600);
    testing_support::TempDir headlessData{"window-headless"};
    testing_support::TempDir headlessPictures{"window-headless-pictures"};
    const sim::RoadResult headless =
        sim::runRoad("first-launch", roadOptions(headlessData.slashed(), headlessPictures.slashed()));
    ASSERT_TRUE(headless.ready);
    const engine::Image* expected = stageImage(headless, "welcome");
    ASSERT_NE(expected, nullptr);
    if (expected->isEmpty()) {
        // The fixed clock is global, so it must be released before this early return or later
        // tests would inherit it.
        engine::WallClock::clearFixed();
        GTEST_SKIP() << "no EGL display or GLES2 context on this machine: the headless road draws nothing";
    }

    VirtualDisplay display(xvfb);
    ASSERT_TRUE(display.error().empty()) << display.error();
    // Has to be set before the window is opened, because the X connection is made to whatever
    // DISPLAY names at that moment. The 1 replaces a display that is already set.
    setenv("DISPLAY", display.display().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Declared after `display`, so it is destroyed first, while its X server is still running.
    std::unique_ptr<sim::SimWindow> window = sim::SimWindow::open(1280, 720, AppStart::requestedGLContextAttrs());
    ASSERT_NE(window, nullptr) << "no GLES2 window on " << display.display();

    testing_support::TempDir windowData{"window"};
    testing_support::TempDir windowPictures{"window-pictures"};
    sim::RoadOptions options = roadOptions(windowData.slashed(), windowPictures.slashed());
    options.window = window.get();
    int welcomeFrame = -1;
    int clickFrame = -1;
    bool touched = false;
    const sim::RoadResult windowed = sim::runRoad("first-launch", options, [&](const sim::RoadFrame& frame) {
        // Gives null both when there is no mascot yet and when it is of another type; such frames
        // are passed over.
        auto* mascot = dynamic_cast<TouchArmature*>(frame.loading.mascot);
        if (frame.stage != "welcome" || !mascot) {
            return;
        }
        if (welcomeFrame < 0) {
            welcomeFrame = frame.frame;
        }
        // After the welcome's picture, so the touch cannot change what is compared.
        if (clickFrame < 0 && frame.frame >= welcomeFrame + 50) {
            // Recording the frame also makes the click happen only once.
            clickFrame = frame.frame;
            // The box is in the coordinates of the mascot's parent, hence the conversion through
            // the parent and not through the mascot.
            const engine::Rect box = mascot->getBoundingBox();
            const engine::Vec2 centre = mascot->getParent()->convertToWorldSpace(
                engine::Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2));
            const float frameHeight = engine::Director::getInstance()->getWinSize().height;
            int x = 0;
            int y = 0;
            // World y grows upwards and window y downwards, so y is flipped: in a frame 720 high,
            // 200 becomes 520.
            window->frameToWindow(centre.x, frameHeight - centre.y, x, y);
            pushMouse(SDL_MOUSEBUTTONDOWN, window->windowId(), x, y);
            pushMouse(SDL_MOUSEBUTTONUP, window->windowId(), x, y);
        }
        // Kept once true, because the touch may be held for only a few frames and the callback
        // goes on running after it.
        touched = touched || (clickFrame >= 0 && mascot->getTouchKeep() != nullptr);
    });
    // Comes before the first ASSERT that follows, which could leave the test with the clock still
    // fixed.
    engine::WallClock::clearFixed();
    ASSERT_TRUE(windowed.ready);
    EXPECT_GE(clickFrame, 0) << "the welcome never showed its mascot";
    EXPECT_TRUE(touched) << "the click did not reach the mascot";

    const engine::Image* shown = stageImage(windowed, "welcome");
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->isEmpty()) << "the window's content could not be read";
    // The headless frame is read from the framebuffer with its alpha; the display shows the colour only.
    std::vector<uint8_t> opaque(expected->getData().begin(), expected->getData().end());
    // Pixels are four bytes with alpha last, so this visits indexes 3, 7, 11 and so on.
    for (size_t i = 3; i < opaque.size(); i += 4) {
        opaque[i] = 255;
    }
    engine::Image reference;
    reference.initWithRawData(opaque.data(), expected->getWidth(), expected->getHeight(), true);
    const testing_support::ImageComparison comparison = testing_support::compareImages(*shown, reference, 8);
    ASSERT_TRUE(comparison.sameSize) << shown->getWidth() << "x" << shown->getHeight();
    // Allows one pixel in 200 to differ beyond the tolerance of 8: for 1280x720 that is 4608 of
    // 921600.
    EXPECT_LE(comparison.differingPixels, static_cast<long>(reference.getWidth()) * reference.getHeight() / 200)
        << "largest channel difference " << comparison.largestChannelDifference;
}

} // namespace
