// The skeletal runtime measured against plain baselines, side by side in one run. Each comparison times both sides
// in every iteration (alternating which goes first) and reports the medians and their ratio:
//
//   parse, parse+build                   the sample skeleton and atlas files against a pugixml DOM parse of the
//                                        same bytes; also the heap allocations of one run (counted)
//   frame/N                              advancing and preparing to draw N characters of 40 bones (node update,
//                                        visit into a renderer without GL, sorting and batching) against a flat
//                                        loop of as many 2×3 affine multiplies
//   hidden-vs-visible/N                  a frame of N hidden characters against N visible ones
//   allocations/N                        heap allocations per frame once the characters play (counted)

#include "AllocationCounter.h"
#include "BenchMain.h"
#include "FortyBoneCharacter.h"
#include "PairedTiming.h"
#include "SampleAssets.h"
#include "SideBySideReporter.h"

#include "engine/base/Log.h"
#include "engine/math/AffineTransform.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "skeleton/EngineFactory.h"
#include "skeleton/SkeletonParser.h"
#include "skeleton/TextureAtlasParser.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBones = bench::kFortyBones;
constexpr float kFrameTime = 1.0f / 60.0f;

// --- sample files -------------------------------------------------------------------------------------------------

struct SampleFile {
    std::string path;
    std::string name;
    std::string bytes;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<SampleFile> samples(const fs::path& root, const std::string& extension) {
    std::vector<SampleFile> files;
    for (const fs::path& path : bench::filesWithExtension(root, extension)) {
        if (path.string().find("/oldAnimation/") != std::string::npos) {
            continue; // the legacy engine's files, not skeletal data
        }
        files.push_back({path.string(), path.stem().string(), readFile(path)});
    }
    return files;
}

const std::vector<SampleFile>& skeletonFiles() {
    static const std::vector<SampleFile> files = samples(bench::assetsFolder() / "armAnimations", ".xml");
    return files;
}

const std::vector<SampleFile>& atlasFiles() {
    static const std::vector<SampleFile> files = samples(bench::assetsFolder() / "HDRes", ".atlas");
    return files;
}

size_t pugixmlParseAll() {
    size_t nodes = 0;
    for (const auto* files : {&skeletonFiles(), &atlasFiles()}) {
        for (const SampleFile& file : *files) {
            pugi::xml_document document;
            document.load_buffer(file.bytes.data(), file.bytes.size());
            nodes += document.first_child() ? 1 : 0;
        }
    }
    return nodes;
}

/// Parses every sample file; adds them to `factory` when given.
size_t parseAll(skeleton::EngineFactory* factory) {
    size_t parsed = 0;
    for (const SampleFile& file : skeletonFiles()) {
        auto data = skeleton::parseSkeletonData(file.bytes.data(), file.bytes.size(), file.path, 1.0f);
        parsed += data ? 1 : 0;
        if (factory && data) {
            factory->addSkeletonData(std::move(data), file.name);
        }
    }
    for (const SampleFile& file : atlasFiles()) {
        auto atlas = skeleton::parseTextureAtlas(file.bytes.data(), file.bytes.size(), file.path);
        parsed += atlas ? 1 : 0;
        if (factory && atlas) {
            const std::string picture = (fs::path(file.path).parent_path() / atlas->imagePath).string();
            factory->addTextureAtlas(std::move(atlas), file.name, picture);
        }
    }
    return parsed;
}

/// Parses and builds a node of every armature of every sample file into `built` (pictures come from the texture
/// cache, which the first run fills).
void parseAndBuildAll(std::vector<engine::RefPtr<skeleton::ArmatureNode>>& built) {
    skeleton::EngineFactory factory;
    parseAll(&factory);
    for (const auto& [name, data] : factory.getAllSkeletonData()) {
        for (const skeleton::ArmatureData& armature : data->armatures) {
            built.emplace_back(factory.buildArmatureNode(armature.name, name));
        }
    }
}

void BM_ParseSamples(benchmark::State& state) {
    if (skeletonFiles().empty()) {
        state.SkipWithError("no sample skeleton files in assets/");
        return;
    }
    {
        const bench::AllocationWindow window;
        parseAll(nullptr);
        state.counters["allocations"] = static_cast<double>(window.count());
    }
    bench::sideBySide(
        state, [] { benchmark::DoNotOptimize(parseAll(nullptr)); },
        [] { benchmark::DoNotOptimize(pugixmlParseAll()); });
    size_t bytes = 0;
    for (const auto* files : {&skeletonFiles(), &atlasFiles()}) {
        for (const SampleFile& file : *files) {
            bytes += file.bytes.size();
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ParseAndBuildSamples(benchmark::State& state) {
    if (skeletonFiles().empty()) {
        state.SkipWithError("no sample skeleton files in assets/");
        return;
    }
    // Dropping nodes is not building them: they go between the timed pairs.
    std::vector<engine::RefPtr<skeleton::ArmatureNode>> built;
    parseAndBuildAll(built); // fills the texture cache once
    built.clear();
    bench::drainAutoreleasePool();
    {
        const bench::AllocationWindow window;
        parseAndBuildAll(built);
        state.counters["allocations"] = static_cast<double>(window.count());
    }
    built.clear();
    bench::drainAutoreleasePool();
    bench::sideBySide(
        state, [&] { parseAndBuildAll(built); }, [] { benchmark::DoNotOptimize(pugixmlParseAll()); },
        [&] {
            built.clear();
            bench::drainAutoreleasePool();
        });
}

// --- a synthetic character of 40 bones ----------------------------------------------------------------------------

/// N characters of 40 bones playing different movements at different times, in a parent node.
class Crowd {
public:
    explicit Crowd(int count) {
        bench::addFortyBoneTexture();
        const std::string xml = bench::fortyBoneSkeleton();
        factory_.addSkeletonData(skeleton::parseSkeletonData(xml.data(), xml.size(), "c40.xml", 1.0f));
        factory_.addTextureAtlas(bench::fortyBoneAtlas(), "c40", "c40.png");
        root_ = engine::Node::create();
        for (int i = 0; i < count; ++i) {
            skeleton::ArmatureNode* node = factory_.buildArmatureNode("c40");
            node->setPosition(static_cast<float>(i % 40) * 25.0f, static_cast<float>(i / 40) * 30.0f);
            node->getArmature()->getAnimation().gotoAndPlay("m" + std::to_string(i % bench::kFortyBoneMovements), 0.0f);
            node->getArmature()->advanceTime(0.037f * static_cast<float>(i % 17));
            root_->addChild(node);
            nodes_.push_back(node);
        }
        bench::drainAutoreleasePool();
        renderer_ = engine::RefPtr<engine::Renderer>(new engine::Renderer());
        renderer_->release();
        for (int i = 0; i < 30; ++i) {
            frame(); // reach the steady state
        }
    }

    /// What a frame does for the characters: advance each, then draw them into the renderer, which sorts and
    /// batches (no GL here).
    void frame() {
        for (skeleton::ArmatureNode* node : nodes_) {
            node->update(kFrameTime);
        }
        renderer_->beginFrame(engine::Mat4::IDENTITY);
        root_->visit(renderer_.get(), engine::Mat4::IDENTITY, 0);
        renderer_->endFrame();
    }

    void setVisible(bool visible) {
        for (skeleton::ArmatureNode* node : nodes_) {
            node->setVisible(visible);
        }
    }

    unsigned drawCalls() const { return renderer_->getDrawCalls(); }

    /// The 2×3 affine multiplies one character's frame makes: a bone's world transform from its parent's, a
    /// slot's picture placed on its bone, and each drawn picture into the node's space.
    size_t multipliesPerCharacter() const {
        const skeleton::Armature* armature = nodes_.front()->getArmature();
        size_t multiplies = armature->getBones().size();
        for (const skeleton::SlotPose& pose : armature->getSlotPoses()) {
            multiplies += pose.bonePose && pose.placement ? 1 : 0;
            multiplies += pose.display && pose.visible && pose.boneVisible ? 1 : 0;
        }
        return multiplies;
    }

private:
    skeleton::EngineFactory factory_;
    engine::RefPtr<engine::Node> root_;
    std::vector<skeleton::ArmatureNode*> nodes_;
    engine::RefPtr<engine::Renderer> renderer_;
};

/// The crowd of `count` characters, made once: the engine's scheduler makes dropping tens of thousands of nodes
/// slow, so the crowds stay until the program ends.
Crowd& crowdOf(int count) {
    static std::map<int, Crowd*> crowds;
    Crowd*& crowd = crowds[count];
    if (!crowd) {
        crowd = new Crowd(count);
    }
    return *crowd;
}

/// The baseline: a flat loop of as many 2×3 affine multiplies as the crowd's frame makes.
class AffineLoop {
public:
    explicit AffineLoop(size_t count) : parents_(count), locals_(count), out_(count) {
        for (size_t i = 0; i < count; ++i) {
            const float f = static_cast<float>(i % 97) * 0.01f;
            parents_[i] = {1.0f - f, f, -f, 1.0f - f, 3.0f * f, 1.0f};
            locals_[i] = {1.0f, f * 0.5f, -f * 0.5f, 1.0f, 2.0f, 4.0f * f};
        }
    }
    void run() {
        for (size_t i = 0; i < out_.size(); ++i) {
            const engine::AffineTransform& p = parents_[i];
            const engine::AffineTransform& l = locals_[i];
            out_[i] = {p.a * l.a + p.c * l.b, p.b * l.a + p.d * l.b,          p.a * l.c + p.c * l.d,
                       p.b * l.c + p.d * l.d, p.a * l.tx + p.c * l.ty + p.tx, p.b * l.tx + p.d * l.ty + p.ty};
        }
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
    }

private:
    std::vector<engine::AffineTransform> parents_, locals_, out_;
};

void BM_Frame(benchmark::State& state, int count) {
    Crowd& crowd = crowdOf(count);
    const size_t multiplies = crowd.multipliesPerCharacter();
    AffineLoop loop(static_cast<size_t>(count) * multiplies);
    bench::sideBySide(
        state, [&] { crowd.frame(); }, [&] { loop.run(); });
    state.counters["multiplies_per_character"] = static_cast<double>(multiplies);
    state.counters["ms_per_frame"] = state.counters["subject_us"] / 1000.0;
    state.counters["ns_per_bone"] = state.counters["subject_us"] * 1000.0 / (count * kBones);
    state.counters["draw_calls"] = crowd.drawCalls();
}

void BM_HiddenVsVisible(benchmark::State& state, int count) {
    Crowd& crowd = crowdOf(count);
    bench::sideBySide(
        state,
        [&] {
            crowd.setVisible(false);
            crowd.frame();
        },
        [&] {
            crowd.setVisible(true);
            crowd.frame();
        });
    crowd.setVisible(true);
}

void BM_AllocationsPerFrame(benchmark::State& state, int count) {
    Crowd& crowd = crowdOf(count);
    bench::allocationsPerFrame(state, [&] { crowd.frame(); });
}
void registerAll() {
    benchmark::RegisterBenchmark("parse", BM_ParseSamples)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("parse+build", BM_ParseAndBuildSamples)->Unit(benchmark::kMicrosecond);
    for (int count : {1, 100, 1000}) {
        bench::registerFor("frame/" + std::to_string(count), BM_Frame, count);
    }
    bench::registerFor("hidden-vs-visible/100", BM_HiddenVsVisible, 100);
    bench::registerFor("allocations/1000", BM_AllocationsPerFrame, 1000);
}

// --- summary ------------------------------------------------------------------------------------------------------

void printSummary(const std::map<std::string, bench::Median>& medians) {
    const auto find = [&](const std::string& name) { return bench::findMedian(medians, name); };
    using bench::verdict;
    std::printf("\n=== side by side (medians over interleaved repetitions) ===\n");
    const bench::Median* parse = find("parse");
    const bench::Median* build = find("parse+build");
    if (parse && build) {
        std::printf("sample files (%.0f bytes): parse %.0f us, parse + build %.0f us, pugixml DOM parse %.0f us\n",
                    parse->counter("bytes"), parse->counter("subject_us"), build->counter("subject_us"),
                    parse->counter("baseline_us"));
        std::printf("heap allocations (operator new and frame memory): parse %.0f, parse + build %.0f\n",
                    parse->counter("allocations"), build->counter("allocations"));
    }
    for (int count : {1, 100, 1000}) {
        if (const bench::Median* frame = find("frame/" + std::to_string(count))) {
            std::printf(
                "%4d characters of 40 bones: %.3f ms per frame (%.1f ns per bone, %.0f draw calls); flat loop of "
                "%.0f affine multiplies per character %.3f ms; ratio %.2fx\n",
                count, frame->counter("ms_per_frame"), frame->counter("ns_per_bone"), frame->counter("draw_calls"),
                frame->counter("multiplies_per_character"), frame->counter("baseline_us") / 1000.0,
                frame->counter("ratio"));
        }
    }
    const bench::Median* hidden = find("hidden-vs-visible/100");
    if (hidden) {
        std::printf("100 hidden characters %.1f us against 100 visible %.1f us: %.1f %%\n",
                    hidden->counter("subject_us"), hidden->counter("baseline_us"), hidden->counter("ratio") * 100.0);
    }
    const bench::Median* allocations = find("allocations/1000");

    std::printf("\n=== goals ===\n");
    if (build) {
        std::printf("%s parse and build within 1.5x of the pugixml parse: %.2fx (parse alone %.2fx)\n",
                    verdict(build->counter("ratio") <= 1.5), build->counter("ratio"),
                    parse ? parse->counter("ratio") : 0.0);
    }
    if (const bench::Median* frame = find("frame/1000")) {
        std::printf("%s at most 4 ms per frame for 1,000 characters of 40 bones: %.2f ms (%.1f ns per bone)\n",
                    verdict(frame->counter("ms_per_frame") <= 4.0), frame->counter("ms_per_frame"),
                    frame->counter("ns_per_bone"));
        std::printf("%s within 8x of the flat affine loop: %.2fx\n", verdict(frame->counter("ratio") <= 8.0),
                    frame->counter("ratio"));
    }
    if (allocations) {
        std::printf("%s zero heap allocations per frame once playing: %.2f\n",
                    verdict(allocations->counter("allocs_per_frame") == 0.0), allocations->counter("allocs_per_frame"));
    }
    if (hidden) {
        std::printf("%s a hidden character at most 5 %% of a visible one: %.1f %%\n",
                    verdict(hidden->counter("ratio") <= 0.05), hidden->counter("ratio") * 100.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    // One core, as the goals say: the system moving the process between cores costs a crowd its caches.
    bench::keepMemoryAndCore();
    if (!bench::initialize(argc, argv, 7)) {
        return 1;
    }
    registerAll();
    bench::runAll(printSummary);
    return 0;
}
