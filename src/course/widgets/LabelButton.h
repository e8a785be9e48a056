#pragma once

#include "course/widgets/ScaleButton.h"

#include <string>

/// A ScaleButton with a centred system-font text (child with tag kLabelTag). Engine thread only.
class LabelButton : public ScaleButton {
public:
    static constexpr int kLabelTag = 1;
    static constexpr float kFontSize = 60.0f;

    /// Autoreleased; null when the button cannot be initialised.
    static LabelButton* create(const std::string& text, const std::string& normal, const std::string& pressed);

    void initLabel(const std::string& text);
    /// Changes the text; without the label child nothing happens.
    void setTextString(const std::string& text);

protected:
    LabelButton() = default;
};
