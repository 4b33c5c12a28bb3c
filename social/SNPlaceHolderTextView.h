#pragma once
// SNPlaceHolderTextView: a text view that shows a grey hint (the placeholder) while it holds no text.
// The hint is a label with tag 999 behind the text, placed at the text's inset.
//
// Main thread only. Make it with make().

#include <memory>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextView.h"

class SNPlaceHolderTextView : public UITextView {
public:
    // The tag of the placeholder's label.
    static constexpr int64_t PlaceholderTag = 999;

    // A text view observing its own text changes.
    static std::shared_ptr<SNPlaceHolderTextView> make(CGRect frame);
    explicit SNPlaceHolderTextView(CGRect frame);
    ~SNPlaceHolderTextView() override;

    const std::string& placeholder() const { return placeholder_; }
    // Shows the text as the hint (making its label on the first text that is not empty).
    void setPlaceholder(std::string placeholder);
    const std::shared_ptr<UIColor>& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(std::shared_ptr<UIColor> color) { placeholderColor_ = std::move(color); }
    const std::shared_ptr<UILabel>& placeHolderLabel() const { return placeHolderLabel_; }

    void setText(std::string text) override;
    // Hides the hint exactly while there is text (nothing while the placeholder is empty).
    void textChanged();

private:
    std::string placeholder_;
    std::shared_ptr<UIColor> placeholderColor_ = UIColor::lightGrayColor();
    std::shared_ptr<UILabel> placeHolderLabel_;
};
