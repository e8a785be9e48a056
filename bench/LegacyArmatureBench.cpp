// The legacy armature module measured against the skeletal runtime on the same character, side by side in one
// run: a character of 40 bones in a tree with a picture each and four looping movements that turn, move and scale
// every bone and switch two pictures, written once in each engine's data format. Each comparison times both sides
// in every iteration (alternating which goes first) and reports the medians and their ratio:
//
//   frame/N            advancing and preparing to draw N characters (update of every node, then a visit into a
//                      renderer without GL, which orders and batches): legacy armatures against skeletal nodes
//   allocations/1000   heap allocations per frame of 1,000 playing legacy characters (counted)

#include "AllocationCounter.h"
#include "BenchMain.h"

#include "armature/Armature.h"
#include "armature/ArmatureFileReader.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "skeleton/EngineFactory.h"
#include "skeleton/SkeletonParser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBones = 40;
constexpr int kPictures = 8;
constexpr int kMovements = 4;
constexpr float kFrameTime = 1.0f / 60.0f;

// --- the character, in both formats -------------------------------------------------------------------------------

/// Placement of bone i in the setup: bone i hangs from bone (i - 1) / 2.
struct Setup {
    int parent;
    int x, y, rotation;
};
Setup setupOf(int i) {
    if (i == 0) {
        return {-1, 0, 0, 0};
    }
    return {(i - 1) / 2, (i % 3) * 6 - 6, 8 + i % 5, (i * 17) % 60 - 30};
}
int durationOf(int movement) {
    return 24 + 8 * movement;
}
/// Bones whose picture switches half way through every movement.
bool switches(int bone) {
    return bone == 3 || bone == 7;
}

std::string legacyFile() {
    std::ostringstream xml;
    xml << "<legacyArmatures version=\"1\" frameRate=\"24\"><armature name=\"c40\">";
    for (int i = 0; i < kBones; ++i) {
        const Setup s = setupOf(i);
        xml << "<bone name=\"b" << i << "\"";
        if (s.parent >= 0) {
            xml << " parent=\"b" << s.parent << "\" x=\"" << s.x << "\" y=\"" << s.y << "\" rotation=\"" << s.rotation
                << "\"";
        }
        xml << "><display name=\"p" << i % kPictures << ".png\"/><display name=\"p" << (i + 1) % kPictures
            << ".png\"/></bone>";
    }
    xml << "</armature><animation name=\"c40\">";
    for (int m = 0; m < kMovements; ++m) {
        const int d = durationOf(m);
        xml << "<movement name=\"m" << m << "\" duration=\"" << d << "\" loop=\"1\">";
        for (int i = 0; i < kBones; ++i) {
            const int second = switches(i) ? 1 : 0;
            xml << "<bone name=\"b" << i << "\"><frame start=\"0\" tween=\"sineInOut\"/>"
                << "<frame start=\"" << d / 3 << "\" x=\"" << m + 1 << "\" y=\"2\" rotation=\""
                << (10 + (i + m) % 20) * 2 / 3 << "\" tween=\"quadOut\"/>"
                << "<frame start=\"" << d / 2 << "\" x=\"" << (m + 1) * 3 / 4 << "\" y=\"1.5\" rotation=\""
                << 10 + (i + m) % 20 << "\" scaleX=\"1.05\" scaleY=\"0.95\" display=\"" << second << "\"/>"
                << "<frame start=\"" << d << "\" display=\"" << second << "\"/></bone>";
        }
        xml << "</movement>";
    }
    xml << "</animation></legacyArmatures>";
    return xml.str();
}

std::string skeletalFile() {
    std::ostringstream xml;
    xml << "<skeleton name=\"c40\" frameRate=\"24\"><armature name=\"c40\">";
    for (int i = 0; i < kBones; ++i) {
        const Setup s = setupOf(i);
        xml << "<bone name=\"b" << i << "\"";
        if (s.parent >= 0) {
            xml << " parent=\"b" << s.parent << "\" x=\"" << s.x << "\" y=\"" << s.y << "\" rotation=\"" << s.rotation
                << "\"";
        }
        xml << "/>";
    }
    for (int i = 0; i < kBones; ++i) {
        xml << "<slot name=\"s" << i << "\" bone=\"b" << i << "\"/>";
    }
    xml << "<skin>";
    for (int i = 0; i < kBones; ++i) {
        xml << "<slot name=\"s" << i << "\"><display name=\"p" << i % kPictures << "\" pivotX=\"8\" pivotY=\"8\"/>"
            << "<display name=\"p" << (i + 1) % kPictures << "\" pivotX=\"8\" pivotY=\"8\"/></slot>";
    }
    xml << "</skin>";
    for (int m = 0; m < kMovements; ++m) {
        const int d = durationOf(m);
        xml << "<animation name=\"m" << m << "\" duration=\"" << d << "\" playTimes=\"0\">";
        for (int i = 0; i < kBones; ++i) {
            xml << "<bone name=\"b" << i << "\"><rotate><key frame=\"0\" rotation=\"0\" tween=\"sineInOut\"/>"
                << "<key frame=\"" << d / 2 << "\" rotation=\"" << 10 + (i + m) % 20 << "\"/>"
                << "<key frame=\"" << d << "\" rotation=\"0\"/></rotate>"
                << "<translate><key frame=\"0\" x=\"0\" y=\"0\"/><key frame=\"" << d / 3 << "\" x=\"" << m + 1
                << "\" y=\"2\" tween=\"eased\" easing=\"0.5\"/><key frame=\"" << d << "\" x=\"0\" y=\"0\"/>"
                << "</translate><scale><key frame=\"0\" x=\"1\" y=\"1\"/><key frame=\"" << d / 2
                << "\" x=\"1.05\" y=\"0.95\"/><key frame=\"" << d << "\" x=\"1\" y=\"1\"/></scale></bone>";
        }
        for (int i = 0; i < kBones; ++i) {
            if (switches(i)) {
                xml << "<slot name=\"s" << i << "\"><display><key frame=\"0\" index=\"0\"/><key frame=\"" << d / 2
                    << "\" index=\"1\"/></display></slot>";
            }
        }
        xml << "</animation>";
    }
    xml << "</armature></skeleton>";
    return xml.str();
}

