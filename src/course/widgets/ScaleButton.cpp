/*
 * Adds a press look to the engine button: a press multiplies the current scale, and a long slide,
 * an end or a cancellation restores the resting scale captured when that press began.
 */
#include "course/widgets/ScaleButton.h"

#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/files/FileUtils.h"

ScaleButton* ScaleButton::create(const std::string& normal, const std::string& pressed) {
    auto* button = new ScaleButton();
    if (!button->init(presentPicture(normal), presentPicture(pressed), "", TextureResType::LOCAL)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

std::string ScaleButton::presentPicture(const std::string& name) {
    if (name.empty() || engine::FileUtils::getInstance()->isFileExist(name)) {
        return name;
    }
    engine::logWarning("[widgets] button picture missing: %s", name.c_str());
    return "";
}

void ScaleButton::setScaleRat(float pressRatio, float fixedRestScale) {
    pressRatio_ = pressRatio;
    fixedRestScale_ = fixedRestScale;
}

bool ScaleButton::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    // The resting scale is taken before the hit test, so even a refused touch leaves it current.
    restScale_ = fixedRestScale_ < 0.0f ? getScale() : fixedRestScale_;
    if (!isHittable(touch->getLocation())) {
        return false;
    }
    // Multiplies the scale of the moment, not the resting one: ratio 0.9 on a button at 1.2 gives
    // 1.08.
    setScale(pressRatio_ * getScale());
    // The scale has already changed here, so a refusal must put it back before returning.
    if (!Button::onTouchBegan(touch, event)) {
        setScale(restScale_);
        return false;
    }
    return true;
}

void ScaleButton::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    if (touch->getLocation().distance(touch->getStartLocation()) > kSlideDistance) {
        setScale(restScale_);
    }
    Button::onTouchMoved(touch, event);
}

void ScaleButton::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Restored first, so whatever the engine button runs next finds the resting scale.
    setScale(restScale_);
    Button::onTouchEnded(touch, event);
    // Also stops an action that the engine's handling has just started.
    stopAllActions();
}

void ScaleButton::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    setScale(restScale_);
    Button::onTouchCancelled(touch, event);
    stopAllActions();
}
