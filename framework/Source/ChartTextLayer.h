#pragma once
// ChartTextLayer: one piece of chart text (tick labels, axis titles, the graph title, data labels):
// a plain string in a ChartTextStyle, or an attributed string. The layer sizes itself to its text
// whenever anything that affects the size changes, and draws the text over the fill and border it
// inherits from the bordered layer. The text sits 2 points inside the padded box.
//
// While an attributed string that is not empty is set, `text` is its plain string and `textStyle`
// the style of its first character; setting `text` or `textStyle` drops the attributed string.

#include <memory>
#include <optional>
#include <string>

#include "framework/Source/ChartBorderedLayer.h"

class ChartTextStyle;
class NSAttributedString;

class ChartTextLayer : public ChartBorderedLayer {
public:
    // initWithText:style: -- the style is kept (not copied); no attributed string, no size limit, no
    // redisplay on bounds change; sized to the text. Null: nil.
    ChartTextLayer(std::optional<std::string> newText, std::shared_ptr<ChartTextStyle> newStyle);
    // initWithText: -- in a new default style.
    explicit ChartTextLayer(std::optional<std::string> newText);
    // initWithAttributedText: -- the text, the style of its first character, and a copy of the string.
    explicit ChartTextLayer(const NSAttributedString& newText);
    // initWithFrame: -- nil text and style, zero bounds (the frame is not used); init is the same.
    explicit ChartTextLayer(CGRect newFrame);
    ChartTextLayer() : ChartTextLayer(CGRectZero) {}
    // initWithLayer: -- the same style, text and attributed string.
    ChartTextLayer(const ChartTextLayer& layer, InitWithLayer tag);

    const std::optional<std::string>& text() const { return text_; }
    // A changed text: kept, the attributed string dropped, the layer resized.
    void setText(std::optional<std::string> newText);
    const std::shared_ptr<ChartTextStyle>& textStyle() const { return textStyle_; }
    // Another style: kept, the attributed string dropped, the layer resized.
    void setTextStyle(std::shared_ptr<ChartTextStyle> newStyle);
    const std::shared_ptr<const NSAttributedString>& attributedText() const { return attributedText_; }
    // Another string: a copy kept; text and style follow it (both nil for an empty string); resized.
    void setAttributedText(const std::shared_ptr<const NSAttributedString>& newText);
    // (0, 0): no limit; a side above 0 limits that side. Not archived.
    CGSize maximumSize() const { return maximumSize_; }
    void setMaximumSize(CGSize newSize);

    // Each resizes after the base's setter, when the value changes.
    void setPaddingLeft(CGFloat newPadding) override;
    void setPaddingTop(CGFloat newPadding) override;
    void setPaddingRight(CGFloat newPadding) override;
    void setPaddingBottom(CGFloat newPadding) override;
    void setShadow(const std::shared_ptr<ChartShadow>& newShadow) override;

    // The size the text needs without padding: its measured size plus 4 each way, rounded up; (0, 0)
    // without text.
    CGSize sizeThatFits() const;
    // Resizes the bounds (keeping their origin) to the text plus padding, within maximumSize, rounded
    // up; nothing without text.
    void sizeToFit();

    // Nothing while hidden or without text (not even the background); otherwise the fill and border,
    // then the text, top-down inside the padded box.
    void renderAsVectorInContext(const CGContextRef& context) override;

    // "<base description "text">".
    std::string description() const override;

    // "ChartTextLayer.textStyle", "ChartTextLayer.text", "ChartTextLayer.attributedText" after the
    // base keys.
    std::string classForCoder() const override { return "ChartTextLayer"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    bool hasText() const { return text_ && !text_->empty(); }
    bool hasAttributedText() const;

    std::optional<std::string> text_;
    std::shared_ptr<ChartTextStyle> textStyle_;
    std::shared_ptr<const NSAttributedString> attributedText_;
    CGSize maximumSize_{0.0, 0.0};
};
