/*
 * Keeps text, a caret range and styling, and lays the text out wrapped to textWidth in a scroll
 * view whose content height follows the text. Edits from insertText and deleteBackward go through
 * replace. It clamps the range, asks the delegate, rewrites the text, places the caret after the
 * insertion, resizes, scrolls to the caret and notifies. drawRect and caretRect share drawnText
 * and the same inset plus kLinePadding offset, so the caret lines up with the glyphs. A
 * process-wide override can decide canBecomeFirstResponder for every text view.
 */
#include "platform/ui/UITextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIGraphics.h"

namespace {

// Each line keeps this far from the sides of the text container.
constexpr CGFloat kLinePadding = 5;
constexpr CGFloat kCaretWidth = 2;

// A function-local static shared by every UITextView; while it is empty, the editable and
// selectable flags decide.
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
    // Setting the text puts the caret at the end, counted in UTF-16 units.
    selectedRange_ = NSMakeRange(NSString::length(text_), 0);
    setNeedsLayout();
    setNeedsDisplay();
}

void UITextView::setSelectedRange(NSRange range)
{
    const uint64_t length = NSString::length(text_);
    range.location = std::min<uint64_t>(range.location, length);
    // The location is clamped first so that length minus location cannot underflow. For example,
    // length 4 and {6,2} become {4,0}.
    range.length = std::min<uint64_t>(range.length, length - range.location);
    selectedRange_ = range;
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
    // editable_ is already false when this resigns, so the delegate is neither asked nor told
    // about ending editing.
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
    // Kept weak for the text-view calls, and also handed to the scroll view so that scroll
    // callbacks reach the same object.
    delegate_ = delegate;
    UIScrollView::setDelegate(std::move(delegate));
}

bool UITextView::canBecomeFirstResponder() const
{
    // An installed override decides for every text view, ignoring editable_ and selectable_.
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
    // Editing calls go to the delegate only when the view is editable; a view that is only
    // selectable becomes first responder without them.
    if (editable_ && d && !d->textViewShouldBeginEditing(this)) return false;
    if (!UIScrollView::becomeFirstResponder()) return false;
    setNeedsDisplay();   // the caret
    if (editable_ && d) d->textViewDidBeginEditing(this);
    return true;
}

bool UITextView::resignFirstResponder()
{
    if (!isFirstResponder()) return false;
    auto d = delegate();
    if (editable_ && d && !d->textViewShouldEndEditing(this)) return false;
    if (!UIScrollView::resignFirstResponder()) return false;
    setNeedsDisplay();
    if (editable_ && d) d->textViewDidEndEditing(this);
    return true;
}

// Typing replaces the selected range, which is an empty caret unless setSelectedRange made it
// longer.
void UITextView::insertText(const std::string& text) { replace(selectedRange_, text); }

void UITextView::deleteBackward()
{
    if (selectedRange_.length > 0) {
        replace(selectedRange_, "");
        return;
    }
    const uint64_t caret = selectedRange_.location;
    // At the start of the text there is nothing to delete.
    if (caret == 0) return;
    // A character outside the basic plane is two units: both go.
    const std::u16string units = NSString::toUTF16(text_);
    // Both halves are checked: a low surrogate preceded by a high one. For example, with the caret
    // at 3 after "a" and a character beyond U+FFFF, units 1 and 2 go.
    const bool pair = caret >= 2 && units[caret - 1] >= 0xDC00 && units[caret - 1] <= 0xDFFF && units[caret - 2] >= 0xD800 &&
                      units[caret - 2] <= 0xDBFF;
    const uint64_t n = pair ? 2 : 1;
    replace(NSMakeRange(caret - n, n), "");
}

