// The effects' bookkeeping without a GL context: which program state each node gets, its uniforms, the fallback to
// the built-in program, and the growing blur stepped frame by frame. Pixels are checked in ShaderToolsScreenshotTest.

#include "effects/ShaderTools.h"

#include "engine/base/RefPtr.h"
#include "engine/files/FileUtils.h"
#include "engine/render/GLProgram.h"
#include "engine/sprites/Sprite.h"
#include "support/HeadlessDirector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::GLProgram;
using engine::GLProgramState;
using engine::Node;
using engine::RefPtr;
using engine::Size;
using engine::Vec3;

// The program whose stages the tests expect for an empty or missing shader file, and whose shared
// state they expect after clearEffect.
const GLProgram::Builtin kPlain = GLProgram::Builtin::PositionTextureColor_noMVP;

// Each test gets its own fixture, so the log starts empty and the warning counts cover that test
// alone. The director is built in SetUp and torn down in TearDown, not with the fixture itself.
class ShaderToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        director_.emplace();
        // Dropping the instance first keeps a root path set by an earlier test from carrying over.
        // The next line then points a new one at the real assets, because the tests read the
        // actual shader files.
        engine::FileUtils::destroyInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(PELORIN_ASSETS_DIR);
    }
    void TearDown() override {
        // The director goes before FileUtils, so whatever it releases on the way down can still
        // reach the file singleton.
        director_.reset();
        engine::FileUtils::destroyInstance();
    }

    /// A sprite-sized node in the scene with two children, the first with a child of its own.
    Node* tree() {
        Node* root = Node::create();
        root->setContentSize(Size(120, 80));
        Node* a = Node::create();
        Node* b = Node::create();
        Node* a1 = Node::create();
        a->addChild(a1);
        root->addChild(a);
        root->addChild(b);
        director_->scene()->addChild(root);
        // The growing-blur tests read a reference count right after tree() and expect exactly one
        // more while the blur runs. Without this frame the baseline could include a creation
        // reference that a later frame drops. Zero seconds means no animation time passes.
        director_->step(0.0f); // the scene holds it alone from here
        return root;
    }
    // Walks depth first and leaves out the root. For tree() the result is a, a1, b, so front() is
    // the first child and back() is the second.
    static std::vector<Node*> descendants(Node* root) {
        std::vector<Node*> all;
        for (Node* child : root->getChildren()) {
            all.push_back(child);
            for (Node* inner : descendants(child)) {
                all.push_back(inner);
            }
        }
        return all;
    }
    // Gives NAN when the node has no state, the uniform has no values or the index is out of
    // range. NAN fails equality, near and ordering checks alike, so a missing uniform can't pass
    // as a plain 0.
    static float uniform(Node* node, const std::string& name, size_t index = 0) {
        GLProgramState* state = node->getGLProgramState();
        if (state == nullptr) {
            return NAN;
        }
        std::vector<float> values = state->getUniformFloats(name);
        return index < values.size() ? values[index] : NAN;
    }

    std::optional<testing_support::HeadlessDirector> director_;
    testing_support::LogCapture log_;
};

struct ColorRow {
    Vec3 given;
    Vec3 expected;
};