/// The eight 16×16 pictures of one 128×16 texture: as frames "p<i>.png" for the legacy module, as an atlas for
/// the skeletal runtime.
engine::Texture2D* pictureTexture() {
    static engine::Texture2D* texture = [] {
        const std::vector<uint8_t> pixels(128 * 16 * 4, 200);
        engine::Image image;
        image.initWithRawData(pixels.data(), 128, 16, false);
        engine::Texture2D* made = engine::Director::getInstance()->getTextureCache()->addImage(image, "c40.png");
        for (int i = 0; i < kPictures; ++i) {
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::createWithTexture(made, engine::Rect(16.0f * i, 0, 16, 16)),
                "p" + std::to_string(i) + ".png");
        }
        return made;
    }();
    return texture;
}

std::shared_ptr<skeleton::TextureAtlasData> skeletalAtlas() {
    auto atlas = std::make_shared<skeleton::TextureAtlasData>();
    atlas->name = "c40";
    atlas->imagePath = "c40.png";
    atlas->imageWidth = 128;
    atlas->imageHeight = 16;
    for (int i = 0; i < kPictures; ++i) {
        skeleton::TextureRegion region;
        region.name = "p" + std::to_string(i);
        region.x = 16 * i;
        region.width = 16;
        region.height = 16;
        atlas->regionIndex.insert(region.name, atlas->regions.size());
        atlas->regions.push_back(region);
    }
    return atlas;
}

// --- crowds -------------------------------------------------------------------------------------------------------

void drainAutoreleasePool() {
    engine::PoolManager::getInstance().getCurrentPool()->clear();
}

/// N characters of one engine under a parent node, each playing its own movement from its own time; a frame is
/// every node's update, then a visit into a renderer without GL.
class Crowd {
public:
    Crowd(int count, bool legacy) {
        pictureTexture();
        root_ = engine::Node::create();
        if (legacy) {
            const std::string text = legacyFile();
            legacyData_ = armature::readArmatureFile(text.data(), text.size(), "c40.xml");
        } else {
            const std::string text = skeletalFile();
            factory_.addSkeletonData(skeleton::parseSkeletonData(text.data(), text.size(), "c40.xml", 1.0f));
            factory_.addTextureAtlas(skeletalAtlas(), "c40", "c40.png");
        }
        for (int i = 0; i < count; ++i) {
            const std::string movement = "m" + std::to_string(i % kMovements);
            const float lead = 0.037f * static_cast<float>(i % 17);
            engine::Node* node = nullptr;
            if (legacy) {
                armature::Armature* armature =
                    armature::Armature::createWithData(legacyData_, legacyData_->getArmature("c40"));
                armature->getAnimation()->play(movement, 0, 1);
                armature->update(lead);
                node = armature;
            } else {
                skeleton::ArmatureNode* armature = factory_.buildArmatureNode("c40");
                armature->getArmature()->getAnimation().gotoAndPlay(movement, 0.0f);
                armature->getArmature()->advanceTime(lead);
                node = armature;
            }
            node->setPosition(static_cast<float>(i % 40) * 25.0f, static_cast<float>(i / 40) * 30.0f);
            root_->addChild(node);
            nodes_.push_back(node);
        }
        drainAutoreleasePool();
        renderer_ = engine::RefPtr<engine::Renderer>(new engine::Renderer());
        renderer_->release();
        for (int i = 0; i < 60; ++i) {
            frame(); // every picture shown once, every buffer grown
        }
    }

    void frame() {
        for (engine::Node* node : nodes_) {
            node->update(kFrameTime);
        }
        renderer_->beginFrame(engine::Mat4::IDENTITY);
        root_->visit(renderer_.get(), engine::Mat4::IDENTITY, 0);
        renderer_->endFrame();
    }

