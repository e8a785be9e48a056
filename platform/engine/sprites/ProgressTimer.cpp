/*
 * Shows part of a sprite's picture according to a percentage, as a bar or as a sweep around a
 * midpoint. Setters store their value and rebuild quads_ through updateQuads, which picks
 * updateBar or updateRadial; draw rebuilds once more, then transforms and colours the result. The
 * shapes are computed in unit coordinates, with (0, 0) at the picture's bottom left and (1, 1) at
 * its top right, and quads::lerp maps them onto the sprite's quad.
 */
#include "engine/sprites/ProgressTimer.h"

#include "engine/render/Renderer.h"
#include "engine/sprites/QuadGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float TwoPi = 6.28318530717958647692f;

Vec2 clamp01(const Vec2& v) {
    return Vec2(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f));
}
} // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer();
    timer->init();
    timer->setAnchorPoint(Vec2(0.5f, 0.5f));
    timer->setSprite(sprite);
    timer->autorelease();
    return timer;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    setContentSize(sprite ? sprite->getContentSize() : Size());
    updateQuads();
}

void ProgressTimer::setType(Type type) {
    type_ = type;
    updateQuads();
}

void ProgressTimer::setPercentage(float percentage) {
    // The finite check comes first because std::clamp would let NaN through. Infinity also ends up
    // as 0, not 100.
    percentage_ = std::clamp(std::isfinite(percentage) ? percentage : 0.0f, 0.0f, 100.0f);
    updateQuads();
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    midpoint_ = clamp01(midpoint);
    updateQuads();
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    barChangeRate_ = clamp01(rate);
    updateQuads();
}

void ProgressTimer::setReverseDirection(bool reverse) {
    reverse_ = reverse;
    updateQuads();
}

void ProgressTimer::updateQuads() {
    quads_.clear();
    if (!sprite_ || percentage_ <= 0.0f) {
        return;
    }
    Quad picture = sprite_->getQuad();
    // A picture without width or height leaves quads_ empty, and draw then submits nothing.
    if (picture.tr.x == picture.bl.x || picture.tr.y == picture.bl.y) {
        return;
    }
    if (type_ == Type::Bar) {
        updateBar(picture);
    } else {
        updateRadial(picture);
    }
}

void ProgressTimer::updateBar(const Quad& picture) {
    // A rate of 0 keeps an axis at full size, and a rate of 1 makes it follow the percentage. At
    // 25 percent with rate (1, 0), fx is 1 - 0.75 = 0.25 and fy is 1.
    float alpha = percentage_ / 100.0f;
    // The share of each axis shown: the change rate says how much of the percentage applies to it.
    float fx = 1.0f - barChangeRate_.x * (1.0f - alpha);
    float fy = 1.0f - barChangeRate_.y * (1.0f - alpha);
    if (fx <= 0.0f || fy <= 0.0f) {
        return;
    }
    // The midpoint divides the hidden part between the two sides. With fx 0.25 and midpoint x 0.5,
    // minX is 0.375, so the bar covers 0.375 to 0.625 and grows from the middle.
    float minX = midpoint_.x * (1.0f - fx), minY = midpoint_.y * (1.0f - fy);
    Quad quad;
    quad.bl = quads::lerp(picture, minX, minY);
    quad.br = quads::lerp(picture, minX + fx, minY);
    quad.tl = quads::lerp(picture, minX, minY + fy);
    quad.tr = quads::lerp(picture, minX + fx, minY + fy);
    quads_.push_back(quad);
}

void ProgressTimer::updateRadial(const Quad& picture) {
    // Counter-clockwise is the clockwise sweep of the mirrored picture, mirrored back.
    const Vec2 m(reverse_ ? 1.0f - midpoint_.x : midpoint_.x, midpoint_.y);
    const float sweep = percentage_ / 100.0f * TwoPi;
    // Passing x before y to atan2 measures the angle clockwise from straight up: right is a
    // quarter turn, and negative results are wrapped into the range up to TwoPi.
    auto angleOf = [&m](const Vec2& p) {
        float a = std::atan2(p.x - m.x, p.y - m.y);
        return a < 0.0f ? a + TwoPi : a;
    };

    // Room for the start point at the top, up to four corners and the point where the sweep ends.
    Vec2 points[6];
    int count = 0;
    points[count++] = Vec2(m.x, 1.0f);
    const Vec2 corners[4] = {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)};
    float previous = 0.0f;
    for (const Vec2& corner : corners) {
        // Keeps the angles from decreasing when a corner coincides with the midpoint. With
        // midpoint (0, 0), corner (0, 0) has angle 0 and is raised to the quarter turn of corner
        // (1, 0) before it.
        float a = std::max(angleOf(corner), previous);
        if (corner == corners[3] && a == 0.0f) {
            a = TwoPi; // the midpoint lies on the left edge: the last corner closes the circle
        }
        previous = a;
        if (a < sweep) {
            points[count++] = corner;
        }
    }
    // Where the sweep's edge leaves the unit square.
    Vec2 d(std::sin(sweep), std::cos(sweep));
    // The start value exceeds the unit square's diagonal of about 1.41, so a side always sets the
    // limit. Directions nearly parallel to a side skip it to avoid dividing by almost zero. At 25
    // percent from the centre, d points right, reach is 0.5 and the edge point is (1, 0.5).
    float reach = 2.0f;
    if (d.x > 1e-6f) {
        reach = std::min(reach, (1.0f - m.x) / d.x);
    } else if (d.x < -1e-6f) {
        reach = std::min(reach, -m.x / d.x);
    }
    if (d.y > 1e-6f) {
        reach = std::min(reach, (1.0f - m.y) / d.y);
    } else if (d.y < -1e-6f) {
        reach = std::min(reach, -m.y / d.y);
    }
    // The clamp removes rounding errors that would put the point slightly outside the picture.
    points[count++] = clamp01(m + d * reach);

    auto vertex = [&](const Vec2& p) { return quads::lerp(picture, reverse_ ? 1.0f - p.x : p.x, p.y); };
    const QuadVertex centre = vertex(m);
    for (int i = 0; i + 1 < count; ++i) {
        Quad triangle;
        triangle.tl = centre;
        triangle.bl = vertex(points[i]);
        triangle.tr = vertex(points[i + 1]);
        // Repeating the corner collapses the quad into one triangle of the fan around the
        // midpoint. The 25 percent case has three points and so gives two triangles.
        triangle.br = triangle.tr;
        quads_.push_back(triangle);
    }
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    updateQuads(); // the sprite may have changed its frame or colour since
    if (quads_.empty()) {
        return;
    }
    // The timer's displayed colour and the sprite's own are multiplied per channel: 200 and 128
    // give 200 * 128 / 255 = 100. Opacity is combined in the same way.
    const Color3B& own = sprite_->getColor();
    Color3B color(uint8_t(unsigned(displayedColor_.r) * own.r / 255),
                  uint8_t(unsigned(displayedColor_.g) * own.g / 255),
                  uint8_t(unsigned(displayedColor_.b) * own.b / 255));
    Color4B vertexColor =
        quads::premultiplied(color, uint8_t(unsigned(displayedOpacity_) * sprite_->getOpacity() / 255));
    Quad* out = renderer->allocateQuads(globalZOrder_, sprite_->getTexture(), sprite_->getGLProgramState(),
                                        sprite_->getBlendFunc(), quads_.size());
    for (size_t i = 0; i < quads_.size(); ++i) {
        quads::transform(quads_[i], transform, out[i]);
        quads::setColor(out[i], vertexColor);
    }
}

} // namespace engine
