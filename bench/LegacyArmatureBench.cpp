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
#include "FortyBoneCharacter.h"
#include "PairedTiming.h"

#include "armature/Armature.h"
#include "armature/ArmatureFileReader.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "skeleton/EngineFactory.h"
#include "skeleton/SkeletonParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBones = bench::kFortyBones;
constexpr float kFrameTime = 1.0f / 60.0f;

// --- the character, in the legacy format --------------------------------------------------------------------------

std::string legacyFile() {
    std::ostringstream xml;
    xml << "<legacyArmatures version=\"1\" frameRate=\"24\"><armature name=\"c40\">";
    for (int i = 0; i < kBones; ++i) {
        xml << "<bone";
        bench::writeFortyBoneSetup(xml, i);
        xml << "><display name=\"p" << i % bench::kFortyBonePictures << ".png\"/><display name=\"p"
            << (i + 1) % bench::kFortyBonePictures << ".png\"/></bone>";
    }
    xml << "</armature><animation name=\"c40\">";
    for (int m = 0; m < bench::kFortyBoneMovements; ++m) {
        const int d = bench::fortyBoneDuration(m);
        xml << "<movement name=\"m" << m << "\" duration=\"" << d << "\" loop=\"1\">";
        for (int i = 0; i < kBones; ++i) {
            const int second = bench::fortyBoneSwitches(i) ? 1 : 0;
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

/// The eight 16×16 pictures of one 128×16 texture: as frames "p<i>.png" for the legacy module, as an atlas for
/// the skeletal runtime.
engine::Texture2D* pictureTexture() {
    static engine::Texture2D* texture = [] {
        engine::Texture2D* made = bench::addFortyBoneTexture();
        for (int i = 0; i < bench::kFortyBonePictures; ++i) {
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::createWithTexture(made, engine::Rect(16.0f * i, 0, 16, 16)),
                "p" + std::to_string(i) + ".png");
        }
        return made;
    }();
    return texture;
}

// --- crowds -------------------------------------------------------------------------------------------------------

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
            const std::string text = bench::fortyBoneSkeleton();
            factory_.addSkeletonData(skeleton::parseSkeletonData(text.data(), text.size(), "c40.xml", 1.0f));
            factory_.addTextureAtlas(bench::fortyBoneAtlas(), "c40", "c40.png");
        }
        for (int i = 0; i < count; ++i) {
            const std::string movement = "m" + std::to_string(i % bench::kFortyBoneMovements);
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
        bench::drainAutoreleasePool();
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

void BM_Frame(benchmark::State& state, int count) {
    Crowd& legacy = crowdOf(count, true);
    Crowd& skeletal = crowdOf(count, false);
    bench::sideBySide(
        state, [&] { legacy.frame(); }, [&] { skeletal.frame(); });
    state.counters["ns_per_bone"] = state.counters["subject_us"] * 1000.0 / (count * kBones);
    state.counters["draw_calls"] = legacy.drawCalls();
    state.counters["baseline_draw_calls"] = skeletal.drawCalls();
    state.counters["quads"] = legacy.quads();
    state.counters["baseline_quads"] = skeletal.quads();
}

void BM_AllocationsPerFrame(benchmark::State& state, int count) {
    Crowd& crowd = crowdOf(count, true);
    bench::allocationsPerFrame(state, [&] { crowd.frame(); });
}

void registerAll() {
    for (int count : {1, 100, 1000}) {
        bench::registerFor("frame/" + std::to_string(count), BM_Frame, count);
    }
    bench::registerFor("allocations/1000", BM_AllocationsPerFrame, 1000);
}

void printSummary(const std::map<std::string, bench::Median>& medians) {
    const auto find = [&](const std::string& name) { return bench::findMedian(medians, name); };
    using bench::verdict;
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
    bench::keepMemoryAndCore();
    if (!bench::initialize(argc, argv, 7)) {
        return 1;
    }
    registerAll();
    bench::runAll(printSummary);
    return 0;
}
