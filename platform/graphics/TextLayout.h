#pragma once
// Lays out attributed text with pango for measuring and drawing (NSStringDrawing.h). Internal to
// platform/graphics.
//
// Laid-out text is kept in a small cache shared by the process: a label measured and drawn, or drawn
// again unchanged, is laid out once. The cache follows the fonts in use (a new font set or a
// registered font file empties it) and is emptied by Environment::resetAll.

#include <pango/pango.h>

#include <memory>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"

class TextLayout {
public:
    // A pango description of the font at its point size, kept within 0.01 to 10000 points (caller frees).
    static PangoFontDescription* describe(const UIFont& font);

    // width > 0: lines wrap at the width (wrapping modes) or are truncated to it (truncating modes);
    // otherwise lines break only at line ends. heightLimit > 0 keeps only the lines that fit in it
    // (the last one truncated when truncateLastLine is set).
    TextLayout(const NSAttributedString& text, CGFloat width, CGFloat heightLimit, bool truncateLastLine);
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size the visible lines take: the widest line and the lines' total height.
    CGSize usedSize() const;
    // Baseline of the first line below the top.
    CGFloat firstBaseline() const;
    // Whether the text was shortened to fit: ellipsized, cut by clipping, or lines left out for the
    // height limit.
    bool cut() const;
    // The box the visible lines take when drawn in rect (as draw places them).
    CGRect drawnBox(CGRect rect) const;
    // Draws the visible lines with the first line's top at rect's minimum y (user space y down),
    // each aligned within rect's width by the paragraph alignment.
    void draw(const CGContextRef& context, CGRect rect) const;
    // The caret before the UTF-8 byte `index` (the end when past it), where draw puts it in a rectangle
    // of the given width at (0, 0): its x, the top and height of its line, width 0.
    CGRect caretRect(size_t index, CGFloat width) const;

    // One visible line of the laid-out text.
    struct Line {
        PangoLayoutLine* line;
        CGFloat x, width;       // logical extent within the layout
        CGFloat top, height;    // logical extent below the layout's top
        CGFloat baseline;
    };
    // The text as pango laid it out; never changed once made, so layouts of equal text share one.
    struct Shaped;
    // The visible lines, top to bottom.
    const std::vector<Line>& lines() const;

private:
    std::shared_ptr<const Shaped> shaped_;
};
