#include "platform/ui/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"

namespace {

// Each line keeps this far from the sides of the text container.
constexpr CGFloat kLinePadding = 5;

std::function<bool(const UITextView&)>& firstResponderOverride()
{
    // Installed once by the code that decides it for the process; kept across environment resets.
    static std::function<bool(const UITextView&)> answer;
    return answer;
}

}  // namespace

UITextView::UITextView(CGRect frame)
    : UIScrollView(frame), font_(UIFont::systemFontOfSize(12)), textColor_(UIColor::blackColor())
{
    setBackgroundColor(UIColor::whiteColor());
}

void UITextView::setText(std::string text)
{
    text_ = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextView::setFont(std::shared_ptr<UIFont> font)
{
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(12);
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextView::setTextColor(std::shared_ptr<UIColor> color)
{
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment)
{
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UITextView::setEditable(bool editable)
{
    editable_ = editable;
    if (!editable && isFirstResponder()) resignFirstResponder();
}

void UITextView::setTextContainerInset(UIEdgeInsets insets)
{
    textContainerInset_ = insets;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> delegate)
{
    delegate_ = delegate;
    UIScrollView::setDelegate(std::move(delegate));
}

bool UITextView::canBecomeFirstResponder() const
{
    if (const auto& answer = firstResponderOverride()) return answer(*this);
    return editable_ || selectable_;
}

void UITextView::setCanBecomeFirstResponderOverride(std::function<bool(const UITextView&)> answer)
{
    firstResponderOverride() = std::move(answer);
}

bool UITextView::becomeFirstResponder()
{
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto d = delegate();
    if (editable_ && d && !d->textViewShouldBeginEditing(this)) return false;
    if (!UIScrollView::becomeFirstResponder()) return false;
    if (editable_ && d) d->textViewDidBeginEditing(this);
    return true;
}

bool UITextView::resignFirstResponder()
{
    if (!isFirstResponder()) return false;
    auto d = delegate();
    if (editable_ && d && !d->textViewShouldEndEditing(this)) return false;
    if (!UIScrollView::resignFirstResponder()) return false;
    if (editable_ && d) d->textViewDidEndEditing(this);
    return true;
}

void UITextView::insertText(const std::string& text) { replace(NSMakeRange(NSString::length(text_), 0), text); }

void UITextView::deleteBackward()
{
    std::u16string units = NSString::toUTF16(text_);
    if (units.empty()) return;
    uint64_t n = units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF ? 2 : 1;
    replace(NSMakeRange(units.size() - n, n), "");
}

void UITextView::replace(NSRange range, const std::string& replacement)
{
    if (!editable_) return;
    auto keep = sharedView();
    auto d = delegate();
    if (d && !d->textViewShouldChangeTextInRangeReplacementText(this, range, replacement)) return;
    std::u16string units = NSString::toUTF16(text_);
    range.location = std::min<uint64_t>(range.location, units.size());
    range.length = std::min<uint64_t>(range.length, units.size() - range.location);
    units.replace(range.location, range.length, NSString::toUTF16(replacement));
    setText(NSString::fromUTF16(units));
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidChangeNotification, this);
    if (d) d->textViewDidChange(this);
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (!becomeFirstResponder()) UIScrollView::touchesEnded(touches, event);
}

NSAttributedString UITextView::drawnText() const
{
    NSTextAttributes a;
    a.font = font_;
    a.foregroundColor = textColor_;
    auto style = std::make_shared<NSParagraphStyle>();
    style->alignment = textAlignment_;
    a.paragraphStyle = style;
    return NSAttributedString(text_, a);
}

void UITextView::layoutSubviews()
{
    const CGFloat width = bounds().size.width;
    const CGFloat textWidth = std::max<CGFloat>(width - textContainerInset_.left - textContainerInset_.right - 2 * kLinePadding, 0);
    const CGRect used = drawnText().boundingRectWithSize({textWidth, 1e7}, NSStringDrawingUsesLineFragmentOrigin);
    setContentSize({width, std::ceil(used.size.height) + textContainerInset_.top + textContainerInset_.bottom});
    // The text is drawn in content coordinates: scrolling needs a new drawing.
    setNeedsDisplay();
}

void UITextView::drawRect(CGRect)
{
    const CGFloat width = bounds().size.width;
    const CGFloat x = textContainerInset_.left + kLinePadding;
    const CGFloat textWidth = std::max<CGFloat>(width - textContainerInset_.left - textContainerInset_.right - 2 * kLinePadding, 0);
    drawnText().drawWithRect(CGRectMake(x, textContainerInset_.top, textWidth, 0), NSStringDrawingUsesLineFragmentOrigin);
}
