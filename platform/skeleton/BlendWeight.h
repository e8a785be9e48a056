#pragma once

#include <algorithm>

namespace skeleton {

/// Per bone or slot, during one update: the weight that the movements applied so far leave to lower layers.
/// Movements are applied from the highest layer down; within a layer their weights add up, and a lower layer
/// only gets what the layers above did not take (per bone, so an upper layer that moves only an arm leaves the
/// body to the layer below).
class BlendWeight {
public:
    void reset() {
        started_ = false;
        remaining_ = 1.0f;
        layerSum_ = 0.0f;
    }

    /// The weight a movement on `layer` with its own `weight` gets here.
    float take(int layer, float weight) {
        if (!started_ || layer != layer_) {
            if (started_) {
                remaining_ = std::max(0.0f, remaining_ - layerSum_);
            }
            layerSum_ = 0.0f;
            layer_ = layer;
            started_ = true;
        }
        const float effective = weight * remaining_;
        layerSum_ += effective;
        return effective;
    }

private:
    bool started_ = false;
    int layer_ = 0;
    float remaining_ = 1.0f;
    float layerSum_ = 0.0f;
};

} // namespace skeleton
