#include "engine/scene/LayerColor.h"

#include "engine/scene/Director.h"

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

// The fill is submitted once the renderer offers coloured quads; until then a colour layer draws nothing.
void LayerColor::draw(Renderer*, const Mat4&, uint32_t) {}

} // namespace engine
