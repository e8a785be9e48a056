#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skeleton {
class Armature;
}

/// How the system plays an armature's movements, over the runtime's animation: by index or by name with the
/// system's loop convention, an optional authored fade-in, and pause, resume and clear that reach the armatures
/// nested in its slots (child armatures and armature nodes attached as displays, at any depth).
///
/// Loop convention: negative = play count as authored, 0 = once, positive = loop (a play count so large that it
/// never runs out, so every play ends with a loop-complete event). Movements start on layer 0, group "", fading
/// out the movements of that layer and group.
///
/// Owned by the armature node that shows the armature (which retains it; this object does not). Engine thread
/// only.
class KWAnimation {
public:
    explicit KWAnimation(skeleton::Armature* armature) : armature_(armature) {}

    /// Movement `index` in data order; an index outside 0 … count − 1 fails and changes nothing.
    bool playWithIndex(int index, int loop);
    /// False (changing nothing) for an unknown movement.
    bool playWithName(const std::string& name, int loop);

    /// The play count `loop` stands for with movement `name` (see the loop convention): -1 as authored, 1 once,
    /// else INT32_MAX / (2 × duration in ms + 1), with 40000 in place of the divisor for an unknown movement.
    int playTimesFor(const std::string& name, int loop) const;

    /// With the flag the movement fades in over its authored time, without it at once (the default).
    void setFadeIn(bool fadeIn) { fadeIn_ = fadeIn; }
    bool getFadeIn() const { return fadeIn_; }

    /// Freezes this armature and every nested one.
    void pause();
    /// Plays this armature and every nested one again (an armature that never played starts its first movement).
    void resume();
    /// Drops the movements of this armature and of every nested one.
    void clear();

    int getMovementCount() const;
    /// Movement names in data order.
    std::vector<std::string> getMovementList() const;
    /// The name of the movement started last, "" when none.
    std::string getCurrentMovementID() const;
    /// -1 when absent.
    int getMovementIdxByMovementName(const std::string& name) const;

    /// Calls `visit` on `root` and then on every armature nested in its slots (child armatures and the armatures
    /// of armature nodes shown as displays, at any depth), each once.
    static void forEachArmature(skeleton::Armature* root, const std::function<void(skeleton::Armature*)>& visit);

private:
    skeleton::Armature* armature_;
    bool fadeIn_ = false;
};
