#pragma once
// UIButton: a control that shows a title and/or an image, each chosen per state (normal, highlighted,
// selected, disabled). A state without its own value shows the highlighted, selected or disabled one
// that applies, else the normal one. The title is shown by titleLabel, the image by imageView, both
// subviews laid out side by side (image first) in the bounds less contentEdgeInsets, centred unless the
// content alignment says otherwise; the background image fills the button.
//
// Types: a custom button shows exactly what it is given (white titles by default); a system button
// shows its title in the tint colour (faded while highlighted, grey when disabled) and its images as
// templates in the tint colour; the info, detail-disclosure and contact-add types show the platform's
// small round symbol. Titles use the system font of 15 points.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

enum UIButtonType : int64_t {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
    UIButtonTypeRoundedRect = UIButtonTypeSystem,
};

class UIButton : public UIControl {
public:
    // A custom button.
    UIButton() : UIButton(CGRectZero) {}
    explicit UIButton(CGRect frame);
    // A button of the type (buttonWithType: with a frame).
    UIButton(CGRect frame, UIButtonType type);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    UIButtonType buttonType() const { return type_; }

    // --- Per-state content. An empty optional removes the state's own value. ---
    void setTitle(std::optional<std::string> title, UIControlState state);
    void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state);
    void setTitleShadowColor(std::shared_ptr<UIColor> color, UIControlState state);
    void setImage(std::shared_ptr<UIImage> image, UIControlState state);
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
    // What the state shows (with the fallbacks above); empty / null when nothing.
    std::string titleForState(UIControlState state) const;
    std::shared_ptr<UIColor> titleColorForState(UIControlState state) const;
    std::shared_ptr<UIColor> titleShadowColorForState(UIControlState state) const;
    std::shared_ptr<UIImage> imageForState(UIControlState state) const;
    std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;
    // What the current state shows.
    std::string currentTitle() const { return titleForState(state()); }
    std::shared_ptr<UIColor> currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The subviews that show the title and the image (their content follows the state; set the font,
    // alignment and shadow offset on titleLabel).
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(UIEdgeInsets insets);
    // Move the title or the image by (left - right, top - bottom) / 2 from where they would be.
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(UIEdgeInsets insets);
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(UIEdgeInsets insets);

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void tintColorDidChange() override;
    void layoutSubviews() override;
    // The title and image side by side plus the content insets.
    CGSize sizeThatFits(CGSize size) const override;
    // The same with the title at its label's own size, whatever size its group draws it in.
    CGSize ownSizeThatFits() const;
    // Buttons whose titles stand side by side as one group (a bar's, a row's) draw them in one size:
    // the largest at which every title fits the room its button leaves it (the bounds less the content
    // insets and the image) as the buttons stand now. Null entries are skipped. Run again when the
    // titles or the frames change; with nothing changed it changes nothing.
    static void fitTitlesTogether(const std::vector<UIButton*>& buttons);
    // Subclasses draw behind the title and image; a plain button draws nothing itself.
    void drawRect(CGRect rect) override {}
    std::string displayedText() const override { return currentTitle(); }

private:
    struct StateContent {
        std::optional<std::string> title;
        std::shared_ptr<UIColor> titleColor;
        std::shared_ptr<UIColor> titleShadowColor;
        std::shared_ptr<UIImage> image;
        std::shared_ptr<UIImage> backgroundImage;
    };
    template <class F>
    auto lookup(UIControlState state, F&& field) const -> decltype(field(StateContent{}));
    std::shared_ptr<UIImage> shownImage() const;
    // The image's size within the content rectangle, and the width the title is left beside it.
    CGSize imageSizeIn(CGRect content) const;
    CGFloat titleRoomIn(CGRect content) const;
    CGSize sizeWithTitle(CGSize titleSize) const;
    void updateContent();

    UIButtonType type_ = UIButtonTypeCustom;
    std::map<UIControlState, StateContent> content_;
    std::shared_ptr<UIImageView> backgroundImageView_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleLabel_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    // The template made of the last automatic image of a system button, so that it is made once.
    std::shared_ptr<UIImage> templateSource_;
    std::shared_ptr<UIImage> templateImage_;
};
