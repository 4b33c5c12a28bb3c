#include "framework/Source/NSAttributedStringExtensions.h"

#include "framework/Source/ChartUtilities.h"

namespace ChartPlatformSpecificAttributedStringExtensions {

void drawInRect(const NSAttributedString& string, CGRect rect, const CGContextRef& context)
{
    // Options 35: line-fragment origin, font leading and truncation of the last visible line.
    constexpr NSStringDrawingOptions options =
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading | NSStringDrawingTruncatesLastVisibleLine;
    static_assert(options == 35);
    ChartPushGraphicsContext(context);
    string.drawWithRect(rect, options);
    ChartPopGraphicsContext();
}

}  // namespace ChartPlatformSpecificAttributedStringExtensions
