#pragma once

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Texture2D.h"

#include <string>
#include <vector>

namespace engine {

/// A program together with the uniform values one node (or a group of nodes sharing it) draws with. Nodes retain
/// their state; the renderer batches quads whose states have the same program and equal uniforms. Texture
/// uniforms are retained and bound to units 1, 2, ... in the order they were first set (unit 0 is the quad's own
/// texture, `u_texture`). Setting a uniform the program does not have is harmless. Engine thread only.
class GLProgramState : public Ref {
public:
    /// Autoreleased; null for a null program.
    static GLProgramState* create(GLProgram* program);
    /// A shared state for a built-in program, without uniforms; not autoreleased. Give a node its own state
    /// (`create`) before setting uniforms.
    static GLProgramState* getBuiltin(GLProgram::Builtin which);

    GLProgram* getProgram() const { return program_.get(); }

    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const Vec2& value);
    void setUniformVec3(const std::string& name, float x, float y, float z);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    void setUniformInt(const std::string& name, int value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    /// Retains `texture`; null removes nothing but binds no texture to the unit.
    void setUniformTexture(const std::string& name, Texture2D* texture);
    size_t getUniformCount() const { return uniforms_.size(); }
    /// The float components of a uniform (empty when not set).
    std::vector<float> getUniformFloats(const std::string& name) const;

    /// Same program and equal uniforms: quads of both states may share a draw call.
    bool canBatchWith(const GLProgramState& other) const;
    /// Makes the program current and sends the uniforms. False when the program cannot be used.
    bool apply();

private:
    enum class UniformType { Float, Vec2, Vec3, Vec4, Int, Mat4, Texture };
    struct Uniform {
        std::string name;
        UniformType type = UniformType::Float;
        float values[16] = {};
        int intValue = 0;
        RefPtr<Texture2D> texture;
        bool operator==(const Uniform& other) const;
    };

    GLProgramState() = default;
    Uniform& slot(const std::string& name, UniformType type);
    void setFloats(const std::string& name, UniformType type, const float* values, int count);

    RefPtr<GLProgram> program_;
    std::vector<Uniform> uniforms_;
};

} // namespace engine
