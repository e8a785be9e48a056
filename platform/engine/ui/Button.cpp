/*
 * Draws a push button from three stacked Scale9Sprite children, showing at most one of them at a
 * time, with a title label above them that is made on first need. Each loader fetches a frame,
 * records in a flag whether there is one, lays the children out again and then forces the look to
 * be applied anew. The three press-state handlers choose the picture from those flags and set tint
 * and zoom. The renderers must exist before a picture is loaded, which is why init creates them
 * first.
 */
#include "engine/ui/Button.h"

#include "engine/actions/ScaleTo.h"
#include "engine/base/Log.h"
#include "engine/label/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Scale9Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine {

namespace {

// The title lies above the pictures, and both lie below the default z of 0.
constexpr int RendererZ = -2;
constexpr int TitleZ = -1;
// Marks the zoom so that it can be stopped without ending other actions a caller runs on the same
// node.
constexpr int ZoomActionTag = 0x200b;
/// The dimmed colour of the normal picture standing in for a missing disabled one.
const Color3B DimmedColor(128, 128, 128);

} // namespace

Button* Button::create() {
    return create("", "", "", TextureResType::LOCAL);
}

Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type) {
    auto* button = new Button();
    if (!button->init(normal, pressed, disabled, type)) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

Button::~Button() = default;

bool Button::init() {
    return init("", "", "", TextureResType::LOCAL);
}

bool Button::init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                  TextureResType type) {
    if (!Widget::init()) {
        return false;
    }
    // Loops over the addresses of the members, so each pass fills in one of them. They start
    // hidden until a look is applied.
    for (Scale9Sprite** renderer : {&normalRenderer_, &pressedRenderer_, &disabledRenderer_}) {
        *renderer = Scale9Sprite::create();
        (*renderer)->setScale9Enabled(false);
        (*renderer)->setVisible(false);
        Node::addChild(*renderer, RendererZ);
    }
    loadTextures(normal, pressed, disabled, type);
    updateLook();
    return true;
}

// --- pictures ---------------------------------------------------------------------------------------------------

