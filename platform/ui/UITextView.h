#pragma once
// UITextView: a scrolling block of wrapped text, editable and selectable by default. A tap makes it
// the first responder when it can become one; typed text (UIKeyInput) is offered to the delegate and
// appended while it is editable, with "UITextViewTextDidChangeNotification" and textViewDidChange.
// Setting the text in code tells no one.
//
// Whether text views can become first responder may be decided for the whole process at once (as a
// category replacing the platform's answer does): setCanBecomeFirstResponderOverride.
//
// The delegate is not owned. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSRange.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/ui/UIKeyInput.h"
#include "platform/ui/UIScrollView.h"

class UITextView;

inline constexpr const char* UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView* textView) { return true; }
    virtual void textViewDidBeginEditing(UITextView* textView) {}
    virtual bool textViewShouldEndEditing(UITextView* textView) { return true; }
    virtual void textViewDidEndEditing(UITextView* textView) {}
    // range counts UTF-16 units of the current text.
    virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range, const std::string& text)
    {
        return true;
    }
    virtual void textViewDidChange(UITextView* textView) {}
};

class UITextView : public UIScrollView, public UIKeyInput {
public:
    UITextView() : UITextView(CGRectZero) {}
    explicit UITextView(CGRect frame);

    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);   // null: the system font of 12 points
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);   // null: black
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // Space around the text; lines also keep 5 points from the sides.
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(UIEdgeInsets insets);
    std::shared_ptr<UITextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate);

    // --- First responder ---
    // The override when one is installed, else editable or selectable.
    bool canBecomeFirstResponder() const override;
    static void setCanBecomeFirstResponderOverride(std::function<bool(const UITextView&)> answer);
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // --- UIKeyInput ---
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    std::string displayedText() const override { return text_; }

private:
    NSAttributedString drawnText() const;
    void replace(NSRange range, const std::string& replacement);

    std::string text_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    std::weak_ptr<UITextViewDelegate> delegate_;
    bool editable_ = true;
    bool selectable_ = true;
};
