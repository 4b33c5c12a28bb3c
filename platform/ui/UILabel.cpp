/*
 * Draws a label's plain or attributed text, vertically centred, and measures it for layout.
 * Setters store a property and then either only redraw (colours, alignment, highlight, enabling,
 * shadow, font fitting) or call changed(), which also asks the superview to lay out again because
 * the text's size may differ. Drawing goes drawRect → drawTextInRect: fontFittingWidth picks the
 * font (the label's own, its group's smaller size, or one shrunk to fit), textRect measures the
 * box, the shadow is drawn before the text, and the result is kept in drawnTextRect_ and
 * textShowsWhole_. sizeThatFits and pointSizeFittingAll measure with the same drawnText
 * attributes, so measured and drawn boxes agree.
 */
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/NSStringDrawing.h"

namespace {

// Measuring and drawing use these same options, so a measured box matches the drawn one.
constexpr NSStringDrawingOptions kLabelDrawing = NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine;
// Text this little beyond its rectangle still shows whole (rounding of glyph metrics).
constexpr CGFloat kWholeTolerance = 0.5;
// A font made smaller to fit goes down in steps of this much of its size.
constexpr CGFloat kScaleStep = 0.02;
// The smallest scale when the label sets no minimum.
constexpr CGFloat kSmallestScale = 0.05;

}  // namespace

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor())
{
    // Labels ignore touches by default; setting interaction on again lets them take touches.
    setUserInteractionEnabled(false);
    // A change of bounds redraws the text rather than stretching what was drawn before.
    setContentMode(UIViewContentModeRedraw);
}

const std::string& UILabel::text() const { return attributedText_ ? attributedText_->string() : text_; }

void UILabel::setText(std::string text)
{
    // This returns early only when there is no attributed text; with attributed text set, even the
    // same string replaces it and drops its attributes.
    if (!attributedText_ && text == text_) return;
    attributedText_.reset();
    text_ = std::move(text);
    changed();
}

std::shared_ptr<NSAttributedString> UILabel::attributedText() const
{
    if (attributedText_) return attributedText_;
    // Built afresh on each call from the plain text and the label's font, colour and style, so
    // changing the result leaves the label unchanged.
    return std::make_shared<NSAttributedString>(drawnText(false));
}

void UILabel::setAttributedText(std::shared_ptr<NSAttributedString> text)
{
    attributedText_ = std::move(text);
    // With null text, text() then gives this empty string.
    text_.clear();
    changed();
}

