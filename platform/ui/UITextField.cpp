/*
 * Holds one line of text and its look, and each setter redraws. becomeFirstResponder and
 * resignFirstResponder ask the delegate, flip editing_ and send editing events. insertText and
 * deleteBackward send each edit through replace, which asks the delegate, splices UTF-16 units and
 * announces the change. drawRect paints the border, then the text or the grey placeholder, then
 * the caret while editing; sizeThatFits measures the same string with the same padding.
 */
#include "platform/ui/UITextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIGraphics.h"

namespace {

// Room between the border and the text.
CGFloat padding(UITextBorderStyle style) { return style == UITextBorderStyleNone ? 0 : 7; }

}  // namespace

UITextField::UITextField(CGRect frame)
    : UIControl(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor())
{
    // Redraw content mode, so a resize redraws the text instead of stretching the old drawing.
    setContentMode(UIViewContentModeRedraw);
}

void UITextField::setText(std::string text)
{
    text_ = std::move(text);
    setNeedsDisplay();
}

void UITextField::setPlaceholder(std::string placeholder)
{
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void UITextField::setFont(std::shared_ptr<UIFont> font)
{
    // Null falls back to the 17-point system font, so font_ is never null for drawing and
    // measuring.
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}

void UITextField::setTextColor(std::shared_ptr<UIColor> color)
{
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextField::setTextAlignment(NSTextAlignment alignment)
{
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style)
{
    borderStyle_ = style;
    setNeedsDisplay();
}

bool UITextField::becomeFirstResponder()
{
    // Already editing as first responder: succeeds again without asking the delegate or sending
    // events.
    if (editing_ && isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto d = delegate();
    // The delegate's veto comes before the responder chain is touched; a refusal there, or from
    // UIControl, leaves editing_ false.
    if (d && !d->textFieldShouldBeginEditing(this)) return false;
    if (!UIControl::becomeFirstResponder()) return false;
    editing_ = true;
    setNeedsDisplay();
    // The delegate hears of the change before the targets of the control event.
    if (d) d->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    return true;
}

bool UITextField::resignFirstResponder()
{
    if (!isFirstResponder()) return false;
    auto d = delegate();
    // A delegate refusal keeps the field first responder and still editing.
    if (d && !d->textFieldShouldEndEditing(this)) return false;
    if (!UIControl::resignFirstResponder()) return false;
    editing_ = false;
    setNeedsDisplay();
    if (d) d->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    return true;
}

void UITextField::insertText(const std::string& text)
{
    // A lone new line is the return key. The text is left unchanged, and editing did end on exit
    // is sent whatever textFieldShouldReturn answers.
    if (text == "\n") {
        if (auto d = delegate()) d->textFieldShouldReturn(this);
        sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        return;
    }
    // Typed text always goes at the end, as an empty range at the UTF-16 length.
    replace(NSMakeRange(NSString::length(text_), 0), text);
}

void UITextField::deleteBackward()
{
    std::u16string units = NSString::toUTF16(text_);
    if (units.empty()) return;
    // A character outside the basic plane is two units.
    uint64_t n = units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF ? 2 : 1;
    replace(NSMakeRange(units.size() - n, n), "");
}

void UITextField::replace(NSRange range, const std::string& replacement)
{
    // keep holds this view alive while the delegate, action targets and observers run.
    auto keep = sharedView();
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(this, range, replacement))
        return;
    std::u16string units = NSString::toUTF16(text_);
    // Clamping: a location past the end moves to the end, and the length is cut to what remains.
    // For example, with 5 units, {7,3} becomes {5,0}, an insertion at the end.
    range.location = std::min<uint64_t>(range.location, units.size());
    range.length = std::min<uint64_t>(range.length, units.size() - range.location);
    units.replace(range.location, range.length, NSString::toUTF16(replacement));
    text_ = NSString::fromUTF16(units);
    setNeedsDisplay();
    // Targets get editing changed first, then observers get the notification.
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidChangeNotification, this);
}

void UITextField::endTrackingWithTouch(UITouch*, UIEvent*)
{
    if (isTouchInside()) becomeFirstResponder();
}

void UITextField::drawRect(CGRect)
{
    CGContextRef ctx = UIGraphicsGetCurrentContext();
    const CGRect b = bounds();
    switch (borderStyle_) {
    case UITextBorderStyleRoundedRect: {
        auto path = CGPathCreateMutable();
        CGPathAddRoundedRect(path, nullptr, CGRectInset(b, 0.5, 0.5), 5, 5);
        CGContextSetRGBFillColor(ctx, 1, 1, 1, 1);
        CGContextAddPath(ctx, path);
        CGContextFillPath(ctx);
        CGContextSetRGBStrokeColor(ctx, 0.8, 0.8, 0.8, 1);
        CGContextSetLineWidth(ctx, 1);
        CGContextAddPath(ctx, path);
        CGContextStrokePath(ctx);
        break;
    }
    case UITextBorderStyleLine:
    case UITextBorderStyleBezel:
        // Line strokes black and bezel mid grey. Both are inset half a point, so the one-point
        // stroke lies on whole pixels.
        CGContextSetGrayStrokeColor(ctx, borderStyle_ == UITextBorderStyleLine ? 0 : 0.5, 1);
        CGContextStrokeRectWithWidth(ctx, CGRectInset(b, 0.5, 0.5), 1);
        break;
    case UITextBorderStyleNone: break;
    }

    const CGFloat pad = padding(borderStyle_);
    const CGRect area = CGRectInset(b, pad, 0);
    // The placeholder is drawn only while the text is empty, in a fixed light grey instead of
    // textColor_.
    const bool showsPlaceholder = text_.empty();
    NSTextAttributes a;
    a.font = font_;
    a.foregroundColor = showsPlaceholder ? UIColor::colorWithWhite(0.7, 1) : textColor_;
    auto style = std::make_shared<NSParagraphStyle>();
    style->alignment = textAlignment_;
    style->lineBreakMode = NSLineBreakByTruncatingTail;
    a.paragraphStyle = style;
    const std::string shown = showsPlaceholder ? placeholder_ : text_;
    const CGFloat lineHeight = font_->lineHeight();
    // Centres one line vertically. For example, a height of 30 and a line height of 20 put the
    // line at y 5.
    const CGRect line = CGRectMake(area.origin.x, area.origin.y + (area.size.height - lineHeight) / 2, area.size.width, lineHeight);
    if (!shown.empty()) NSStringDrawing::drawWithRect(shown, line, NSStringDrawingUsesLineFragmentOrigin, a);

    if (editing_) {
        // The caret follows the measured text width, capped at the area width. Centred text puts
        // it at the centre plus half the width, and right-aligned text at the right edge. Example:
        // area x 7, width 100, text 40 wide and centred gives 7 + 70 = 77.
        const CGFloat width = text_.empty() ? 0 : std::min(NSStringDrawing::sizeWithAttributes(text_, a).width, area.size.width);
        CGFloat x = area.origin.x + width;
        if (textAlignment_ == NSTextAlignmentCenter) x = area.origin.x + (area.size.width + width) / 2;
        else if (textAlignment_ == NSTextAlignmentRight) x = CGRectGetMaxX(area);
        CGContextSetFillColorWithColor(ctx, tintColor()->CGColor());
        // The min keeps the 2-point caret inside the area's right edge even when the text fills
        // the width.
        CGContextFillRect(ctx, CGRectMake(std::min(x, CGRectGetMaxX(area) - 2), line.origin.y, 2, lineHeight));
    }
}

CGSize UITextField::sizeThatFits(CGSize) const
{
    NSTextAttributes a;
    a.font = font_;
    const CGFloat width = NSStringDrawing::sizeWithAttributes(text_.empty() ? placeholder_ : text_, a).width;
    const CGFloat pad = padding(borderStyle_);
    // Width is the text or placeholder plus padding on both sides, and height is the line plus 10
    // with any border, both rounded up. For example, 50.2 wide with a border gives 65.
    return {std::ceil(width + 2 * pad), std::ceil(font_->lineHeight() + (borderStyle_ == UITextBorderStyleNone ? 0 : 10))};
}
