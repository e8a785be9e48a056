/*
 * Builds a button from local pictures and lays its text over the middle as a tagged child, which
 * later text changes find by that tag.
 */
#include "course/widgets/LabelButton.h"

#include "engine/label/Label.h"

LabelButton* LabelButton::create(const std::string& text, const std::string& normal, const std::string& pressed) {
    auto* button = new LabelButton();
    if (!button->init(presentPicture(normal), presentPicture(pressed), "", TextureResType::LOCAL)) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    button->initLabel(text);
    return button;
}

void LabelButton::initLabel(const std::string& text) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "", kFontSize);
    // Needs a finished init, since the centre is read from the content size: 200 x 80 puts the
    // label at (100, 40).
    const engine::Size size = getContentSize();
    label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    addChild(label, 1, kLabelTag);
}

void LabelButton::setTextString(const std::string& text) {
    if (auto* label = dynamic_cast<engine::Label*>(getChildByTag(kLabelTag))) {
        label->setString(text);
    }
}
