/*
 * Stores uniform values in a list and replays them to GL when the state is applied. The setters
 * find or append an entry by name through slot, so the list keeps the order in which names were
 * first set. Values stay on the CPU until apply makes the program current and walks the list, and
 * that order decides which unit each texture gets.
 */
#include "engine/render/GLProgramState.h"

#include "engine/base/EngineThread.h"

#include <array>
#include <cstring>

namespace engine {

GLProgramState* GLProgramState::create(GLProgram* program) {
    ENGINE_ASSERT_ENGINE_THREAD();
    if (program == nullptr) {
        return nullptr;
    }
    auto* state = new GLProgramState();
    state->program_ = program;
    state->autorelease();
    return state;
}

GLProgramState* GLProgramState::getBuiltin(GLProgram::Builtin which) {
    ENGINE_ASSERT_ENGINE_THREAD();
    static std::array<RefPtr<GLProgramState>, 5> states;
    RefPtr<GLProgramState>& slot = states[static_cast<size_t>(which)];
    if (!slot) {
        auto* state = new GLProgramState();
        state->program_ = GLProgram::getBuiltin(which);
        slot = state;
        // The slot holds its own reference by now, so the one from new is dropped and the static
        // array alone keeps the state alive.
        state->release();
    }
    return slot.get();
}

bool GLProgramState::Uniform::operator==(const Uniform& other) const {
    // Textures compare by identity, not content, and floats by bit pattern, so 0.0 and -0.0 count
    // as different.
    return name == other.name && type == other.type && intValue == other.intValue && texture == other.texture.get() &&
           std::memcmp(values, other.values, sizeof(values)) == 0;
}

GLProgramState::Uniform& GLProgramState::slot(const std::string& name, UniformType type) {
    for (Uniform& uniform : uniforms_) {
        if (uniform.name == name) {
            // A name set again with another type keeps its place in the list; fields the new type
            // does not use stay as they were and still count in operator==.
            uniform.type = type;
            return uniform;
        }
    }
    uniforms_.emplace_back();
    uniforms_.back().name = name;
    uniforms_.back().type = type;
    return uniforms_.back();
}

void GLProgramState::setFloats(const std::string& name, UniformType type, const float* values, int count) {
    Uniform& uniform = slot(name, type);
    // Equality looks at all 16 floats, so leftovers must go: Vec4 (1, 2, 3, 4) followed by Float 5
    // leaves 5 and fifteen zeros.
    std::memset(uniform.values, 0, sizeof(uniform.values));
    std::memcpy(uniform.values, values, sizeof(float) * static_cast<size_t>(count));
}

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    setFloats(name, UniformType::Float, &value, 1);
}

void GLProgramState::setUniformVec2(const std::string& name, const Vec2& value) {
    const float values[2] = {value.x, value.y};
    setFloats(name, UniformType::Vec2, values, 2);
}

void GLProgramState::setUniformVec3(const std::string& name, float x, float y, float z) {
    const float values[3] = {x, y, z};
    setFloats(name, UniformType::Vec3, values, 3);
}

void GLProgramState::setUniformVec4(const std::string& name, float x, float y, float z, float w) {
    const float values[4] = {x, y, z, w};
    setFloats(name, UniformType::Vec4, values, 4);
}

void GLProgramState::setUniformInt(const std::string& name, int value) {
    slot(name, UniformType::Int).intValue = value;
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value) {
    setFloats(name, UniformType::Mat4, value.m, 16);
}

void GLProgramState::setUniformTexture(const std::string& name, Texture2D* texture) {
    slot(name, UniformType::Texture).texture = texture;
}

std::vector<float> GLProgramState::getUniformFloats(const std::string& name) const {
    // Indexed by UniformType in declaration order, so the two must change together. Int and
    // Texture give an empty vector even when set.
    static const int counts[] = {1, 2, 3, 4, 0, 16, 0};
    for (const Uniform& uniform : uniforms_) {
        if (uniform.name == name) {
            int count = counts[static_cast<int>(uniform.type)];
            return std::vector<float>(uniform.values, uniform.values + count);
        }
    }
    return {};
}

bool GLProgramState::canBatchWith(const GLProgramState& other) const {
    // The list comparison is ordered: the same values first set as a, b in one state and b, a in
    // the other do not batch.
    return this == &other || (program_ == other.program_.get() && uniforms_ == other.uniforms_);
}

bool GLProgramState::apply() {
    if (!program_ || !program_->use()) {
        return false;
    }
    GLint unit = 1;
    for (Uniform& uniform : uniforms_) {
        GLint location = program_->getUniformLocation(uniform.name);
        const float* v = uniform.values;
        switch (uniform.type) {
        case UniformType::Float:
            glUniform1f(location, v[0]);
            break;
        case UniformType::Vec2:
            glUniform2f(location, v[0], v[1]);
            break;
        case UniformType::Vec3:
            glUniform3f(location, v[0], v[1], v[2]);
            break;
        case UniformType::Vec4:
            glUniform4f(location, v[0], v[1], v[2], v[3]);
            break;
        case UniformType::Int:
            glUniform1i(location, uniform.intValue);
            break;
        case UniformType::Mat4:
            glUniformMatrix4fv(location, 1, GL_FALSE, v);
            break;
        case UniformType::Texture:
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            // A null texture binds 0 but still uses up its unit: textures a, null b and c get
            // units 1, 2 and 3.
            glBindTexture(GL_TEXTURE_2D, uniform.texture ? uniform.texture->getName() : 0);
            glUniform1i(location, unit);
            // Later texture binds must land on unit 0 again, not replace the texture just bound
            // for this sampler.
            glActiveTexture(GL_TEXTURE0);
            ++unit;
            break;
        }
    }
    return true;
}

} // namespace engine
