/*
 * Puts outline and blur programs on scene nodes and draws nodes into textures to make blurred
 * pictures of them. The effects share one path: loadShader turns two file names into a program
 * state, the uniforms are filled in, and the state goes to the node or its whole subtree. The
 * animated blur repeats that path from scheduler updates, driven by a heap object that gives up
 * its own reference when the growth ends. A blurred screenshot chains two off-screen passes, the
 * second drawing the first one's sprite through the blur.
 */
#include "effects/ShaderTools.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace {

using engine::GLProgram;
using engine::GLProgramState;
using engine::Node;

// Serves both as the fallback for a stage in loadShader and as the program clearEffect gives back,
// so both draw with the same built-in source.
constexpr GLProgram::Builtin kPlainProgram = GLProgram::Builtin::PositionTextureColor_noMVP;

// The text of a shader file, or the built-in source of the stage when the name is empty or the file cannot be had.
std::string stageSource(const std::string& file, const char* builtin, const char* stage) {
    // An empty name is the ordinary way to ask for the built-in stage, so it is not logged, unlike
    // the two failures below.
    if (file.empty()) {
        return builtin;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(file);
    if (fullPath.empty()) {
        engine::logWarning("[effects] %s shader %s not found; the built-in %s program draws instead", stage,
                           file.c_str(), stage);
        return builtin;
    }
    std::string text = files->getStringFromFile(fullPath);
    if (text.empty()) {
        engine::logWarning("[effects] %s shader %s is empty or unreadable; the built-in %s program draws instead",
                           stage, fullPath.c_str(), stage);
        return builtin;
    }
    return text;
}

// The whole subtree shares one state object, so a uniform set on it later changes every node that
// received it.
void giveState(Node* node, bool recursive, GLProgramState* state) {
    node->setGLProgramState(state);
    if (!recursive) {
        return;
    }
    for (Node* child : node->getChildren()) {
        giveState(child, true, state);
    }
}

// A node without a parent counts as a root, hence the identity matrix.
engine::Mat4 parentWorldTransform(const Node* node) {
    const Node* parent = node->getParent();
    return parent ? parent->getNodeToWorldTransform() : engine::Mat4::IDENTITY;
}

// A visible-size render texture with the node drawn into it, already flushed to the picture.
engine::RenderTexture* drawIntoVisibleArea(Node* node) {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // The texture takes whole numbers: a visible width of 1136.6 is rounded to 1137, where a plain
    // cast would give 1136.
    engine::RenderTexture* texture =
        engine::RenderTexture::create(int(std::lround(visible.width)), int(std::lround(visible.height)));
    if (texture == nullptr) {
        return nullptr;
    }
    texture->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
    // The visit starts at this node rather than at the scene's root, so the ancestors' transform
    // has to be passed in. With the identity instead, a child of a moved parent would land in the
    // wrong place.
    node->visit(texture->getRenderer(), parentWorldTransform(node), Node::FlagsTransformDirty);
    texture->end();
    // SpriteBlurer takes the blur off the node right after this returns, so the queued drawing has
    // to be carried out first.
    if (engine::Renderer* renderer = texture->getRenderer()) {
        renderer->flush();
    }
    return texture;
}

} // namespace

GLProgramState* ShaderTools::loadShader(const std::string& vertexFile, const std::string& fragmentFile) {
    const std::string vertex = stageSource(vertexFile, GLProgram::builtinVertexSource(kPlainProgram), "vertex");
    const std::string fragment = stageSource(fragmentFile, GLProgram::builtinFragmentSource(kPlainProgram), "fragment");
    GLProgram* program = GLProgram::create(vertex, fragment);
    if (program == nullptr) {
        engine::logWarning("[effects] shader program from '%s' and '%s' does not build; no effect", vertexFile.c_str(),
                           fragmentFile.c_str());
        return nullptr;
    }
    return GLProgramState::create(program);
}

// The test looks at the colour as a whole: (255, 128, 0) becomes about (1, 0.5, 0), while (1, 1,
// 1) passes through as white. A byte colour with no channel above 1 is therefore read as 0..1.
engine::Vec3 ShaderTools::getColor(const engine::Vec3& colour) {
    if (colour.x > 1.0f || colour.y > 1.0f || colour.z > 1.0f) {
        return colour / 255.0f;
    }
    return colour;
}

bool ShaderTools::outLineEffect(Node* node, const engine::Vec3& colour, float size) {
    return outLineEffect(node, colour, size, "", kOutlineShaderFile);
}

bool ShaderTools::outLineEffect(Node* node, const engine::Vec3& colour, float size, const std::string& vertexFile,
                                const std::string& fragmentFile) {
    if (node == nullptr) {
        return false;
    }
    // The program is built before the node is touched, so on failure it keeps drawing as it did.
    GLProgramState* state = loadShader(vertexFile, fragmentFile);
    if (state == nullptr) {
        return false;
    }
    const engine::Vec3 normalised = getColor(colour);
    const engine::Size& content = node->getContentSize();
    state->setUniformFloat("outlineSize", 1.0f);
    state->setUniformVec3("outlineColor", normalised.x, normalised.y, normalised.z);
    state->setUniformVec2("textureSize", engine::Vec2(content.width, content.height));
    node->setGLProgramState(state);
    return true;
}

