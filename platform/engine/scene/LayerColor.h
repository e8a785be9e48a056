#pragma once

#include "engine/scene/Layer.h"

namespace engine {

/// A layer filled with one colour (the colour and opacity of the node, so actions that fade or tint it apply).
/// Engine thread only.
class LayerColor : public Layer {
public:
    /// Autoreleased; the size defaults to the design size.
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    /// Transparent black, design size. Autoreleased.
    static LayerColor* create();

    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    /// The colour the fill is drawn with: displayed colour and displayed opacity.
    Color4F getSquareColor() const;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LayerColor() = default;
};

} // namespace engine
