#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

/// Draws its children only where its stencil node draws (or, inverted, only where it does not), through the
/// renderer's stencil clip commands. The stencil is retained, is not a child, is laid out in this node's space and
/// runs its own actions while this node is in a running scene.
///
/// Alpha threshold (0..1, default 1): at 1 the stencil's whole quads clip; below 1 only the stencil pixels whose
/// texture alpha is above the threshold do (a circular mask picture with threshold 0 clips to the circle).
/// Clipping nodes nest (up to Renderer::MaxClipDepth levels). Without a stencil the children draw unclipped.
/// Engine thread only.
class ClippingNode : public Node {
public:
    /// Autoreleased; without a stencil.
    static ClippingNode* create();
    /// Autoreleased; `stencil` retained (may be null).
    static ClippingNode* create(Node* stencil);

    Node* getStencil() const { return stencil_.get(); }
    void setStencil(Node* stencil);
    float getAlphaThreshold() const { return alphaThreshold_; }
    /// Clamped to 0..1.
    void setAlphaThreshold(float threshold);
    bool isInverted() const { return inverted_; }
    void setInverted(bool inverted) { inverted_ = inverted; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingNode() = default;
    ~ClippingNode() override;

    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

} // namespace engine