SpriteFrame* Button::loadFrame(const std::string& name, TextureResType type) const {
    // An empty name is a normal way to say "no picture", so unlike a failed load it is not logged.
    if (name.empty()) {
        return nullptr;
    }
    if (type == TextureResType::PLIST) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (frame == nullptr) {
            logWarning("[ui] Button: no sprite frame named %s", name.c_str());
        }
        return frame;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(name);
    if (texture == nullptr) {
        logWarning("[ui] Button: cannot load picture %s", name.c_str());
        return nullptr;
    }
    // The frame covers the whole texture, as a file holds a single picture.
    return SpriteFrame::createWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

bool Button::applyFrame(Scale9Sprite* renderer, SpriteFrame* frame) {
    // The renderer keeps its earlier frame here. It is the false stored in the loaded flag that
    // makes showPictures hide it.
    if (frame == nullptr) {
        return false;
    }
    renderer->setSpriteFrame(frame, capInsets_);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    normalLoaded_ = applyFrame(normalRenderer_, loadFrame(name, type));
    // Without a normal picture the size becomes zero, and so does the content size unless the
    // button has one of its own.
    normalSize_ = normalLoaded_ ? normalRenderer_->getOriginalSize() : Size();
    if (!customSize_) {
        // Calls the Node version on purpose: Button::setContentSize would set customSize_, and
        // later pictures could then no longer change the size.
        Node::setContentSize(normalSize_);
    }
    layoutRenderers();
    look_ = Look::NONE; // show the new set of pictures
    updateLook();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    pressedLoaded_ = applyFrame(pressedRenderer_, loadFrame(name, type));
    layoutRenderers();
    look_ = Look::NONE;
    updateLook();
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    disabledLoaded_ = applyFrame(disabledRenderer_, loadFrame(name, type));
    layoutRenderers();
    look_ = Look::NONE;
    updateLook();
}

// --- size -------------------------------------------------------------------------------------------------------

void Button::setContentSize(const Size& size) {
    customSize_ = true;
    Node::setContentSize(size);
    layoutRenderers();
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // Passing false freezes the present size: a normal picture loaded later is stretched to it
    // instead of setting a new one.
    customSize_ = !ignore;
    if (ignore) {
        Node::setContentSize(normalSize_);
        layoutRenderers();
    }
}

void Button::setScale9Enabled(bool enabled) {
    scale9Enabled_ = enabled;
    for (Scale9Sprite* renderer : {normalRenderer_, pressedRenderer_, disabledRenderer_}) {
        renderer->setScale9Enabled(enabled);
    }
}

void Button::setCapInsets(const Rect& capInsets) {
    // Kept as well as passed on, because applyFrame hands the insets over again with each new
    // frame.
    capInsets_ = capInsets;
    for (Scale9Sprite* renderer : {normalRenderer_, pressedRenderer_, disabledRenderer_}) {
        renderer->setCapInsets(capInsets);
    }
}

void Button::layoutRenderers() {
    if (normalRenderer_ == nullptr) {
        return; // still initialising
    }
    Vec2 centre(contentSize_.width * 0.5f, contentSize_.height * 0.5f);
    // Hidden pictures are laid out too, so a change of look needs no new layout. One without a
    // frame is only centred, as it has nothing to stretch.
    for (Scale9Sprite* renderer : {normalRenderer_, pressedRenderer_, disabledRenderer_}) {
        if (renderer->getSpriteFrame() != nullptr) {
            renderer->setPreferredSize(contentSize_);
        }
        renderer->setPosition(centre);
    }
    if (titleRenderer_) {
        titleRenderer_->setPosition(centre);
    }
}

// --- looks ------------------------------------------------------------------------------------------------------

void Button::zoomTo(Node* node, float scale, bool eased) {
    if (node == nullptr) {
        return;
    }
    // Ends a zoom still under way, which would otherwise keep changing the scale against the new
    // target.
    node->stopActionByTag(ZoomActionTag);
    if (eased && node->getScale() != scale) {
        Action* zoom = ScaleTo::create(ZoomActionTime, scale);
        zoom->setTag(ZoomActionTag);
        node->runAction(zoom);
    } else {
        node->setScale(scale);
    }
}

void Button::showPictures(bool normal, bool pressed, bool disabled) {
    // A picture shows only if it is both asked for and loaded, so callers may ask for one that is
    // absent.
    normalRenderer_->setVisible(normal && normalLoaded_);
    pressedRenderer_->setVisible(pressed && pressedLoaded_);
    disabledRenderer_->setVisible(disabled && disabledLoaded_);
}

void Button::onPressStateChangedToNormal() {
    showPictures(true, false, false);
    normalRenderer_->setColor(Color3B::WHITE);
    // The casts give the list one element type. The title may be null here, which zoomTo ignores.
    for (Node* node : {static_cast<Node*>(normalRenderer_), static_cast<Node*>(pressedRenderer_),
                       static_cast<Node*>(titleRenderer_)}) {
        // The hidden pressed picture goes back to 1 as well, so the next press starts its zoom
        // from there.
        zoomTo(node, 1.0f, pressedActionEnabled_);
    }
}

void Button::onPressStateChangedToPressed() {
    bool withPressedPicture = pressedLoaded_;
    showPictures(!withPressedPicture, withPressedPicture, false);
    normalRenderer_->setColor(Color3B::WHITE);
    // With a zoom scale of 0.1 there are three outcomes: a pressed picture without the action is
    // just swapped in at scale 1, no pressed picture without the action puts the normal one at 1.1
    // at once, and with the action the shown picture eases to 1.1.
    if (!pressedActionEnabled_ && withPressedPicture) {
        return; // the pressed picture is the feedback
    }
    float zoomed = 1.0f + zoomScale_;
    zoomTo(withPressedPicture ? pressedRenderer_ : normalRenderer_, zoomed, pressedActionEnabled_);
    zoomTo(titleRenderer_, zoomed, pressedActionEnabled_);
    if (withPressedPicture) {
        // So that the normal picture eases back from the pressed size on release.
        zoomTo(normalRenderer_, zoomed, false);
    }
}

void Button::onPressStateChangedToDisabled() {
    showPictures(!disabledLoaded_, false, true);
    // The tint sits on the normal renderer itself, so the other two handlers set it back to white.
    normalRenderer_->setColor(disabledLoaded_ ? Color3B::WHITE : DimmedColor);
    for (Node* node : {static_cast<Node*>(normalRenderer_), static_cast<Node*>(pressedRenderer_),
                       static_cast<Node*>(titleRenderer_)}) {
        // Not eased, whatever pressedActionEnabled_ says; this also cuts short a zoom from a press
        // that was going on.
        zoomTo(node, 1.0f, false);
    }
}

// --- title ------------------------------------------------------------------------------------------------------

Label* Button::ensureTitle() {
    if (titleRenderer_ == nullptr) {
        // Uses the stored font name and size, so the label starts out with what the setters
        // recorded.
        titleRenderer_ = Label::createWithSystemFont("", titleFontName_, titleFontSize_);
        Node::addChild(titleRenderer_, TitleZ);
        // Places the new label at the centre; until now there was no title for the layout to move.
        layoutRenderers();
    }
    return titleRenderer_;
}

void Button::setTitleText(const std::string& text) {
    ensureTitle()->setString(text);
}

std::string Button::getTitleText() const {
    return titleRenderer_ ? titleRenderer_->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color) {
    // Creates the label if need be, since the colour is held nowhere else. For the same reason
    // getTitleColor answers white while there is no label.
    ensureTitle()->setColor(color);
}

Color3B Button::getTitleColor() const {
    return titleRenderer_ ? titleRenderer_->getColor() : Color3B::WHITE;
}

void Button::setTitleFontSize(float size) {
    // Stored before ensureTitle runs, so a label created by this very call already has the new
    // size. The getter reads the field and needs no label.
    titleFontSize_ = size;
    ensureTitle()->setFontSize(size);
}

float Button::getTitleFontSize() const {
    return titleFontSize_;
}

void Button::setTitleFontName(const std::string& fontName) {
    titleFontName_ = fontName;
    ensureTitle()->setSystemFontName(fontName);
}

std::string Button::getTitleFontName() const {
    return titleFontName_;
}

} // namespace engine
