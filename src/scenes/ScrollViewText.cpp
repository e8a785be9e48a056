/*
 * Shows a text in a fixed box by putting one label into the container of a vertical scroll view.
 * After the size checks the nodes are built once; setString then makes a fresh label, measures it,
 * and derives the scroll range, the offset and the label's position from its height. The container
 * and the scroll view must exist before setString runs, since it uses both unchecked.
 */
#include "scenes/ScrollViewText.h"

#include "engine/base/Log.h"
#include "engine/label/Label.h"
#include "engine/ui/ScrollView.h"

ScrollViewText* ScrollViewText::create(const std::string& text, const engine::Size& size, const std::string& fontName,
                                       float fontSize) {
    // The negated comparisons refuse NaN as well. A width of exactly 10 is refused too, because
    // the label's wrapping width would be 0.
    if (!(size.width > kSideMargin) || !(size.height > 0) || !(fontSize > 0)) {
        engine::logWarning("[tips] scrolling text box of %.1f x %.1f points, font %s at %.1f: refused", size.width,
                           size.height, fontName.c_str(), fontSize);
        return nullptr;
    }
    auto* node = new ScrollViewText();
    if (!node->initWithText(text, size, fontName, fontSize)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool ScrollViewText::initWithText(const std::string& text, const engine::Size& size, const std::string& name,
                                  float points) {
    if (!Node::init()) {
        return false;
    }
    boxSize = size;
    fontName = name;
    fontSize = points;
    setContentSize(size);

    container = engine::Node::create();
    container->setAnchorPoint(engine::Vec2(0, 0));
    scrollView = engine::ScrollView::create(size, container);
    scrollView->setDirection(engine::ScrollView::Direction::VERTICAL);
    scrollView->setBounceable(false);
    addChild(scrollView);
    setString(text);
    return true;
}

void ScrollViewText::setString(const std::string& text) {
    if (label != nullptr) {
        label->removeFromParent();
        label = nullptr;
    }
    // The box gives the width (centred lines wrap inside it); a zero height lets the label take the text's own.
    label = engine::Label::createWithSystemFont(text, fontName, fontSize, engine::Size(boxSize.width - kSideMargin, 0),
                                                engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
    label->setTextColor(textColor);
    label->setAnchorPoint(engine::Vec2(0, 0));
    container->addChild(label);
    const engine::Size measured = label->getContentSize();
    const float x = kSideMargin / 2;

    scrollView->stopScrolling();
    // A text 40 points high in a 100-point box is placed at y = 30, with 30 points above and below
    // it.
    if (measured.height < boxSize.height) {
        scrollView->setContentSize(boxSize);
        scrollView->setContentOffset(engine::Vec2(0, 0));
        label->setPosition(x, (boxSize.height - measured.height) * 0.5f);
    } else {
        scrollView->setContentSize(engine::Size(boxSize.width, measured.height));
        // The container is anchored at its bottom left, so showing the top of a tall text takes a
        // negative offset: 260 points of text in a 100-point box give -160. An exact fit gives 0.
        scrollView->setContentOffset(engine::Vec2(0, boxSize.height - measured.height));
        label->setPosition(x, 0);
    }
}

void ScrollViewText::setTextColor(const engine::Color4B& color) {
    textColor = color;
    if (label != nullptr) {
        label->setTextColor(color);
    }
}
