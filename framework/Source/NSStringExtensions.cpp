/*
 * Measures and draws text in a chart text style through the platform's string drawing. Both
 * functions use the same layout options, so a measured size matches what is drawn. Drawing sets
 * the style's colour as both stroke and fill and pushes the context as current around the draw,
 * then restores the state and pops the context.
 */
#include "framework/Source/NSStringExtensions.h"

#include <cmath>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/graphics/NSStringDrawing.h"

namespace {

// Options 35: line-fragment origin, font leading and truncation of the last visible line.
constexpr NSStringDrawingOptions kDrawingOptions =
    NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading | NSStringDrawingTruncatesLastVisibleLine;
static_assert(kDrawingOptions == 35);

}  // namespace

namespace ChartTextStyleExtensions {

CGSize sizeWithTextStyle(const std::string& text, const ChartTextStyle* style)
{
    // A null style measures with default attributes, whereas drawInRect draws nothing for a null
    // style.
    const NSTextAttributes attributes = style ? ChartPlatformSpecificTextStyleExtensions::attributes(*style) : NSTextAttributes();
    const CGRect bounds = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(10000.0, 10000.0), kDrawingOptions, attributes);
    // Each side is rounded up, so a width of 41.2 becomes 42 and the size never falls short of the
    // bounds.
    return CGSizeMake(std::ceil(bounds.size.width), std::ceil(bounds.size.height));
}

void drawInRect(const std::string& text, CGRect rect, const ChartTextStyle* style, const CGContextRef& context)
{
    if (!style || !style->color()) return;
    CGContextSaveGState(context);
    const CGColorRef& color = style->color()->cgColor();
    CGContextSetStrokeColorWithColor(context, color);
    CGContextSetFillColorWithColor(context, color);
    // The string drawing call takes no context, so it draws into the current one; this push makes
    // it current, and the pop after the restore balances it.
    ChartPushGraphicsContext(context);
    NSStringDrawing::drawWithRect(text, rect, kDrawingOptions, ChartPlatformSpecificTextStyleExtensions::attributes(*style));
    CGContextRestoreGState(context);
    ChartPopGraphicsContext();
}

}  // namespace ChartTextStyleExtensions
