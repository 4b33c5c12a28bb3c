#pragma once
// UILabel: one or more lines of text, centred vertically in the label's bounds. Plain text is drawn in
// the label's font (the system font of 17 points), colour (black), alignment and line-break mode (tail
// truncation); attributed text is drawn with its own attributes. numberOfLines limits the lines (0:
// as many as fit); a label of several lines wraps at words and truncates its last visible line. A
// one-line label that adjusts its font size to fit its width draws a text too wide for it in a smaller
// font, down to the minimum scale factor, before it truncates.
// Does not take touches unless user interaction is turned on.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/NSAttributedString.h"
#include "platform/ui/UIView.h"

class UILabel : public UIView {
public:
    UILabel() : UILabel(CGRectZero) {}
    explicit UILabel(CGRect frame);

    // The plain text (of the attributed text when one is set). Setting it drops the attributed text.
    const std::string& text() const;
    void setText(std::string text);
    // The attributed text as set, or one made of the plain text and the label's attributes.
    std::shared_ptr<NSAttributedString> attributedText() const;
    // Null goes back to plain (empty) text.
    void setAttributedText(std::shared_ptr<NSAttributedString> text);

    const std::shared_ptr<UIFont>& font() const { return font_; }
    void setFont(std::shared_ptr<UIFont> font);   // null: the system font of 17 points
    const std::shared_ptr<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::shared_ptr<UIColor> color);   // null: black
    const std::shared_ptr<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::shared_ptr<UIColor> color);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    int64_t numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int64_t lines);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // A disabled label draws its text faded.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // A copy of the text drawn first, moved by the offset, in this colour (null: no shadow).
    const std::shared_ptr<UIColor>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::shared_ptr<UIColor> color);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);
    // Off by default. The scale factor is of the font's point size (0: no lower bound).
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat scale);

    // The font the text is drawn in within `width`: the label's font, or a smaller one where the label
    // adjusts its font size to fit its width and the text is wider, or where its group's size is smaller.
    std::shared_ptr<UIFont> fontFittingWidth(CGFloat width) const;

    // Texts that stand side by side as one group (a bar's buttons, a row of buttons) are drawn in one
    // size: whoever lays the group out gives each of its labels the size pointSizeFittingAll finds, and
    // a label draws and measures (sizeThatFits) its text in that size where it is below its font's.
    // 0, the default: no group.
    CGFloat groupPointSize() const { return groupPointSize_; }
    void setGroupPointSize(CGFloat size);
    // The largest point size at which every label shows its text whole within the width given with it:
    // each label's own font size at most, down to its minimum scale where it adjusts its font size to
    // fit (a label that does not counts at its own size). Groups are left out of it, so the answer does
    // not follow an earlier one. Labels without text are left out; 0 when none is left.
    static CGFloat pointSizeFittingAll(const std::vector<std::pair<const UILabel*, CGFloat>>& labelsAndWidths);

    // Whether the text showed whole when last drawn: not shortened, and inside the rectangle it was
    // drawn in. True before the first drawing and for empty text.
    bool textShowsWhole() const { return textShowsWhole_; }
    // The box the text took when last drawn, in the label's coordinates (empty before any drawing).
    CGRect drawnTextRect() const { return drawnTextRect_; }

    // The text's box within `bounds` for a number of lines (0: no limit), before vertical centring.
    virtual CGRect textRectForBounds(CGRect bounds, int64_t numberOfLines) const;
    // Draws the text centred vertically in rect (override points of labels that move their text).
    virtual void drawTextInRect(CGRect rect);
    void drawRect(CGRect rect) override;
    // The text's size within size's width (0: no limit), in the size the label draws it: its font's, or
    // its group's where that is smaller.
    CGSize sizeThatFits(CGSize size) const override;
    // The same in the label's own font, whatever its group: what a group's layout measures it by.
    CGSize ownSizeThatFits(CGSize size) const;
    // The narrowest width in which the one-line text still shows whole: its width at its smallest
    // scale where the label adjusts its font size to fit, else at its own size.
    CGFloat leastWidthShowingWhole() const;
    std::string displayedText() const override { return text(); }

private:
    NSAttributedString drawnText(bool forShadow) const { return drawnText(forShadow, font_); }
    NSAttributedString drawnText(bool forShadow, const std::shared_ptr<UIFont>& font) const;
    CGRect textRect(CGRect bounds, int64_t numberOfLines, const std::shared_ptr<UIFont>& font) const;
    // The font made smaller to fit `width` as the label's own settings allow, whatever its group.
    std::shared_ptr<UIFont> ownFontFittingWidth(CGFloat width) const;
    // The label's font at its group's size, where that is smaller.
    std::shared_ptr<UIFont> groupFont() const;
    void changed();

    std::string text_;
    std::shared_ptr<NSAttributedString> attributedText_;
    std::shared_ptr<UIFont> font_;
    std::shared_ptr<UIColor> textColor_;
    std::shared_ptr<UIColor> highlightedTextColor_;
    std::shared_ptr<UIColor> shadowColor_;
    CGSize shadowOffset_{0, -1};
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
    int64_t numberOfLines_ = 1;
    bool highlighted_ = false;
    bool enabled_ = true;
    bool adjustsFontSizeToFitWidth_ = false;
    CGFloat minimumScaleFactor_ = 0;
    CGFloat groupPointSize_ = 0;
    bool textShowsWhole_ = true;
    CGRect drawnTextRect_ = CGRectZero;
};
