#pragma once
// UISwitch: an on/off control of 51 x 31 points. A tap flips it and sends value changed; setting the
// value in code sends nothing. On, its track is filled with the on tint (green by default); off, it is
// white with a grey edge; the round white thumb sits at the end of the value.

#include "platform/ui/UIControl.h"

class UISwitch : public UIControl {
public:
    UISwitch() : UISwitch(CGRectZero) {}
    // The frame's size is always 51 x 31.
    explicit UISwitch(CGRect frame);

    bool isOn() const { return on_; }
    void setOn(bool on);
    // The platform animates the thumb; here it moves at once either way.
    void setOn(bool on, bool animated) { setOn(on); }
    const std::shared_ptr<UIColor>& onTintColor() const { return onTintColor_; }
    void setOnTintColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& thumbTintColor() const { return thumbTintColor_; }
    void setThumbTintColor(std::shared_ptr<UIColor> color);

    void setFrame(CGRect frame) override;
    CGSize sizeThatFits(CGSize size) const override { return {51, 31}; }
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    bool on_ = false;
    std::shared_ptr<UIColor> onTintColor_;
    std::shared_ptr<UIColor> thumbTintColor_;
};