void UILabel::setFont(std::shared_ptr<UIFont> font)
{
    // A null font is replaced before the comparison, so resetting to the default font is skipped
    // when the label already uses it.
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
    // Colour does not change the text's size, so only a redraw is needed and no relayout.
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(std::shared_ptr<UIColor> color)
{
    highlightedTextColor_ = std::move(color);
    // This colour is used only while highlighted, so otherwise nothing needs drawing.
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
    // The break mode changes how a line measures, so the parent lays out again.
    changed();
}

void UILabel::setNumberOfLines(int64_t lines)
{
    // Negative counts become 0, meaning no line limit.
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
    // The shadow is unchanged when both colours are null, are the same object, or are equal
    // colours.
    if (color == shadowColor_ || (color && shadowColor_ && color->isEqual(*shadowColor_))) return;
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset)
{
    shadowOffset_ = offset;
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    if (adjustsFontSizeToFitWidth_ == adjusts) return;
    adjustsFontSizeToFitWidth_ = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat scale)
{
    // The factor is kept within [0, 1]: 1.5 becomes 1 and -0.2 becomes 0.
    scale = std::clamp<CGFloat>(scale, 0, 1);
    if (minimumScaleFactor_ == scale) return;
    minimumScaleFactor_ = scale;
    setNeedsDisplay();
}

void UILabel::changed()
{
    setNeedsDisplay();
    // The label's size comes from its text, so the view that places it must lay out again.
    if (auto parent = superview()) parent->setNeedsLayout();
}

NSAttributedString UILabel::drawnText(bool forShadow, const std::shared_ptr<UIFont>& font) const
{
    auto style = std::make_shared<NSParagraphStyle>();
    style->alignment = textAlignment_;
    // Several lines wrap at words; only the last visible one is truncated.
    style->lineBreakMode = numberOfLines_ == 1 ? lineBreakMode_ : NSLineBreakByWordWrapping;
    // Colour precedence: the shadow colour in the shadow pass, else the highlighted colour while
    // highlighted and one is set, else the text colour.
    std::shared_ptr<UIColor> color = textColor_;
    if (highlighted_ && highlightedTextColor_) color = highlightedTextColor_;
    if (forShadow) color = shadowColor_;
    // A disabled label multiplies the colour's alpha by 0.44: alpha 1 becomes 0.44, alpha 0.5
    // becomes 0.22. A null shadow colour is left null.
    if (!enabled_ && color) color = color->colorWithAlphaComponent(CGColorGetAlpha(color->CGColor()) * 0.44);

    if (attributedText_) {
        // Only the shadow pass recolours every run with the shadow colour; a normal pass keeps
        // each run's own colour.
        NSMutableAttributedString s(*attributedText_);
        NSTextAttributes fill;
        if (forShadow) fill.foregroundColor = color;
        if (fill.foregroundColor) s.addAttributes(fill, 0, s.length());
        // Runs without their own font, colour or style take the label's.
        NSMutableAttributedString result;
        for (const auto& run : s.runs()) {
            NSTextAttributes a = run.attributes;
            if (!a.font) a.font = font;
            if (!a.foregroundColor) a.foregroundColor = color;
            if (!a.paragraphStyle) a.paragraphStyle = style;
            result.appendString(run.text, a);
        }
        return result;
    }
    // Plain text is a single run in the label's font, colour and style.
    NSTextAttributes a;
    a.font = font;
    a.foregroundColor = color;
    a.paragraphStyle = style;
    return NSAttributedString(text_, a);
}

CGRect UILabel::textRectForBounds(CGRect bounds, int64_t numberOfLines) const { return textRect(bounds, numberOfLines, font_); }

CGRect UILabel::textRect(CGRect bounds, int64_t numberOfLines, const std::shared_ptr<UIFont>& font) const
{
    NSAttributedString s = drawnText(false, font);
    // The height limit is the bounds' height, capped by numberOfLines × lineHeight. With a
    // lineHeight of 20 and 2 lines, a height of 0 gives 40 and a height of 30 gives 30. With no
    // line limit and a height of 0, 1e7 leaves the height unbounded.
    CGFloat limit = bounds.size.height;
    if (numberOfLines > 0) {
        CGFloat lines = CGFloat(numberOfLines) * font->lineHeight();
        limit = limit > 0 ? std::min(limit, lines) : lines;
    }
    if (limit <= 0) limit = 1e7;
    CGRect used = s.boundingRectWithSize({bounds.size.width, limit}, kLabelDrawing);
    // The box keeps the bounds' origin and is clamped to the bounds' width and to the height
    // limit.
    return CGRectMake(bounds.origin.x, bounds.origin.y, std::min(used.size.width, bounds.size.width),
                      std::min(used.size.height, limit));
}

void UILabel::setGroupPointSize(CGFloat size)
{
    // Negative sizes become 0, meaning the label is in no group.
    size = std::max<CGFloat>(size, 0);
    if (groupPointSize_ == size) return;
    groupPointSize_ = size;
    changed();
}

std::shared_ptr<UIFont> UILabel::groupFont() const
{
    // With a font of 17 points, a group size of 15 gives a 15-point copy. A group size of 20 or 0
    // returns font_ itself, and callers test for that by pointer.
    return groupPointSize_ > 0 && groupPointSize_ < font_->pointSize() ? font_->fontWithSize(groupPointSize_) : font_;
}

std::shared_ptr<UIFont> UILabel::fontFittingWidth(CGFloat width) const
{
    const std::shared_ptr<UIFont> group = groupFont();
    // The pointer equality means no smaller group size applies.
    if (group == font_) return ownFontFittingWidth(width);
    // The group's size wherever the text fits in it (a width measured in it), else smaller still.
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || drawnText(false, group).size().width <= width) return group;
    // When the text overflows even at the group's size, the smaller of the shrunk own font and the
    // group font wins.
    std::shared_ptr<UIFont> own = ownFontFittingWidth(width);
    return own->pointSize() < group->pointSize() ? own : group;
}

CGFloat UILabel::pointSizeFittingAll(const std::vector<std::pair<const UILabel*, CGFloat>>& labelsAndWidths)
{
    CGFloat size = 0;
    for (const auto& [label, width] : labelsAndWidths) {
        if (!label || label->text().empty()) continue;
        // The minimum over the labels is taken, and the first kept label sets the starting value.
        // Fitting sizes of 17, 14 and 15 give 14.
        const CGFloat fitting = label->ownFontFittingWidth(width)->pointSize();
        size = size > 0 ? std::min(size, fitting) : fitting;
    }
    return size;
}