void UITextView::replace(NSRange range, const std::string& replacement)
{
    // A view that is not editable ignores every edit, including typed text and backspace.
    if (!editable_) return;
    auto keep = sharedView();
    auto d = delegate();
    std::u16string units = NSString::toUTF16(text_);
    range.location = std::min<uint64_t>(range.location, units.size());
    range.length = std::min<uint64_t>(range.length, units.size() - range.location);
    // The delegate sees the range after clamping, so it always lies within the current text.
    if (d && !d->textViewShouldChangeTextInRangeReplacementText(this, range, replacement)) return;
    const std::u16string inserted = NSString::toUTF16(replacement);
    units.replace(range.location, range.length, inserted);
    // setText puts the caret at the end, so it is then moved to just after the inserted units. For
    // example, replacing {2,1} with two units leaves the caret at 4.
    setText(NSString::fromUTF16(units));
    selectedRange_ = NSMakeRange(range.location + inserted.size(), 0);
    // The content size is updated here, not left to layout, so scrollToCaret works against the new
    // height.
    updateContentSize();
    scrollToCaret();
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidChangeNotification, this);
    // Observers get the notification before the delegate's textViewDidChange.
    if (d) d->textViewDidChange(this);
}

CGRect UITextView::caretRect() const
{
    const std::u16string units = NSString::toUTF16(text_);
    // Turns the caret's UTF-16 index into a UTF-8 byte offset. For example, "é" with the caret at
    // 1 gives byte 2.
    const size_t byteIndex = NSString::fromUTF16(std::u16string_view(units).substr(0, selectedRange_.location)).size();
    const CGRect caret = NSStringDrawing::caretRectForIndex(drawnText(), textWidth(), byteIndex);
    return CGRectMake(textContainerInset_.left + kLinePadding + caret.origin.x, textContainerInset_.top + caret.origin.y,
                      kCaretWidth, caret.size.height);
}

void UITextView::scrollToCaret()
{
    // Up and down only; the lines wrap within the width.
    const CGRect caret = caretRect();
    // Width 1 at the current x keeps scrolling vertical, and the bottom inset stays in sight below
    // the caret.
    scrollRectToVisible(CGRectMake(contentOffset().x, caret.origin.y, 1, caret.size.height + textContainerInset_.bottom), false);
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // A tap that cannot make the view first responder goes on to the scroll view's own handling.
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

CGFloat UITextView::textWidth() const
{
    // The wrapping width is the bounds minus both side insets and 5 points on each side, never
    // below 0. For example, 320 wide with no side insets gives 310.
    return std::max<CGFloat>(bounds().size.width - textContainerInset_.left - textContainerInset_.right - 2 * kLinePadding, 0);
}

void UITextView::updateContentSize()
{
    // 1e7 serves as an effectively unbounded height, so the measured rectangle covers every
    // wrapped line.
    const CGRect used = drawnText().boundingRectWithSize({textWidth(), 1e7}, NSStringDrawingUsesLineFragmentOrigin);
    // A text ending in a new line has an empty last line, where the caret then stands.
    const CGFloat bottom = std::max(used.size.height, CGRectGetMaxY(caretRect()) - textContainerInset_.top);
    // The content is as wide as the view, so the text only scrolls vertically.
    setContentSize({bounds().size.width, std::ceil(bottom) + textContainerInset_.top + textContainerInset_.bottom});
}

void UITextView::layoutSubviews()
{
    updateContentSize();
    // The text is drawn in content coordinates: scrolling needs a new drawing.
    setNeedsDisplay();
}

void UITextView::drawRect(CGRect)
{
    const CGFloat x = textContainerInset_.left + kLinePadding;
    // Drawn at the same origin that caretRect adds, the inset plus kLinePadding, so the caret and
    // the glyphs agree.
    drawnText().drawWithRect(CGRectMake(x, textContainerInset_.top, textWidth(), 0), NSStringDrawingUsesLineFragmentOrigin);
    // The caret shows only while the view is both editable and first responder; a view that is
    // only selectable draws none.
    if (editable_ && isFirstResponder()) {
        tintColor()->setFill();
        UIRectFill(caretRect());
    }
}
