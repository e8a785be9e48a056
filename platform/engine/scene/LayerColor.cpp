/*
 * Fills a rectangle of the layer's content size with the node's displayed colour and opacity. The
 * creation calls end in initWithColor, which stores the colour in the node's own fields, so tints,
 * fades and parent cascades reach draw through getSquareColor. Each draw builds one quad from the
 * current size.
 */
#include "engine/scene/LayerColor.h"

#include "engine/render/GLProgramState.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/sprites/QuadGeometry.h"

namespace engine {

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new LayerColor();
    if (!layer->initWithColor(color, width, height)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return create(color, win.width, win.height);
}

LayerColor* LayerColor::create() {
    return create(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) {
        return false;
    }
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    // Must follow Layer::init, which sets the window size; this replaces it with the requested
    // one.
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width) {
    setContentSize(Size(width, contentSize_.height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(contentSize_.width, height));
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

Color4F LayerColor::getSquareColor() const {
    return Color4F(displayedColor_, displayedOpacity_ / 255.0f);
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // An empty or negative size returns before a quad is taken from the renderer.
    if (contentSize_.width <= 0.0f || contentSize_.height <= 0.0f) {
        return;
    }
    Quad local;
    quads::setPositions(local, Rect(Vec2(), contentSize_));
    Quad* out = renderer->allocateQuads(globalZOrder_, nullptr,
                                        GLProgramState::getBuiltin(GLProgram::Builtin::PositionColor_noMVP),
                                        BlendFunc::ALPHA_PREMULTIPLIED, 1);
    quads::transform(local, transform, *out);
    Color4F square = getSquareColor();
    // The blend mode expects colour already multiplied by alpha: full red at opacity 128 is
    // written as about 0.5 red with 0.5 alpha.
    quads::setColor(*out, Color4B(Color4F(square.r * square.a, square.g * square.a, square.b * square.a, square.a)));
}

} // namespace engine