// A component above 1 marks byte values: {0, 0, 2} becomes 2/255, about 0.0078. {1, 1, 1} stays
// full white instead of turning into 1/255, so the limit itself still counts as a fraction.
TEST_F(ShaderToolsTest, ColoursAbove1AreTakenAsBytes) {
    const ColorRow rows[] = {
        {{255, 128, 0}, {1.0f, 128.0f / 255.0f, 0.0f}},
        {{1, 0.5f, 0}, {1, 0.5f, 0}},
        {{1, 1, 1}, {1, 1, 1}},
        {{0, 0, 2}, {0, 0, 2.0f / 255.0f}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const ColorRow& row : rows) {
        const Vec3 got = ShaderTools::getColor(row.given);
        EXPECT_NEAR(got.x, row.expected.x, 1e-6f);
        EXPECT_NEAR(got.y, row.expected.y, 1e-6f);
        EXPECT_NEAR(got.z, row.expected.z, 1e-6f);
    }
    EXPECT_NEAR(ShaderTools::getColor({255, 128, 0}).y, 0.502f, 1e-3f);
}

// Both outline overloads and both blur overloads must return false, and the calls that produce a
// node must return null. blur and clearEffect return nothing, so for them the check is that they
// come back without touching the null node.
TEST_F(ShaderToolsTest, NullNodeIsRefusedEverywhere) {
    EXPECT_FALSE(ShaderTools::outLineEffect(nullptr, {1, 0, 0}, 2));
    EXPECT_FALSE(ShaderTools::outLineEffect(nullptr, {1, 0, 0}, 2, "", ShaderTools::kOutlineShaderFile));
    EXPECT_FALSE(ShaderTools::blurEffect(nullptr, true, false));
    EXPECT_FALSE(ShaderTools::blurEffect(nullptr, true, true));
    EXPECT_FALSE(ShaderTools::blurEffect(nullptr, false, "", ShaderTools::kBlurShaderFile, 4, 6));
    ShaderTools::blur(nullptr, true, GLProgramState::getBuiltin(kPlain));
    ShaderTools::clearEffect(nullptr, true);
    EXPECT_EQ(ShaderTools::ScreenShot(nullptr), nullptr);
    EXPECT_EQ(ShaderTools::SpriteBlurer(nullptr), nullptr);
    EXPECT_EQ(ShaderTools::getBlurScreenShot(nullptr), nullptr);
}

TEST_F(ShaderToolsTest, OutlineSetsItsUniformsFromTheShaderFile) {
    Node* node = tree();
    ASSERT_TRUE(ShaderTools::outLineEffect(node, Vec3(255, 128, 0), 5.0f));
    GLProgramState* state = node->getGLProgramState();
    ASSERT_NE(state, nullptr);
    // The builtin stage is ruled out by finding the uniform's name in the fragment source. The
    // vertex stage was given no file, so it must equal the builtin text.
    EXPECT_NE(state->getProgram()->getFragmentSource().find("outlineColor"), std::string::npos);
    EXPECT_EQ(state->getProgram()->getVertexSource(), GLProgram::builtinVertexSource(kPlain));
    EXPECT_EQ(uniform(node, "outlineSize"), 1.0f) << "the size argument is not used";
    EXPECT_FLOAT_EQ(uniform(node, "outlineColor", 0), 1.0f);
    EXPECT_NEAR(uniform(node, "outlineColor", 1), 0.502f, 1e-3f);
    EXPECT_FLOAT_EQ(uniform(node, "outlineColor", 2), 0.0f);
    // textureSize is the node's content size from tree(), 120 by 80.
    EXPECT_EQ(uniform(node, "textureSize", 0), 120.0f);
    EXPECT_EQ(uniform(node, "textureSize", 1), 80.0f);
    for (Node* child : descendants(node)) {
        EXPECT_EQ(child->getGLProgramState(), nullptr) << "the outline is the node's alone";
    }
    EXPECT_TRUE(log_.lines(engine::LogLevel::Warning).empty()) << log_.text();
}

TEST_F(ShaderToolsTest, MissingShaderFileFallsBackToTheBuiltInStageWithOneLogLine) {
    Node* node = tree();
    // A missing file doesn't make the call fail: it still returns true and gives the node a state,
    // so callers can't detect the fallback from the result.
    ASSERT_TRUE(ShaderTools::outLineEffect(node, Vec3(0, 1, 0), 1, "", "shder/no_such_shader.glsl"));
    GLProgramState* state = node->getGLProgramState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getProgram()->getFragmentSource(), GLProgram::builtinFragmentSource(kPlain));
    EXPECT_EQ(log_.count(engine::LogLevel::Warning), 1u) << log_.text();
    EXPECT_TRUE(log_.contains("shder/no_such_shader.glsl"));
    // A missing vertex file falls back the same way, each stage on its own.
    log_.clear();
    ASSERT_TRUE(ShaderTools::blurEffect(node, false, "shder/no_vertex.glsl", ShaderTools::kBlurShaderFile, 3, 6));
    EXPECT_EQ(node->getGLProgramState()->getProgram()->getVertexSource(), GLProgram::builtinVertexSource(kPlain));
    EXPECT_NE(node->getGLProgramState()->getProgram()->getFragmentSource().find("blurRadius"), std::string::npos);
    // The count is one again because the log was cleared after the first half. The blur file
    // loads, so the vertex file is the one thing to warn about.
    EXPECT_EQ(log_.count(engine::LogLevel::Warning), 1u) << log_.text();
}

