/*
 * Implements a bordered layer that shows one piece of text, either plain with a text style or
 * attributed. Every setter that changes the text, style, maximum size, padding or shadow calls
 * sizeToFit. sizeToFit measures the text through sizeThatFits, adds the padding, caps the result
 * at the maximum size and sets the bounds. Plain and attributed text are kept in step: setting
 * plain text or a style drops the attributed text, and setting attributed text takes its style
 * from the first character. Drawing flips the context and places the text inside the padding and a
 * fixed inset.
 */
#include "framework/Source/ChartTextLayer.h"

#include <cmath>

#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/NSAttributedStringExtensions.h"
#include "framework/Source/NSStringExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/graphics/NSAttributedString.h"

namespace {

const NSCodingRegistrar<ChartTextLayer> registrarOfChartTextLayer("ChartTextLayer");

// The margin around the text on every side, inside the padding.
constexpr CGFloat kTextInset = 2.0;

// Reads the attributes at index 0, so the text must hold at least one character; that single style
// then stands for the whole string.
std::shared_ptr<ChartTextStyle> styleOfFirstCharacter(const NSAttributedString& text)
{
    return ChartPlatformSpecificTextStyleExtensions::textStyleWithAttributes(text.attributesAtIndex(0));
}

}  // namespace

ChartTextLayer::ChartTextLayer(std::optional<std::string> newText, std::shared_ptr<ChartTextStyle> newStyle)
    : ChartBorderedLayer(CGRectZero), text_(std::move(newText)), textStyle_(std::move(newStyle))
{
    // Redrawing on bounds changes is off, because sizeToFit itself asks for display after it
    // resizes.
    setNeedsDisplayOnBoundsChange(false);
    sizeToFit();
}

ChartTextLayer::ChartTextLayer(std::optional<std::string> newText)
    : ChartTextLayer(std::move(newText), std::make_shared<ChartTextStyle>())
{
}

ChartTextLayer::ChartTextLayer(const NSAttributedString& newText)
    : ChartTextLayer(newText.string(), styleOfFirstCharacter(newText))
{
    // The constructor it delegates to sized the layer for the plain string, so the layer is sized
    // again for the attributed text that is drawn.
    attributedText_ = std::make_shared<const NSAttributedString>(newText);
    sizeToFit();
}

// No text and no style are set, so sizeToFit returns early and the bounds stay at the zero
// rectangle.
ChartTextLayer::ChartTextLayer(CGRect) : ChartTextLayer(std::nullopt, nullptr) {}

ChartTextLayer::ChartTextLayer(const ChartTextLayer& layer, InitWithLayer tag)
    : ChartBorderedLayer(layer, tag), text_(layer.text_), textStyle_(layer.textStyle_),
      attributedText_(layer.attributedText_), maximumSize_(layer.maximumSize_)
{
}

// An attributed string of length 0 counts as none, so the plain text and style are measured and
// drawn instead.
bool ChartTextLayer::hasAttributedText() const { return attributedText_ && attributedText_->length() > 0; }

// --- Setters -------------------------------------------------------------------------------------------

void ChartTextLayer::setText(std::optional<std::string> newText)
{
    // Comparing the optionals makes two empty texts, or two equal strings, a no-op that skips
    // resizing.
    if (newText == text_) return;
    text_ = std::move(newText);
    // Any attributed text is dropped so that the new plain text is what gets measured and drawn.
    attributedText_.reset();
    sizeToFit();
}

void ChartTextLayer::setTextStyle(std::shared_ptr<ChartTextStyle> newStyle)
{
    if (newStyle == textStyle_) return;
    textStyle_ = std::move(newStyle);
    attributedText_.reset();
    sizeToFit();
}

void ChartTextLayer::setAttributedText(const std::shared_ptr<const NSAttributedString>& newText)
{
    // The comparison is by pointer, so an equal string held in a different object is still copied
    // and the layer resized.
    if (newText == attributedText_) return;
    attributedText_ = newText ? std::make_shared<const NSAttributedString>(*newText) : nullptr;
    if (hasAttributedText()) {
        textStyle_ = styleOfFirstCharacter(*attributedText_);
        text_ = attributedText_->string();
    } else {
        // A null or empty attributed string also clears the plain text and the style, leaving the
        // layer with no text.
        textStyle_.reset();
        text_.reset();
    }
    sizeToFit();
}

void ChartTextLayer::setMaximumSize(CGSize newSize)
{
    if (newSize == maximumSize_) return;
    maximumSize_ = newSize;
    sizeToFit();
}

void ChartTextLayer::setPaddingLeft(CGFloat newPadding)
{
    if (newPadding == paddingLeft()) return;
    ChartBorderedLayer::setPaddingLeft(newPadding);
    sizeToFit();
}

void ChartTextLayer::setPaddingTop(CGFloat newPadding)
{
    if (newPadding == paddingTop()) return;
    ChartBorderedLayer::setPaddingTop(newPadding);
    sizeToFit();
}

