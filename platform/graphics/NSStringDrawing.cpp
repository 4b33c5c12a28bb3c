/*
 * Turns attributed text into a TextLayout and picks its limits from the options. With
 * NSStringDrawingUsesLineFragmentOrigin the rectangle's width wraps the text. Otherwise there is
 * one unlimited layout placed with its first baseline at the origin. The plain-string functions
 * wrap their text and attributes in a one-run NSAttributedString and take the same paths.
 */
#include "platform/graphics/NSStringDrawing.h"

#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIGraphics.h"

namespace {

CGSize measureSize(const NSAttributedString& s)
{
    // Empty text skips layout and measures zero.
    if (s.string().empty()) return CGSizeZero;
    return TextLayout(s, 0, 0, false).usedSize();
}

CGRect measureRect(const NSAttributedString& s, CGSize size, NSStringDrawingOptions options)
{
    if (s.string().empty()) return CGRectZero;
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        bool truncate = options & NSStringDrawingTruncatesLastVisibleLine;
        // The height limit is passed only when truncating; without that flag the full wrapped
        // height is measured.
        TextLayout layout(s, size.width, truncate ? size.height : 0, truncate);
        CGSize used = layout.usedSize();
        return CGRectMake(0, 0, used.width, used.height);
    }
    TextLayout layout(s, 0, 0, false);
    CGSize used = layout.usedSize();
    // Without line-fragment origin the origin is the baseline, so the box starts the first
    // baseline's distance above it.
    return CGRectMake(0, -layout.firstBaseline(), used.width, used.height);
}

NSStringDrawing::TextFit drawText(const NSAttributedString& s, CGRect rect, NSStringDrawingOptions options)
{
    NSStringDrawing::TextFit fit;
    // Empty text reports an empty box at the rectangle's origin, not cut.
    fit.box = CGRectMake(rect.origin.x, rect.origin.y, 0, 0);
    if (s.string().empty()) return fit;
    // With no current context the layout still runs, so the returned box and cut are the same as
    // when drawing.
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (options & NSStringDrawingUsesLineFragmentOrigin) {
        bool truncate = options & NSStringDrawingTruncatesLastVisibleLine;
        // Unlike measuring, drawing passes the rectangle's height even without truncation, so
        // lines below it are left out.
        TextLayout layout(s, rect.size.width, rect.size.height, truncate);
        if (context) layout.draw(context, rect);
        return {layout.drawnBox(rect), layout.cut()};
    }
    TextLayout layout(s, 0, 0, false);
    // Moves the top up by the first baseline, so the baseline lands on the rectangle's origin y; a
    // height of 0 leaves the lines unlimited.
    const CGRect lines = CGRectMake(rect.origin.x, rect.origin.y - layout.firstBaseline(), rect.size.width, 0);
    if (context) layout.draw(context, lines);
    return {layout.drawnBox(lines), layout.cut()};
}

}  // namespace

namespace NSStringDrawing {

CGSize sizeWithAttributes(const std::string& text, const NSTextAttributes& attributes)
{
    return measureSize(NSAttributedString(text, attributes));
}

CGRect boundingRectWithSize(const std::string& text, CGSize size, NSStringDrawingOptions options,
                            const NSTextAttributes& attributes)
{
    return measureRect(NSAttributedString(text, attributes), size, options);
}

void drawAtPoint(const std::string& text, CGPoint point, const NSTextAttributes& attributes)
{
    NSAttributedString(text, attributes).drawAtPoint(point);
}

void drawInRect(const std::string& text, CGRect rect, const NSTextAttributes& attributes)
{
    NSAttributedString(text, attributes).drawInRect(rect);
}

void drawWithRect(const std::string& text, CGRect rect, NSStringDrawingOptions options, const NSTextAttributes& attributes)
{
    drawText(NSAttributedString(text, attributes), rect, options);
}

TextFit drawWithRectFitting(const NSAttributedString& text, CGRect rect, NSStringDrawingOptions options)
{
    return drawText(text, rect, options);
}

CGRect caretRectForIndex(const NSAttributedString& text, CGFloat width, size_t index)
{
    // The width is given again to caretRect; there is no height limit.
    return TextLayout(text, width, 0, false).caretRect(index, width);
}

}  // namespace NSStringDrawing

CGSize NSAttributedString::size() const { return measureSize(*this); }

CGRect NSAttributedString::boundingRectWithSize(CGSize size, NSStringDrawingOptions options) const
{
    return measureRect(*this, size, options);
}

void NSAttributedString::drawAtPoint(CGPoint point) const
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    // Returns early with no context, unlike drawText, which still lays the text out.
    if (!context || string_.empty()) return;
    TextLayout(*this, 0, 0, false).draw(context, CGRectMake(point.x, point.y, 0, 0));
}

// Only line-fragment origin: the text wraps at the width and the height keeps the lines that fit,
// with no ellipsis.
void NSAttributedString::drawInRect(CGRect rect) const { drawText(*this, rect, NSStringDrawingUsesLineFragmentOrigin); }

void NSAttributedString::drawWithRect(CGRect rect, NSStringDrawingOptions options) const { drawText(*this, rect, options); }
