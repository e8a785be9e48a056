/*
 * Renders test scenes off screen and compares the frames with stored PNG references. A Screenshot
 * sets up a GL context, a director and a renderer in that order; capture steps one frame and reads
 * its pixels back, and matchesGolden passes them to the free function of the same name. That
 * function either rewrites the reference or loads it, calls compareImages and weighs the number of
 * differing pixels against the tolerance. When a comparison fails, it leaves images on disk and
 * names them in the message.
 */
#include "support/Screenshot.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/math/Color.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testing_support {

namespace {

std::string goldenPath(const std::string& name) {
    return std::string(PELORIN_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

bool updatingGoldens() {
    const char* value = std::getenv("PELORIN_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

} // namespace

ImageComparison compareImages(const engine::Image& actual, const engine::Image& expected, int channelTolerance) {
    ImageComparison result;
    result.sameSize =
        !actual.isEmpty() && actual.getWidth() == expected.getWidth() && actual.getHeight() == expected.getHeight();
    // The loop below indexes both buffers by the same offset, so unequal sizes stop here with no
    // difference image.
    if (!result.sameSize) {
        return result;
    }
    const engine::PixelBuffer& a = actual.getData();
    const engine::PixelBuffer& e = expected.getData();
    std::vector<uint8_t> diff(a.size());
    for (size_t i = 0; i < a.size(); i += 4) {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c) {
            largest = std::max(largest, std::abs(int(a[i + c]) - int(e[i + c])));
        }
        result.largestChannelDifference = std::max(result.largestChannelDifference, largest);
        // With a tolerance of 8, a pixel off by 8 in its worst channel passes and one off by 9
        // counts; alpha is included, and a pixel counts once however many channels differ.
        if (largest > channelTolerance) {
            ++result.differingPixels;
            diff[i] = 255;
            diff[i + 1] = 0;
            diff[i + 2] = 0;
        } else {
            // The reference, dimmed, so the differing spots stand out against recognisable content.
            uint8_t grey = uint8_t((int(e[i]) + int(e[i + 1]) + int(e[i + 2])) / 12);
            // Dividing the sum by 12 gives a quarter of the average: (240, 120, 0) becomes 30, and
            // white stops at 63, far below the red marks.
            diff[i] = diff[i + 1] = diff[i + 2] = grey;
        }
        diff[i + 3] = 255;
    }
    result.difference.initWithRawData(diff.data(), actual.getWidth(), actual.getHeight(), true);
    return result;
}

std::string screenshotFailureFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The working directory stands in when the executable's link cannot be read.
    // create_directories then reuses the same error code, so it must be tested first.
    std::filesystem::path folder =
        (error ? std::filesystem::current_path() : exe.parent_path()) / "screenshot-failures";
    std::filesystem::create_directories(folder, error);
    return folder.string();
}

::testing::AssertionResult matchesGolden(const engine::Image& actual, const std::string& name,
                                         const GoldenTolerance& tolerance) {
    if (actual.isEmpty()) {
        return ::testing::AssertionFailure() << "nothing was captured for " << name;
    }
    const std::string reference = goldenPath(name);
    // Update mode returns before any comparison, so the capture becomes the reference whatever it
    // shows.
    if (updatingGoldens()) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path(), ignored);
        if (!actual.saveToPNG(reference)) {
            return ::testing::AssertionFailure() << "cannot write the reference " << reference;
        }
        return ::testing::AssertionSuccess() << "updated " << reference;
    }

    const std::string folder = screenshotFailureFolder();
    const std::string actualPath = folder + "/" + name + ".actual.png";
    engine::Image expected;
    if (!std::filesystem::exists(reference) || !expected.initWithImageFile(reference)) {
        actual.saveToPNG(actualPath);
        return ::testing::AssertionFailure() << "no reference " << reference << " (the capture is in " << actualPath
                                             << "; run with PELORIN_UPDATE_GOLDEN=1 to make it the reference)";
    }
    ImageComparison comparison = compareImages(actual, expected, tolerance.channel);
    if (!comparison.sameSize) {
        actual.saveToPNG(actualPath);
        return ::testing::AssertionFailure()
               << name << ": captured " << actual.getWidth() << "x" << actual.getHeight() << ", reference "
               << expected.getWidth() << "x" << expected.getHeight() << "; capture in " << actualPath;
    }
    // A 256×128 frame has 32768 pixels, so the default allows 163 and fails at 164; 0 demands that
    // none differ. The widening to long comes before the multiplication, which could overflow int.
    long allowed = tolerance.maxDifferingPixels >= 0 ? tolerance.maxDifferingPixels
                                                     : long(actual.getWidth()) * actual.getHeight() / 200;
    if (comparison.differingPixels > allowed) {
        const std::string diffPath = folder + "/" + name + ".diff.png";
        actual.saveToPNG(actualPath);
        comparison.difference.saveToPNG(diffPath);
        return ::testing::AssertionFailure()
               << name << ": " << comparison.differingPixels << " pixels differ by more than " << tolerance.channel
               << " (allowed " << allowed << ", largest difference " << comparison.largestChannelDifference
               << "); actual " << actualPath << ", difference " << diffPath;
    }
    return ::testing::AssertionSuccess();
}

Screenshot::Screenshot(int width, int height) {
    context_ = engine::HeadlessGLContext::create(width, height);
    if (!context_) {
        // director_ stays empty and renderer_ null here, which scene and capture turn into a null
        // scene and an empty image.
        skipReason_ = "no EGL display or GLES2 context on this machine";
        return;
    }
    director_.emplace(engine::Size(float(width), float(height)), engine::Size(float(width), float(height)));
    engine::Renderer* renderer = new engine::Renderer();
    renderer->setClearColor(engine::Color4F(0, 0, 0, 1));
    director_->director()->setRenderer(renderer);
    // This drops the reference from new; the director's own keeps the renderer alive, so renderer_
    // must not be used once director_ is gone.
    renderer->release();
    renderer_ = renderer;
}

Screenshot::~Screenshot() {
    // The director (and every texture its scene holds) goes while the context that made their GL names is current.
    director_.reset();
    engine::PoolManager::getInstance().getCurrentPool()->clear();
    context_.reset();
}

engine::Scene* Screenshot::scene() const {
    return director_ ? director_->scene() : nullptr;
}

engine::Image Screenshot::capture(float dt) {
    if (!available()) {
        return engine::Image();
    }
    director_->step(dt);
    return renderer_->readScreen();
}

::testing::AssertionResult Screenshot::matchesGolden(const std::string& name, const GoldenTolerance& tolerance) {
    // An unavailable Screenshot hands over an empty image, which is reported as a failure.
    return testing_support::matchesGolden(capture(), name, tolerance);
}

} // namespace testing_support
