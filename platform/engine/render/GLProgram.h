#pragma once

#include "engine/base/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace engine {

/// A GLES2 program from vertex and fragment sources. Ref-counted; engine thread only.
///
/// Every program sees the same vertex layout and built-in names, which shader files must use:
/// attributes `a_position` (vec4, points), `a_color` (vec4, premultiplied), `a_texCoord` (vec2); uniforms
/// `u_PMatrix` (the projection), `u_MVPMatrix` (projection × model-view; quads arrive already transformed, so it
/// equals `u_PMatrix` for them), `u_texture` (the quad's texture, unit 0), `u_alphaValue` (alpha-test threshold);
/// the built-in vertex programs pass `v_color` and `v_texCoord` to the fragment stage. A fragment source without
/// a precision statement gets `precision mediump float;` put in front.
///
/// Compilation happens under the current GL context, at `create` when one exists (so a broken source is reported
/// at once) and again whenever the context changes. Without a context a program is kept uncompiled.
class GLProgram : public Ref {
public:
    enum class Builtin {
        PositionTextureColor,                ///< u_MVPMatrix × position, texture × colour
        PositionTextureColor_noMVP,          ///< u_PMatrix × position, texture × colour (what quads use)
        PositionTextureColorAlphaTest_noMVP, ///< as above, discards alpha ≤ u_alphaValue (stencil shapes)
        PositionColor,                       ///< u_MVPMatrix × position, colour only
        PositionColor_noMVP,                 ///< u_PMatrix × position, colour only (untextured quads)
    };
    static constexpr GLuint PositionAttribute = 0;
    static constexpr GLuint ColorAttribute = 1;
    static constexpr GLuint TexCoordAttribute = 2;

    /// Autoreleased; null with the compiler's log lines when a context is current and the sources do not build.
    static GLProgram* create(const std::string& vertexSource, const std::string& fragmentSource);
    /// The shared built-in program; not autoreleased, lives for the process.
    static GLProgram* getBuiltin(Builtin which);
    static const char* builtinVertexSource(Builtin which);
    static const char* builtinFragmentSource(Builtin which);
    ~GLProgram() override;

    /// Compiles under the current context when needed and makes the program current. False (logged once per
    /// context) when it does not build or there is no context.
    bool use();
    /// -1 when the current compilation has no such active uniform.
    GLint getUniformLocation(const std::string& name);
    /// Locations of the built-in uniforms in the current compilation (-1 when absent).
    struct BuiltinUniforms {
        GLint projection = -1; ///< u_PMatrix
        GLint mvp = -1;        ///< u_MVPMatrix
        GLint texture = -1;    ///< u_texture
        GLint alphaValue = -1; ///< u_alphaValue
    };
    const BuiltinUniforms& getBuiltinUniforms() const { return builtinUniforms_; }
    /// Whether the sources compiled under the current context (false without one).
    bool isLinked() const;

    const std::string& getVertexSource() const { return vertexSource_; }
    const std::string& getFragmentSource() const { return fragmentSource_; }

private:
    GLProgram() = default;
    bool compile();
    void deleteProgram();

    std::string vertexSource_;
    std::string fragmentSource_;
    GLuint program_ = 0;
    uint64_t contextId_ = 0;
    bool failed_ = false; ///< for contextId_: don't retry (and re-log) every frame
    std::unordered_map<std::string, GLint> uniformLocations_;
    BuiltinUniforms builtinUniforms_;
};

} // namespace engine
