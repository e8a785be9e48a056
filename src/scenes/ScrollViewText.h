#pragma once

#include "engine/math/Color.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {
class Label;
class ScrollView;
} // namespace engine

/// A box of fixed size that shows a text of any length: centred both ways when it fits, otherwise opened at its
/// first line and scrolled vertically by the user (no bounce, so the text never leaves the box's bounds). The
/// course platform's plain message dialog shows its message in one.
///
/// Layout: the node's content size is the box; its child is a scroll view of the box's size whose container
/// (anchor bottom-left) holds one label, wrapped at the box's width less 10 points and standing 5 points in from
/// the left, so centred lines sit in the middle of the box. A text that fits is lifted to the vertical middle; a
/// taller one makes the container as tall as the label.
///
/// Long texts: the label is laid out once per text and drawn from the font's shared glyph atlas, not rendered into
/// a picture of its own, so no texture grows with the text (a picture of a long text would pass any GPU's texture
/// size). The atlas holds each distinct glyph once, within FontAtlas's page memory limit, whatever the text's
/// length; the label itself keeps one quad per character. Points throughout. Engine thread only.
class ScrollViewText : public engine::Node {
public:
    /// Points between the label's wrapping width and the box's width.
    static constexpr float kSideMargin = 10.0f;

    /// A new box showing `text` in the system font (`fontName` is a hint, see engine::Label) at `fontSize`
    /// points, in white. Autoreleased. Null, with a log line, for a box without area or a font size not above 0.
    static ScrollViewText* create(const std::string& text, const engine::Size& size, const std::string& fontName,
                                  float fontSize);

    /// Replaces the label with one of `text` in the stored font, size and colour, and lays it out again; the view
    /// opens at the top of the text.
    void setString(const std::string& text);
    /// Stores the colour (straight alpha) and gives it to the current label; later labels keep it.
    void setTextColor(const engine::Color4B& color);
    const engine::Color4B& getTextColor() const { return textColor; }

    /// The current label, replaced by every setString.
    engine::Label* getLabel() const { return label; }
    engine::Node* getContainer() const { return container; }
    engine::ScrollView* getScrollView() const { return scrollView; }

protected:
    ScrollViewText() = default;
    bool initWithText(const std::string& text, const engine::Size& size, const std::string& fontName, float fontSize);

private:
    engine::Size boxSize;
    std::string fontName;
    float fontSize = 0.0f;
    engine::Color4B textColor = engine::Color4B(255, 255, 255, 255);
    // Children; the scene graph owns them.
    engine::Label* label = nullptr;
    engine::Node* container = nullptr;
    engine::ScrollView* scrollView = nullptr;
};
