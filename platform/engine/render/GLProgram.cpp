/*
 * Builds GLES2 programs from source text and keeps them usable across context changes. Each
 * program remembers the id of the context it was compiled under; use compares that id with the
 * current one and recompiles from the stored sources when they differ. Compiling also refreshes
 * the built-in uniform locations and empties the cache of named ones, so locations belong to one
 * compilation. The built-in programs are made on first request and compiled on first use.
 */
#include "engine/render/GLProgram.h"

#include "engine/base/EngineThread.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/render/GLContext.h"

#include <array>
#include <vector>

namespace engine {
namespace {

const char* const textureVertexMVP = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const textureVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_PMatrix;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_PMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const textureFragment = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

// The threshold is compared with the texture's own alpha, before v_color is applied, so fading the
// vertex colour does not change which pixels are discarded.
const char* const alphaTestFragment = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alphaValue;
void main() {
    vec4 color = texture2D(u_texture, v_texCoord);
    if (color.a <= u_alphaValue) {
        discard;
    }
    gl_FragColor = v_color * color;
}
)";

const char* const colorVertexMVP = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_color;
void main() {
    gl_Position = u_MVPMatrix * a_position;
    v_color = a_color;
}
)";

const char* const colorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_PMatrix;
varying vec4 v_color;
void main() {
    gl_Position = u_PMatrix * a_position;
    v_color = a_color;
}
)";

const char* const colorFragment = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// Must match the number of Builtin enumerators, since getBuiltin indexes its array with the enum
// value.
constexpr size_t BuiltinCount = 5;

// Returns the shader name, which the caller must delete, or 0 after logging the compiler's
// message.
GLuint compileShader(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return shader;
    }
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte is allocated, so the log is a valid empty string even when the
    // driver reports a length of 0.
    std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    logError("[render] %s shader does not compile: %s", stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.data());
    glDeleteShader(shader);
    return 0;
}

} // namespace

const char* GLProgram::builtinVertexSource(Builtin which) {
    switch (which) {
    case Builtin::PositionTextureColor:
        return textureVertexMVP;
    case Builtin::PositionColor:
        return colorVertexMVP;
    case Builtin::PositionColor_noMVP:
        return colorVertex;
    // Covers both textured _noMVP programs; they differ only in their fragment stage.
    default:
        return textureVertex;
    }
}

const char* GLProgram::builtinFragmentSource(Builtin which) {
    switch (which) {
    case Builtin::PositionTextureColorAlphaTest_noMVP:
        return alphaTestFragment;
    case Builtin::PositionColor:
    case Builtin::PositionColor_noMVP:
        return colorFragment;
    default:
        return textureFragment;
    }
}

GLProgram* GLProgram::create(const std::string& vertexSource, const std::string& fragmentSource) {
    ENGINE_ASSERT_ENGINE_THREAD();
    auto* program = new GLProgram();
    program->vertexSource_ = vertexSource;
    program->fragmentSource_ = fragmentSource;
    // GLES2 fragment shaders have no default float precision, so plain float declarations would
    // not compile without this line. Adding it moves the compiler's reported line numbers one up
    // from the caller's source.
    if (fragmentSource.find("precision") == std::string::npos) {
        program->fragmentSource_ = "precision mediump float;\n" + fragmentSource;
    }
    // Without a context the sources are only stored, and errors in them show up at the first use
    // under a context.
    if (GLContext::getCurrent() != nullptr && !program->compile()) {
        program->release();
        return nullptr;
    }
    program->autorelease();
    return program;
}

GLProgram* GLProgram::getBuiltin(Builtin which) {
    ENGINE_ASSERT_ENGINE_THREAD();
    static std::array<RefPtr<GLProgram>, BuiltinCount> programs;
    RefPtr<GLProgram>& slot = programs[static_cast<size_t>(which)];
    if (!slot) {
        auto* program = new GLProgram();
        program->vertexSource_ = builtinVertexSource(which);
        program->fragmentSource_ = builtinFragmentSource(which);
        // The slot takes its own reference before the creation reference is released; in the
        // opposite order the program would be destroyed before it was stored.
        slot = program;
        program->release();
    }
    return slot.get();
}

GLProgram::~GLProgram() {
    deleteProgram();
}

void GLProgram::deleteProgram() {
    // A name from another context is dropped without a GL call, because the same number could
    // belong to an unrelated program in the current one.
    if (program_ != 0 && GLContext::isCurrentId(contextId_)) {
        glDeleteProgram(program_);
    }
    program_ = 0;
    uniformLocations_.clear();
    builtinUniforms_ = BuiltinUniforms();
}

bool GLProgram::isLinked() const {
    return program_ != 0 && GLContext::isCurrentId(contextId_);
}

bool GLProgram::compile() {
    // Must run before contextId_ is overwritten, as it uses the old id to decide whether the old
    // name may be deleted.
    deleteProgram();
    contextId_ = GLContext::getCurrentId();
    // Set in advance so that every early return below leaves the program marked as failed; only a
    // successful link clears it.
    failed_ = true;
    GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource_);
    GLuint fragment = vertex != 0 ? compileShader(GL_FRAGMENT_SHADER, fragmentSource_) : 0;
    if (fragment == 0) {
        // When the vertex stage failed this passes 0, which glDeleteShader ignores.
        glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Fixed attribute slots let the renderer set the vertex layout once for every program.
    glBindAttribLocation(program, PositionAttribute, "a_position");
    glBindAttribLocation(program, ColorAttribute, "a_color");
    glBindAttribLocation(program, TexCoordAttribute, "a_texCoord");
    // Attribute bindings take effect only at link time, so they have to be set before this call.
    glLinkProgram(program);
    // The shaders are still attached, so GL only flags them here and frees them together with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        logError("[render] program does not link: %s", log.data());
        glDeleteProgram(program);
        return false;
    }
    program_ = program;
    failed_ = false;
    // Uniforms the sources lack yield -1: the built-in _noMVP programs get a projection location
    // but -1 for mvp. GL silently ignores uniform writes to location -1.
    builtinUniforms_.projection = glGetUniformLocation(program, "u_PMatrix");
    builtinUniforms_.mvp = glGetUniformLocation(program, "u_MVPMatrix");
    builtinUniforms_.texture = glGetUniformLocation(program, "u_texture");
    builtinUniforms_.alphaValue = glGetUniformLocation(program, "u_alphaValue");
    return true;
}

bool GLProgram::use() {
    if (GLContext::getCurrent() == nullptr) {
        return false;
    }
    // Also true for a program never compiled, whose id is still 0. Since compile records the new
    // id even on failure, a broken source is tried once per context and later calls stop at the
    // failed_ check.
    if (!GLContext::isCurrentId(contextId_)) {
        program_ = 0; // made under a context that is gone: the name means nothing now
        compile();
    }
    if (failed_ || program_ == 0) {
        return false;
    }
    glUseProgram(program_);
    return true;
}

GLint GLProgram::getUniformLocation(const std::string& name) {
    if (!isLinked()) {
        return -1;
    }
    auto found = uniformLocations_.find(name);
    if (found != uniformLocations_.end()) {
        return found->second;
    }
    GLint location = glGetUniformLocation(program_, name.c_str());
    // Misses are cached as -1 too, so an absent name costs one GL query per compilation. Callers
    // should ask again after a context change, because a recompile can assign other locations.
    uniformLocations_.emplace(name, location);
    return location;
}

} // namespace engine
