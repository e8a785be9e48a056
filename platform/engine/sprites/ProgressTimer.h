#pragma once

#include "engine/base/RefPtr.h"
#include "engine/render/Quad.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"

#include <vector>

namespace engine {

/// Shows part of a sprite according to a percentage (0..100): a bar that grows from its midpoint, or a radial
/// sweep clockwise from twelve o'clock around the midpoint. Content size = the sprite's; anchor (0.5, 0.5).
///
/// Bar: `barChangeRate` says how much each axis follows the percentage ((1, 0): only the width grows; (1, 1):
/// both); `midpoint` (0..1 in each axis) is where the growth starts ((0, y): from the left edge, (0.5, y): from the
/// centre outwards). Radial: the sweep is centred on `midpoint`; `reverseDirection` sweeps counter-clockwise.
/// The vertices carry the progress timer's displayed colour and opacity multiplied by the sprite's own colour and
/// opacity. The sprite is retained and not a child. Engine thread only.
class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    /// Autoreleased; a radial timer at 0 %. A null sprite gives a timer that draws nothing.
    static ProgressTimer* create(Sprite* sprite);

    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }
    void setType(Type type);
    Type getType() const { return type_; }
    /// Clamped to 0..100.
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }
    /// Each component clamped to 0..1.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }
    /// Each component clamped to 0..1.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return reverse_; }

    /// The quads as drawn, in node space (a radial sweep is drawn as triangles, each a quad with two equal
    /// corners). Colour not applied.
    const std::vector<Quad>& getQuads() const { return quads_; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    ProgressTimer() = default;
    void updateQuads();
    void updateBar(const Quad& picture);
    void updateRadial(const Quad& picture);

    RefPtr<Sprite> sprite_;
    Type type_ = Type::Radial;
    float percentage_ = 0.0f;
    Vec2 midpoint_ = Vec2(0.5f, 0.5f);
    Vec2 barChangeRate_ = Vec2(1.0f, 1.0f);
    bool reverse_ = false;
    std::vector<Quad> quads_;
};

} // namespace engine
