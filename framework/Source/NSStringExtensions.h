#pragma once
// The chart library's measuring and drawing of plain text in a text style (the text layer, axis labels
// and titles, the graph title and the legend go through these). Text is laid out by the platform's
// string drawing (pango, the shipped fonts) from the top-left of its rectangle, with the font leading
// and the last visible line truncated.

#include <string>

#include "platform/graphics/CGContext.h"

class ChartTextStyle;

namespace ChartTextStyleExtensions {

// The size the text takes in the style (null: the platform's default text attributes), within
// 10000 x 10000, each side rounded up to a whole number.
CGSize sizeWithTextStyle(const std::string& text, const ChartTextStyle* style);
// Draws the text inside the rectangle, in the coordinates the caller set up (taken as y running down,
// as the text layer flips its context). Draws nothing when the style or its colour is nil. The
// context's graphics state and current-context stack are as they were afterwards.
void drawInRect(const std::string& text, CGRect rect, const ChartTextStyle* style, const CGContextRef& context);

}  // namespace ChartTextStyleExtensions