TEST_F(ShaderToolsTest, EmptyNamesUseTheBuiltInProgramSilently) {
    RefPtr<GLProgramState> state(ShaderTools::loadShader("", ""));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->getProgram()->getVertexSource(), GLProgram::builtinVertexSource(kPlain));
    EXPECT_EQ(state->getProgram()->getFragmentSource(), GLProgram::builtinFragmentSource(kPlain));
    EXPECT_NE(state.get(), GLProgramState::getBuiltin(kPlain)) << "a new state every call";
    // The first state is still held here, so the second can't land on a freed address and look
    // like the same object.
    RefPtr<GLProgramState> again(ShaderTools::loadShader("", ""));
    EXPECT_NE(state.get(), again.get()) << "nothing is cached";
    EXPECT_TRUE(log_.lines(engine::LogLevel::Warning).empty()) << log_.text();
}

struct BlurRow {
    float radius;
    float offsetNum;
    bool applied;
};

TEST_F(ShaderToolsTest, BlurNeedsAPositiveRadiusAndOffsetCount) {
    // The NAN row matters because NAN compares false with everything: a test written as radius <=
    // 0 would let it through. The last row shows that a radius below 1 and a single offset are
    // enough.
    const BlurRow rows[] = {{0, 6, false},   {-1, 6, false}, {4, 0, false},  {4, -2, false},
                            {NAN, 6, false}, {4, 6, true},   {0.5f, 1, true}};
    for (const BlurRow& row : rows) {
        // A new tree for every row, so a refused blur is checked on a node that has never had a
        // state.
        Node* node = tree();
        EXPECT_EQ(ShaderTools::blurEffect(node, true, "", ShaderTools::kBlurShaderFile, row.radius, row.offsetNum),
                  row.applied)
            << row.radius << " " << row.offsetNum;
        if (!row.applied) {
            EXPECT_EQ(node->getGLProgramState(), nullptr) << "a refused blur changes nothing";
            continue;
        }
        EXPECT_EQ(uniform(node, "blurRadius"), row.radius);
        EXPECT_EQ(uniform(node, "offsetNum"), row.offsetNum);
        EXPECT_EQ(uniform(node, "resolution", 0), 120.0f);
        EXPECT_EQ(uniform(node, "resolution", 1), 80.0f);
    }
}

TEST_F(ShaderToolsTest, RecursiveBlurSharesOneStateWithEveryDescendant) {
    Node* node = tree();
    // The second argument asks for the descendants too, the third for growth over frames. Without
    // growth the final values, radius 12 and 6 offsets, are in place as soon as the call returns.
    ASSERT_TRUE(ShaderTools::blurEffect(node, true, false));
    GLProgramState* state = node->getGLProgramState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(uniform(node, "blurRadius"), 12.0f);
    EXPECT_EQ(uniform(node, "offsetNum"), 6.0f);
    for (Node* child : descendants(node)) {
        // Comparing pointers, not values: a uniform changed on the root's state changes for the
        // whole subtree.
        EXPECT_EQ(child->getGLProgramState(), state);
    }

    Node* single = tree();
    ASSERT_TRUE(ShaderTools::blurEffect(single, false, false));
    EXPECT_NE(single->getGLProgramState(), nullptr);
    for (Node* child : descendants(single)) {
        EXPECT_EQ(child->getGLProgramState(), nullptr);
    }
}

TEST_F(ShaderToolsTest, ClearEffectGivesThePlainProgram) {
    Node* node = tree();
    ASSERT_TRUE(ShaderTools::blurEffect(node, true, false));
    ShaderTools::clearEffect(node, false);
    // Clearing doesn't leave the node without a state; it gives it the shared builtin one, which
    // is why pointers can be compared.
    EXPECT_EQ(node->getGLProgramState(), GLProgramState::getBuiltin(kPlain));
    GLProgramState* blurred = descendants(node).front()->getGLProgramState();
    EXPECT_NE(blurred, GLProgramState::getBuiltin(kPlain)) << "not recursive: the children keep the blur";
    ShaderTools::clearEffect(node, true);
    for (Node* child : descendants(node)) {
        EXPECT_EQ(child->getGLProgramState(), GLProgramState::getBuiltin(kPlain));
    }
}

