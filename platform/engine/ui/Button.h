#pragma once

#include "engine/math/Geometry.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {

class Label;
class Scale9Sprite;
class SpriteFrame;

/// A push button: a normal, a pressed and a disabled picture, an optional title, the touch rules of Widget.
///
/// Pictures: file paths (LOCAL) or frame names of the shared sprite-frame cache (PLIST). An empty name, or one that
/// cannot be loaded (a log line), leaves that state without a picture: without a pressed picture the normal one
/// shows while pressed; without a disabled picture the normal one shows dimmed. The content size is the normal
/// picture's size until `setContentSize` gives a size of its own; every picture is then stretched to it (as one
/// piece, or as a nine-slice with `setScale9Enabled`). Pictures and title are centred children below z 0, so
/// children added by callers draw above them.
///
/// Zoom on press: the picture and the title scale to 1 + zoom scale (default 0.1; negative shrinks) while pressed
/// and back to 1 afterwards — eased over `ZoomActionTime` with `setPressedActionEnabled(true)`, at once when the
/// button has no pressed picture (the only feedback it then gives). Engine thread only.
class Button : public Widget {
public:
    /// Seconds of the eased zoom.
    static constexpr float ZoomActionTime = 0.05f;

    /// Autoreleased, as are all below; a button without pictures.
    static Button* create();
    static Button* create(const std::string& normal, const std::string& pressed = "", const std::string& disabled = "",
                          TextureResType type = TextureResType::LOCAL);
    ~Button() override;

    bool init() override;
    virtual bool init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type);

    // --- pictures -----------------------------------------------------------------------------------------------
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled = "",
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool isNormalTextureLoaded() const { return normalLoaded_; }
    bool isPressedTextureLoaded() const { return pressedLoaded_; }
    bool isDisabledTextureLoaded() const { return disabledLoaded_; }
    /// The normal picture's own size (points); zero without one.
    Size getNormalTextureSize() const { return normalSize_; }

    Scale9Sprite* getRendererNormal() const { return normalRenderer_; }
    Scale9Sprite* getRendererClicked() const { return pressedRenderer_; }
    Scale9Sprite* getRendererDisabled() const { return disabledRenderer_; }

    // --- size and nine-slice ------------------------------------------------------------------------------------
    /// A size of the button's own: the pictures stretch to it.
    void setContentSize(const Size& size) override;
    /// True returns to the normal picture's size.
    void ignoreContentAdaptWithSize(bool ignore);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    /// Cap insets of all three pictures (points, origin top-left of the picture; zero: the middle third).
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }

    // --- zoom ---------------------------------------------------------------------------------------------------
    void setPressedActionEnabled(bool enabled) { pressedActionEnabled_ = enabled; }
    bool isPressedActionEnabled() const { return pressedActionEnabled_; }
    void setZoomScale(float scale) { zoomScale_ = scale; }
    float getZoomScale() const { return zoomScale_; }

    // --- title --------------------------------------------------------------------------------------------------
    /// Creates the title label (system font) on first use.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    /// Points.
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    /// A system-font name hint (see Label::createWithSystemFont).
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    /// Null until a title is set.
    Label* getTitleRenderer() const { return titleRenderer_; }

protected:
    Button() = default;

    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;

    /// The frame for `name`, or null (with a log line) when it cannot be loaded.
    SpriteFrame* loadFrame(const std::string& name, TextureResType type) const;
    /// Shows `frame` (null: nothing) in `renderer`; returns whether it shows a picture.
    bool applyFrame(Scale9Sprite* renderer, SpriteFrame* frame);
    /// Sizes and centres every picture and the title on the content size.
    void layoutRenderers();
    /// Shows the pictures of `look` and sets their zoom.
    void showPictures(bool normal, bool pressed, bool disabled);
    void zoomTo(Node* node, float scale, bool eased);
    Label* ensureTitle();

    Scale9Sprite* normalRenderer_ = nullptr;   ///< child
    Scale9Sprite* pressedRenderer_ = nullptr;  ///< child
    Scale9Sprite* disabledRenderer_ = nullptr; ///< child
    Label* titleRenderer_ = nullptr;           ///< child once created
    bool normalLoaded_ = false;
    bool pressedLoaded_ = false;
    bool disabledLoaded_ = false;
    Size normalSize_;
    bool customSize_ = false;
    bool scale9Enabled_ = false;
    Rect capInsets_;
    bool pressedActionEnabled_ = false;
    float zoomScale_ = 0.1f;
    float titleFontSize_ = 14.0f;
    std::string titleFontName_;
};

} // namespace engine
