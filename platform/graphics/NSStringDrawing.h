#pragma once
// Measuring and drawing plain strings with text attributes (the platform's string-drawing category
// on NSString), through pango with the shipped fonts. Drawing goes into the current graphics context
// (UIGraphics.h), whose user space is taken as flipped (y down): the text's top is at the given
// rectangle's minimum y.
//
//   - Word and character wrapping wrap at the width; clipping and the truncating line-break modes
//     keep each paragraph on one line (cut at the width, or shortened with an ellipsis).
//   - A height limit keeps the lines that fit (at least one).
//   - Alignment (paragraph style) places each line within the rectangle's width.
//   - The empty string measures (0, 0).

#include <string>

#include "platform/graphics/NSAttributedString.h"

namespace NSStringDrawing {

// One line per paragraph, no width limit.
CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes);
// With NSStringDrawingUsesLineFragmentOrigin: the text wrapped at size.width, from origin (0, 0);
// with NSStringDrawingTruncatesLastVisibleLine also limited to size.height. Without it: one line,
// with the origin at the baseline (origin.y is minus the first line's ascent).
CGRect boundingRectWithSize(const std::string& text, CGSize size, NSStringDrawingOptions options,
                            const NSTextAttributes& attributes);
// Top-left of the text at the point, one line per paragraph.
void drawAtPoint(const std::string& text, CGPoint point, const NSTextAttributes& attributes);
// Wrapped within rect's width; the lines that fit rect's height (rect height 0: all of them).
void drawInRect(const std::string& text, CGRect rect, const NSTextAttributes& attributes);
// As boundingRectWithSize lays out: with NSStringDrawingUsesLineFragmentOrigin rect's origin is the
// top-left of the text, without it the start of the first baseline.
void drawWithRect(const std::string& text, CGRect rect, NSStringDrawingOptions options, const NSTextAttributes& attributes);
// Where an editor's caret stands before the UTF-8 byte `index` (the end when past it) of the text as
// drawWithRect with NSStringDrawingUsesLineFragmentOrigin lays it out at `width` from (0, 0): its x,
// the top and height of its line, width 0. Empty text has one line of the font's height.
CGRect caretRectForIndex(const NSAttributedString& text, CGFloat width, size_t index);

// How drawn text met its rectangle, for views that answer whether their text shows whole.
struct TextFit {
    // The box the drawn lines take, in the rectangle's coordinates (empty text: an empty box at the
    // rectangle's origin).
    CGRect box = CGRectZero;
    // Shortened to the rectangle: ellipsized, clipped at its width, or lines left out for its height.
    bool cut = false;
};
// drawWithRect of attributed text (NSAttributedString::drawWithRect), telling how the text fitted.
// Measures the same with no current context, drawing nothing.
TextFit drawWithRectFitting(const NSAttributedString& text, CGRect rect, NSStringDrawingOptions options);

}  // namespace NSStringDrawing
