#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace armature {

/// What a bone's display shows.
enum class DisplayType : uint8_t {
    Image,    ///< a sprite frame of the shared frame cache, by frame name
    Particle, ///< a particle system from a property-list file (a path inside the package)
    Armature, ///< another armature of the data manager, by armature name, playing its first movement
};

/// A bone's local placement: x, y in points (y up), rotation in degrees (counter-clockwise), scales as factors.
struct BoneTransform {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

/// One display a bone can show. `transform` places it in the bone's space.
struct DisplayData {
    DisplayType type = DisplayType::Image;
    std::string name;
    BoneTransform transform;
};

/// One bone of an armature's setup. Bones are stored parents first, so `parent` (-1: a root) is always an earlier
/// index.
struct BoneData {
    std::string name;
    int parent = -1;
    BoneTransform pose;
    int zOrder = 0;
    std::vector<DisplayData> displays;
    /// Display shown in the setup pose (-1: none).
    int displayIndex = 0;
};

struct ArmatureData {
    std::string name;
    std::vector<BoneData> bones;

    /// Index of the bone of that name, -1 when none.
    int findBone(const std::string& name) const;
};

/// How a key eases into the next one.
enum class TweenType : uint8_t {
    None, ///< hold the key's values until the next key
    Linear,
    QuadIn,
    QuadOut,
    QuadInOut,
    SineInOut,
};

/// Progress 0..1 eased by `type`.
float easeProgress(TweenType type, float progress);

/// A key of one bone's track. Its transform is relative to the bone's setup pose: positions and rotation are
/// added, scales multiplied.
struct FrameData {
    int start = 0; ///< frame the key takes effect at
    BoneTransform transform;
    float alpha = 1.0f;   ///< 0..1
    int displayIndex = 0; ///< -1 hides the bone's display
    int zOrder = 0;       ///< absolute draw order of the bone from this key on
    TweenType tween = TweenType::Linear;
};

/// One bone's keys in one movement, in increasing `start`.
struct MovementBoneData {
    std::string name;
    int bone = -1; ///< index in the armature of the animation's name; -1 when that armature lacks it
    std::vector<FrameData> frames;
};

struct MovementData {
    std::string name;
    int duration = 1;   ///< frames; at least 1
    int durationTo = 0; ///< frames a play blends from the previous pose
    bool loop = false;  ///< how it plays when the caller asks for the authored loop
    float speed = 1.0f; ///< authored speed factor
    std::vector<MovementBoneData> bones;
};

/// The movements of the armature of the same name, in file order.
struct AnimationData {
    std::string name;
    std::vector<MovementData> movements;

    /// Index of the movement of that name, -1 when none.
    int findMovement(const std::string& name) const;
};

/// The contents of one legacy armature file: immutable once read, shared by every armature built from it.
struct ArmatureFileData {
    std::string origin;      ///< the file it was read from (for log lines)
    float frameRate = 60.0f; ///< frames per second of every movement
    std::vector<ArmatureData> armatures;
    std::vector<AnimationData> animations;

    const ArmatureData* getArmature(const std::string& name) const;
    const AnimationData* getAnimation(const std::string& name) const;
};

} // namespace armature
