#pragma once
// The chart library's drawing of attributed strings into a given context (the text layer and the
// legend entries draw their titles through it).

#include "platform/graphics/CGContext.h"
#include "platform/graphics/NSAttributedString.h"

namespace ChartPlatformSpecificAttributedStringExtensions {

// Draws the string into the rectangle of the context, laid out from the rectangle's top-left with the
// font leading and the last visible line truncated. The context's current-context stack is left as
// it was.
void drawInRect(const NSAttributedString& string, CGRect rect, const CGContextRef& context);

}  // namespace ChartPlatformSpecificAttributedStringExtensions
