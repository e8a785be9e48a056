#pragma once

#include "engine/ui/Button.h"

#include <string>

/// A push button that shrinks while pressed and springs back to its resting scale.
///
/// The resting scale is fixed at each press: the scale the button has then, or `fixedRestScale` when that is not
/// negative (so a button caught mid-pulse still returns to its true size). A finger that slides more than
/// `kSlideDistance` points ends the press look at once; whether the click fires stays the engine button's rule.
/// Engine thread only.
class ScaleButton : public engine::Button {
public:
    /// Points a pressed finger may travel before the press look ends.
    static constexpr float kSlideDistance = 15.0f;

    /// Autoreleased; pictures are local files, no disabled picture. A missing picture leaves that state empty (one log
    /// line). Null when the button cannot be initialised.
    static ScaleButton* create(const std::string& normal, const std::string& pressed);

    void setScaleRat(float pressRatio, float fixedRestScale);
    float getPressRatio() const { return pressRatio_; }
    float getFixedRestScale() const { return fixedRestScale_; }
    float getRestScale() const { return restScale_; }

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

protected:
    ScaleButton() = default;

    /// `name` when it is empty or the file exists; else empty, with one log line naming it (the engine would log
    /// twice for a missing file and show nothing either way).
    static std::string presentPicture(const std::string& name);

    float pressRatio_ = 1.0f;
    float fixedRestScale_ = -1.0f;
    float restScale_ = 1.0f;
};