TEST_F(ShaderToolsTest, SpritesDrawWithTheStateTheyAreGiven) {
    engine::Sprite* sprite = engine::Sprite::create();
    director_->scene()->addChild(sprite);
    ASSERT_TRUE(ShaderTools::blurEffect(sprite, false, false));
    // Reading through the base pointer as well would expose a Sprite that kept a state of its own
    // apart from the one Node holds.
    Node* asNode = sprite;
    EXPECT_EQ(asNode->getGLProgramState(), sprite->getGLProgramState());
    EXPECT_NE(sprite->getGLProgramState(), nullptr);
}

TEST_F(ShaderToolsTest, GrowingBlurWidensFromOneToTwelveAndStops) {
    Node* node = tree();
    const unsigned references = node->getReferenceCount();
    ASSERT_TRUE(ShaderTools::blurEffect(node, true, true));
    EXPECT_EQ(node->getGLProgramState(), nullptr) << "the first radius comes with the first frame";
    EXPECT_EQ(node->getReferenceCount(), references + 1) << "held while it grows";

    // The radius starts at 1 and grows by 6 per second, so half a second gives 1 + 0.5 * 6 = 4.
    director_->step(0.5f);
    EXPECT_FLOAT_EQ(uniform(node, "blurRadius"), 4.0f);
    EXPECT_EQ(descendants(node).back()->getGLProgramState(), node->getGLProgramState()) << "recursive";
    std::vector<float> radii;
    // From 4, each step adds 0.6. Index 6 is the seventh step, 4 + 4.2 = 8.2; index 12 is the
    // thirteenth, 11.8; the fourteenth would reach 12.4 and is cut to 12.
    for (int i = 0; i < 14; ++i) {
        director_->step(0.1f);
        radii.push_back(uniform(node, "blurRadius"));
    }
    for (size_t i = 1; i < radii.size(); ++i) {
        EXPECT_GE(radii[i], radii[i - 1]);
    }
    EXPECT_NEAR(radii[6], 4.0f + 0.7f * 6.0f, 1e-4f);
    EXPECT_LT(radii[12], 12.0f);
    EXPECT_EQ(radii.back(), 12.0f) << "capped at the final radius";
    EXPECT_EQ(node->getReferenceCount(), references) << "let go once grown";

    GLProgramState* last = node->getGLProgramState();
    // The same pointer after another second shows that the finished blur neither builds a new
    // state nor resets the old one.
    director_->advance(1.0f);
    EXPECT_EQ(node->getGLProgramState(), last) << "the blur stays after it stopped growing";
    EXPECT_EQ(uniform(node, "blurRadius"), 12.0f);
}

TEST_F(ShaderToolsTest, GrowingBlurTakesAboutOnePointEightThreeSeconds) {
    Node* node = tree();
    const unsigned references = node->getReferenceCount();
    ASSERT_TRUE(ShaderTools::blurEffect(node, false, true));
    // Growing from 1 to 12 at 6 per second takes 11 / 6 = 1.833 s. At 1.8 s the radius is 11.8 and
    // the node is still held; at 1.85 s it is capped and released.
    director_->advance(1.8f);
    EXPECT_LT(uniform(node, "blurRadius"), 12.0f);
    EXPECT_EQ(node->getReferenceCount(), references + 1);
    director_->advance(0.05f);
    EXPECT_EQ(uniform(node, "blurRadius"), 12.0f);
    EXPECT_EQ(node->getReferenceCount(), references);
}

TEST_F(ShaderToolsTest, GrowingBlurLetsGoOfANodeNobodyElseHolds) {
    RefPtr<Node> node(Node::create());
    node->setContentSize(Size(10, 10));
    // A raw pointer adds no reference, so the node can really go once the grower lets it. It must
    // not be used after the next-to-last frame below.
    Node* watched = node.get();
    ASSERT_TRUE(ShaderTools::blurEffect(watched, false, true));
    director_->step(0.1f);
    EXPECT_NEAR(uniform(watched, "blurRadius"), 1.6f, 1e-5f);
    node = nullptr; // the grower's reference is the last one
    director_->step(0.1f);
    // Had the grower kept it, the leak check at exit would name the node; no further frames touch it.
    director_->advance(2.0f);
}

} // namespace
