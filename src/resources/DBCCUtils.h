#pragma once

#include "engine/render/BlendFunc.h"

namespace engine {
class GLProgramState;
}
namespace skeleton {
class Armature;
}

/// Whole-armature drawing settings: each applies to every sprite display of every slot (shown or not) of the
/// armature and of the armatures nested in its slots. Displays added later keep their own settings.
/// Engine thread only.
class DBCCUtils {
public:
    static void setAllBlendFunc(skeleton::Armature* armature, GLenum source, GLenum destination);
    /// `state` is retained by each sprite; null gives the sprites their default program again.
    static void setAllGLParamState(skeleton::Armature* armature, engine::GLProgramState* state);
};