void ChartTextLayer::setPaddingRight(CGFloat newPadding)
{
    if (newPadding == paddingRight()) return;
    ChartBorderedLayer::setPaddingRight(newPadding);
    sizeToFit();
}

void ChartTextLayer::setPaddingBottom(CGFloat newPadding)
{
    if (newPadding == paddingBottom()) return;
    ChartBorderedLayer::setPaddingBottom(newPadding);
    sizeToFit();
}

void ChartTextLayer::setShadow(const std::shared_ptr<ChartShadow>& newShadow)
{
    if (newShadow == shadow()) return;
    ChartBorderedLayer::setShadow(newShadow);
    sizeToFit();
}

// --- Sizing and drawing ------------------------------------------------------------------------------

CGSize ChartTextLayer::sizeThatFits() const
{
    if (!hasText()) return CGSizeZero;
    // The text gets a 2-point inset on each side, then the size is rounded up. For example, a
    // measured 40.3 × 12.1 becomes ceil(44.3) × ceil(16.1) = 45 × 17.
    const CGSize measured = hasAttributedText() ? attributedText_->size()
                                                : ChartTextStyleExtensions::sizeWithTextStyle(*text_, textStyle_.get());
    return {std::ceil(measured.width + 2.0 * kTextInset), std::ceil(measured.height + 2.0 * kTextInset)};
}

void ChartTextLayer::sizeToFit()
{
    // Without text the bounds are left as they were.
    if (!hasText()) return;
    const CGSize textSize = sizeThatFits();
    CGFloat width = textSize.width + paddingLeft() + paddingRight();
    CGFloat height = textSize.height + paddingTop() + paddingBottom();
    // A maximum of 0 or less means no limit on that side. For example, a 45-wide text with padding
    // of 5 on each side and a maximum width of 50 gives 50.
    if (maximumSize_.width > 0.0) width = std::min(maximumSize_.width, width);
    if (maximumSize_.height > 0.0) height = std::min(maximumSize_.height, height);
    const CGRect current = bounds();
    // The origin is kept and only the size changes; layout and display are then requested for the
    // new size.
    setBounds(CGRectMake(current.origin.x, current.origin.y, std::ceil(width), std::ceil(height)));
    setNeedsLayout();
    setNeedsDisplay();
}

void ChartTextLayer::renderAsVectorInContext(const CGContextRef& context)
{
    // A hidden layer, or one without text, draws neither its border nor its text.
    if (isHidden() || !hasText()) return;
    ChartBorderedLayer::renderAsVectorInContext(context);

    CGContextSaveGState(context);
    // Text is set top-down.
    const CGRect layerBounds = bounds();
    // Flipping y makes text laid out top-down appear upright in the layer's y-up coordinates.
    CGContextTranslateCTM(context, 0.0, layerBounds.size.height);
    CGContextScaleCTM(context, 1.0, -1.0);
    // The text rectangle is the bounds inset by 2 on each side, then shrunk by the padding,
    // matching what sizeToFit added around the measured text.
    CGRect textRect = CGRectInset(layerBounds, kTextInset, kTextInset);
    textRect.origin.x += paddingLeft();
    textRect.origin.y += paddingTop();
    textRect.size.width -= paddingLeft() + paddingRight();
    textRect.size.height -= paddingTop() + paddingBottom();
    if (hasAttributedText()) ChartPlatformSpecificAttributedStringExtensions::drawInRect(*attributedText_, textRect, context);
    else ChartTextStyleExtensions::drawInRect(*text_, textRect, textStyle_.get(), context);
    CGContextRestoreGState(context);
}

std::string ChartTextLayer::description() const
{
    return "<" + ChartBorderedLayer::description() + " \"" + (text_ ? *text_ : "(null)") + "\">";
}

// --- Archiving ---------------------------------------------------------------------------------------

void ChartTextLayer::encodeWithCoder(NSCoder& coder) const
{
    ChartBorderedLayer::encodeWithCoder(coder);
    coder.encodeObject(textStyle_, "ChartTextLayer.textStyle");
    // When there is no text, no text key is written.
    if (text_) coder.encodeString(*text_, "ChartTextLayer.text");
    coder.encodeObject(std::const_pointer_cast<NSAttributedString>(attributedText_), "ChartTextLayer.attributedText");
}

void ChartTextLayer::initWithCoder(NSCoder& coder)
{
    ChartBorderedLayer::initWithCoder(coder);
    textStyle_ = coder.decodeObjectOfClass<ChartTextStyle>("ChartTextLayer.textStyle");
    text_ = coder.decodeStringForKey("ChartTextLayer.text");
    attributedText_ = coder.decodeObjectOfClass<NSAttributedString>("ChartTextLayer.attributedText");
    // encodeWithCoder writes no maximum size, so a decoded layer gets 0 on both sides, which means
    // no limit.
    maximumSize_ = CGSizeZero;
}
