#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr NSStringDrawingOptions kLabelDrawing = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine;

}  // namespace

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor())
{
    setUserInteractionEnabled(false);
    setContentMode(UIViewContentModeRedraw);
}

const std::string& UILabel::text() const { return attributedText_ ? attributedText_->string() : text_; }

void UILabel::setText(std::string text)
{
    if (!attributedText_ && text == text_) return;
    attributedText_.reset();
    text_ = std::move(text);
    changed();
}

std::shared_ptr<NSAttributedString> UILabel::attributedText() const
{
    if (attributedText_) return attributedText_;
    return std::make_shared<NSAttributedString>(drawnText(false));
}

void UILabel::setAttributedText(std::shared_ptr<NSAttributedString> text)
{
    attributedText_ = std::move(text);
    text_.clear();
    changed();
}

void UILabel::setFont(std::shared_ptr<UIFont> font)
{
    if (!font) font = UIFont::systemFontOfSize(17);
    if (font_->isEqual(*font)) return;
    font_ = std::move(font);
    changed();
}

void UILabel::setTextColor(std::shared_ptr<UIColor> color)
{
    if (!color) color = UIColor::blackColor();
    if (textColor_->isEqual(*color)) return;
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(std::shared_ptr<UIColor> color)
{
    highlightedTextColor_ = std::move(color);
    if (highlighted_) setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    if (textAlignment_ == alignment) return;
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode)
{
    if (lineBreakMode_ == mode) return;
    lineBreakMode_ = mode;
    changed();
}

void UILabel::setNumberOfLines(int64_t lines)
{
    lines = std::max<int64_t>(lines, 0);
    if (numberOfLines_ == lines) return;
    numberOfLines_ = lines;
    changed();
}

void UILabel::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled)
{
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    setNeedsDisplay();
}

void UILabel::setShadowColor(std::shared_ptr<UIColor> color)
{
    if (color == shadowColor_ || (color && shadowColor_ && color->isEqual(*shadowColor_))) return;
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset)
{
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void UILabel::changed()
{
    setNeedsDisplay();
    if (auto parent = superview()) parent->setNeedsLayout();
}

NSAttributedString UILabel::drawnText(bool forShadow) const
{
    auto style = std::make_shared<NSParagraphStyle>();
    style->alignment = textAlignment_;
    // Several lines wrap at words; only the last visible one is truncated.
    style->lineBreakMode = numberOfLines_ == 1 ? lineBreakMode_ : NSLineBreakByWordWrapping;
    std::shared_ptr<UIColor> color = textColor_;
    if (highlighted_ && highlightedTextColor_) color = highlightedTextColor_;
    if (forShadow) color = shadowColor_;
    if (!enabled_ && color) color = color->colorWithAlphaComponent(CGColorGetAlpha(color->CGColor()) * 0.44);

    if (attributedText_) {
        NSMutableAttributedString s(*attributedText_);
        NSTextAttributes fill;
        if (forShadow) fill.foregroundColor = color;
        if (fill.foregroundColor) s.addAttributes(fill, 0, s.length());
        // Runs without their own font, colour or style take the label's.
        NSMutableAttributedString result;
        for (const auto& run : s.runs()) {
            NSTextAttributes a = run.attributes;
            if (!a.font) a.font = font_;
            if (!a.foregroundColor) a.foregroundColor = color;
            if (!a.paragraphStyle) a.paragraphStyle = style;
            result.appendString(run.text, a);
        }
        return result;
    }
    NSTextAttributes a;
    a.font = font_;
    a.foregroundColor = color;
    a.paragraphStyle = style;
    return NSAttributedString(text_, a);
}

CGRect UILabel::textRectForBounds(CGRect bounds, int64_t numberOfLines) const
{
    NSAttributedString s = drawnText(false);
    CGFloat limit = bounds.size.height;
    if (numberOfLines > 0) {
        CGFloat lines = CGFloat(numberOfLines) * font_->lineHeight();
        limit = limit > 0 ? std::min(limit, lines) : lines;
    }
    if (limit <= 0) limit = 1e7;
    CGRect used = s.boundingRectWithSize({bounds.size.width, limit}, kLabelDrawing);
    return CGRectMake(bounds.origin.x, bounds.origin.y, std::min(used.size.width, bounds.size.width),
                      std::min(used.size.height, limit));
}

void UILabel::drawTextInRect(CGRect rect)
{
    if (text().empty()) return;
    CGRect box = textRectForBounds(rect, numberOfLines_);
    const CGFloat height = box.size.height;
    CGRect textRect = CGRectMake(rect.origin.x, rect.origin.y + (rect.size.height - height) / 2, rect.size.width, height);
    if (shadowColor_) {
        drawnText(true).drawWithRect(CGRectOffset(textRect, shadowOffset_.width, shadowOffset_.height), kLabelDrawing);
    }
    drawnText(false).drawWithRect(textRect, kLabelDrawing);
}

void UILabel::drawRect(CGRect rect) { drawTextInRect(rect); }

CGSize UILabel::sizeThatFits(CGSize size) const
{
    CGFloat width = size.width > 0 ? size.width : 1e7;
    CGRect box = textRectForBounds(CGRectMake(0, 0, width, 0), numberOfLines_);
    return CGSizeMake(std::ceil(box.size.width), std::ceil(box.size.height));
}