    unsigned drawCalls() const { return renderer_->getDrawCalls(); }
    unsigned quads() const { return renderer_->getDrawnQuads(); }

private:
    std::shared_ptr<const armature::ArmatureFileData> legacyData_;
    skeleton::EngineFactory factory_;
    engine::RefPtr<engine::Node> root_;
    std::vector<engine::Node*> nodes_;
    engine::RefPtr<engine::Renderer> renderer_;
};

/// Crowds are made once and kept: dropping tens of thousands of nodes is slow and not what is measured.
Crowd& crowdOf(int count, bool legacy) {
    static std::map<std::pair<int, bool>, Crowd*> crowds;
    Crowd*& crowd = crowds[{count, legacy}];
    if (!crowd) {
        crowd = new Crowd(count, legacy);
    }
    return *crowd;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void BM_Frame(benchmark::State& state, int count) {
    Crowd& legacy = crowdOf(count, true);
    Crowd& skeletal = crowdOf(count, false);
    std::vector<double> legacyTimes;
    std::vector<double> skeletalTimes;
    bool legacyFirst = true;
    const auto timed = [](Crowd& crowd) {
        const auto start = Clock::now();
        crowd.frame();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        if (legacyFirst) {
            legacyTimes.push_back(timed(legacy));
            skeletalTimes.push_back(timed(skeletal));
        } else {
            skeletalTimes.push_back(timed(skeletal));
            legacyTimes.push_back(timed(legacy));
        }
        legacyFirst = !legacyFirst;
    }
    const double l = median(legacyTimes);
    const double s = median(skeletalTimes);
    state.counters["subject_us"] = l / 1000.0;
    state.counters["baseline_us"] = s / 1000.0;
    state.counters["ratio"] = s > 0.0 ? l / s : 0.0;
    state.counters["ns_per_bone"] = l / (count * kBones);
    state.counters["draw_calls"] = legacy.drawCalls();
    state.counters["baseline_draw_calls"] = skeletal.drawCalls();
    state.counters["quads"] = legacy.quads();
    state.counters["baseline_quads"] = skeletal.quads();
}

void BM_AllocationsPerFrame(benchmark::State& state, int count) {
    Crowd& crowd = crowdOf(count, true);
    double frames = 0;
    const bench::AllocationWindow window;
    for (auto _ : state) {
        crowd.frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(window.count()) / frames : 0.0;
}

void registerAll() {
    for (int count : {1, 100, 1000}) {
        benchmark::RegisterBenchmark(("frame/" + std::to_string(count)).c_str(), BM_Frame, count)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2);
    }
    benchmark::RegisterBenchmark("allocations/1000", BM_AllocationsPerFrame, 1000)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
}

const char* verdict(bool met) {
    return met ? "MET   " : "MISSED";
}

void printSummary(const std::map<std::string, bench::Median>& medians) {
    const auto find = [&](const std::string& name) -> const bench::Median* {
        const auto it = medians.find(name);
        return it == medians.end() ? nullptr : &it->second;
    };
    std::printf("\n=== side by side (medians over interleaved repetitions) ===\n");
    for (int count : {1, 100, 1000}) {
        if (const bench::Median* frame = find("frame/" + std::to_string(count))) {
            std::printf("%4d characters of 40 bones: legacy %.3f ms (%.1f ns per bone, %.0f draw calls, %.0f quads), "
                        "skeletal %.3f ms (%.0f draw calls, %.0f quads); ratio %.2fx\n",
                        count, frame->counter("subject_us") / 1000.0, frame->counter("ns_per_bone"),
                        frame->counter("draw_calls"), frame->counter("quads"), frame->counter("baseline_us") / 1000.0,
                        frame->counter("baseline_draw_calls"), frame->counter("baseline_quads"),
                        frame->counter("ratio"));
        }
    }
    std::printf("\n=== goals ===\n");
    if (const bench::Median* frame = find("frame/1000")) {
        std::printf("%s the legacy frame of 1,000 characters within 1.2x of the skeletal one: %.2fx\n",
                    verdict(frame->counter("ratio") <= 1.2), frame->counter("ratio"));
    }
    if (const bench::Median* allocations = find("allocations/1000")) {
        std::printf("%s zero heap allocations per frame once playing: %.2f\n",
                    verdict(allocations->counter("allocs_per_frame") == 0.0), allocations->counter("allocs_per_frame"));
    }
}

} // namespace

int main(int argc, char** argv) {
    // As in the skeletal benchmark: freed memory stays with the process and the run stays on one core, so that
    // neither side pays for the other's heap shape or a move between caches.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    const int core = sched_getcpu();
    if (core >= 0) {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        CPU_SET(core, &cores);
        sched_setaffinity(0, sizeof(cores), &cores);
    }
    if (!bench::initialize(argc, argv, 7)) {
        return 1;
    }
    registerAll();
    bench::runAll(printSummary);
    return 0;
}