bool ShaderTools::blurEffect(Node* node, bool recursive, const std::string& vertexFile, const std::string& fragmentFile,
                             float radius, float offsetNum) {
    // The negated comparisons also refuse NaN, which a test such as radius <= 0 would let through.
    if (node == nullptr || !(radius > 0.0f) || !(offsetNum > 0.0f)) {
        return false;
    }
    GLProgramState* state = loadShader(vertexFile, fragmentFile);
    if (state == nullptr) {
        return false;
    }
    // This is the top node's size; with `recursive`, descendants of other sizes get the same
    // resolution through the shared state.
    const engine::Size& content = node->getContentSize();
    state->setUniformVec2("resolution", engine::Vec2(content.width, content.height));
    state->setUniformFloat("blurRadius", radius);
    state->setUniformFloat("offsetNum", offsetNum);
    blur(node, recursive, state);
    return true;
}

void ShaderTools::blur(Node* node, bool recursive, GLProgramState* state) {
    if (node == nullptr) {
        return;
    }
    giveState(node, recursive, state);
}

bool ShaderTools::blurEffect(Node* node, bool recursive, bool animated) {
    if (node == nullptr) {
        return false;
    }
    if (!animated) {
        return blurEffect(node, recursive, "", kBlurShaderFile, kStaticBlurRadius, kBlurOffsetNum);
    }
    auto* grower = new ShaderTools();
    grower->node_ = node;
    grower->recursive_ = recursive;
    grower->growing_ = true;
    // The scheduler only keys by the pointer; the grower's own reference keeps it alive until it finishes.
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(grower, 0, false);
    // No blur has been applied yet: true says that the growth is scheduled, and the first program
    // is built in the first update.
    return true;
}

void ShaderTools::clearEffect(Node* node, bool recursive) {
    if (node == nullptr) {
        return;
    }
    // The program a node had before the effect is not remembered; a node with a custom one ends up
    // with the plain one.
    giveState(node, recursive, GLProgramState::getBuiltin(kPlainProgram));
}

engine::RenderTexture* ShaderTools::ScreenShot(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    return drawIntoVisibleArea(node);
}

// The absolute value makes the mirror independent of the current sign: scale y of 1 and of -1 both
// become -1, so a second call does not turn the picture back.
engine::RenderTexture* ShaderTools::SpriteBlurer(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    blurEffect(node, true, false);
    // A render texture's picture lies bottom row first; drawn mirrored, the copy made from the result stands upright.
    node->setScaleY(-std::fabs(node->getScaleY()));
    // A 960 x 640 picture goes to (480, 320), so a sprite anchored at its middle covers the
    // texture from its lower-left corner.
    const engine::Size& content = node->getContentSize();
    node->setPosition(content.width * 0.5f, content.height * 0.5f);
    engine::RenderTexture* texture = drawIntoVisibleArea(node);
    clearEffect(node, false);
    return texture;
}

engine::Sprite* ShaderTools::getBlurScreenShot(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    engine::RenderTexture* shot = ScreenShot(node);
    if (shot == nullptr) {
        return nullptr;
    }
    // The node blurred here is the first shot's own sprite, so the position and mirror that
    // SpriteBlurer leaves behind do not reach the caller's node.
    engine::RenderTexture* blurred = SpriteBlurer(shot->getSprite());
    if (blurred == nullptr) {
        return nullptr;
    }
    return engine::Sprite::createWithSpriteFrame(blurred->getSprite()->getSpriteFrame());
}

// From radius 1, frames of 0.5 s give 4, 7, 10 and then 13, which is cut to 12 and ends the
// growth.
void ShaderTools::update(float dt) {
    radius_ += kBlurGrowthPerSecond * dt;
    // Only this grower holds the node: whoever showed it has let go, so there is nothing left to blur.
    if (!node_ || node_->getReferenceCount() <= 1) {
        finishGrowing();
        return;
    }
    // Clamping before the blur is applied makes the last one use exactly finalRadius_, and only
    // then does the check below finish.
    radius_ = std::min(radius_, finalRadius_);
    blurEffect(node_.get(), recursive_, "", kBlurShaderFile, radius_, kBlurOffsetNum);
    if (radius_ >= finalRadius_) {
        finishGrowing();
    }
}

// Unscheduling has to come before the release, since the scheduler knows this object only by its
// address. Callers must return at once without touching members.
void ShaderTools::finishGrowing() {
    growing_ = false;
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
    node_ = nullptr;
    release(); // the reference taken at creation; may delete this
}
