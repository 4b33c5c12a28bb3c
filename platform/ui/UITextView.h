#pragma once
// UITextView: a scrolling block of wrapped text, editable and selectable by default. A tap makes it
// the first responder when it can become one. While it is editable, typed text (UIKeyInput; "\n" a
// new line) goes in at the caret and the backspace key takes the character before it, each change
// offered to the delegate first and then told with "UITextViewTextDidChangeNotification" and
// textViewDidChange; the caret shows while it is the first responder, and the text scrolls within the
// frame to keep the caret in sight. Setting the text in code tells no one and puts the caret at the end.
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
    // The caret (length 0) in UTF-16 units of the text; kept within the text.
    NSRange selectedRange() const { return selectedRange_; }
    void setSelectedRange(NSRange range);
    // Where the caret stands, in the view's (content) coordinates.
    CGRect caretRect() const;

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
    CGFloat textWidth() const;
    void updateContentSize();
    void scrollToCaret();
    void replace(NSRange range, const std::string& replacement);

    std::string text_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    std::weak_ptr<UITextViewDelegate> delegate_;
    bool editable_ = true;
    bool selectable_ = true;
    NSRange selectedRange_{0, 0};
};