std::shared_ptr<UIFont> UILabel::ownFontFittingWidth(CGFloat width) const
{
    // Shrinking applies only to one-line labels that adjust their font and have a positive width.
    if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || width <= 0) return font_;
    const CGFloat natural = drawnText(false, font_).size().width;
    if (natural <= width) return font_;
    const CGFloat smallest = minimumScaleFactor_ > 0 ? minimumScaleFactor_ : kSmallestScale;
    // Glyph widths do not scale exactly with the size: step down until the text fits.
    CGFloat scale = std::max(smallest, std::floor(width / natural / kScaleStep) * kScaleStep);
    // For a width of 100 and a natural width of 150: 100/150/0.02 = 33.3, floored to 33, gives a
    // first scale of 0.66. Each miss lowers the scale by 0.02.
    for (;;) {
        auto font = font_->fontWithSize(font_->pointSize() * scale);
        // The loop always ends: the scale falls to `smallest` and that font is returned even if it
        // still overflows.
        if (scale <= smallest || drawnText(false, font).size().width <= width) return font;
        scale = std::max(smallest, scale - kScaleStep);
    }
}

void UILabel::drawTextInRect(CGRect rect)
{
    // Both values are reset before the early return, so empty text counts as whole with an empty
    // box.
    textShowsWhole_ = true;
    drawnTextRect_ = CGRectZero;
    if (text().empty()) return;
    const std::shared_ptr<UIFont> font = fontFittingWidth(rect.size.width);
    // The virtual textRectForBounds is used when the font is the label's own, so subclass
    // overrides take effect. A smaller font goes through textRect directly.
    CGRect box = font == font_ ? textRectForBounds(rect, numberOfLines_) : textRect(rect, numberOfLines_, font);
    const CGFloat height = box.size.height;
    // Vertical centring: with a rect height of 44 and a text height of 20, the text starts 12
    // below the rect's top.
    CGRect textRect = CGRectMake(rect.origin.x, rect.origin.y + (rect.size.height - height) / 2, rect.size.width, height);
    // The shadow is drawn first, so the text covers it.
    if (shadowColor_) {
        drawnText(true, font).drawWithRect(CGRectOffset(textRect, shadowOffset_.width, shadowOffset_.height), kLabelDrawing);
    }
    const NSStringDrawing::TextFit fit = NSStringDrawing::drawWithRectFitting(drawnText(false, font), textRect, kLabelDrawing);
    drawnTextRect_ = fit.box;
    // The text counts as whole only if the drawing cut nothing and its box lies within rect grown
    // by 0.5 on every side.
    textShowsWhole_ = !fit.cut && CGRectContainsRect(CGRectInset(rect, -kWholeTolerance, -kWholeTolerance), fit.box);
}

void UILabel::drawRect(CGRect rect) { drawTextInRect(rect); }

CGSize UILabel::sizeThatFits(CGSize size) const
{
    const std::shared_ptr<UIFont> font = groupFont();
    if (font == font_) return ownSizeThatFits(size);
    // A width of 0 means no width limit (1e7). The height of 0 leaves the limit to the line count,
    // or makes it unbounded.
    CGRect box = textRect(CGRectMake(0, 0, size.width > 0 ? size.width : 1e7, 0), numberOfLines_, font);
    // Sizes are rounded up to whole points, so 52.3 becomes 53.
    return CGSizeMake(std::ceil(box.size.width), std::ceil(box.size.height));
}

CGSize UILabel::ownSizeThatFits(CGSize size) const
{
    CGFloat width = size.width > 0 ? size.width : 1e7;
    CGRect box = textRectForBounds(CGRectMake(0, 0, width, 0), numberOfLines_);
    return CGSizeMake(std::ceil(box.size.width), std::ceil(box.size.height));
}

CGFloat UILabel::leastWidthShowingWhole() const
{
    if (text().empty()) return 0;
    std::shared_ptr<UIFont> font = font_;
    // The narrowest width is measured at the smallest scale the label could shrink to: the minimum
    // scale factor, or 0.05 when none is set.
    if (adjustsFontSizeToFitWidth_ && numberOfLines_ == 1)
        font = font_->fontWithSize(font_->pointSize() * (minimumScaleFactor_ > 0 ? minimumScaleFactor_ : kSmallestScale));
    return std::ceil(drawnText(false, font).size().width);
}
