/*
 * Asks the plot, through a weak reference, for the title of the entry's item each time it is
 * needed, then measures it and draws it centred in a legend cell. The attributed title is used
 * whenever it holds text; otherwise the plain title is set in the entry's text style.
 */
#include "framework/Source/ChartLegendEntry.h"

#include <cmath>

#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSAttributedStringExtensions.h"
#include "framework/Source/NSStringExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/graphics/NSAttributedString.h"

namespace {

const NSCodingRegistrar<ChartLegendEntry> registrarOfChartLegendEntry("ChartLegendEntry");

}  // namespace

std::optional<std::string> ChartLegendEntry::title() const
{
    auto thePlot = plot();
    // A plot that has been released leaves the entry with no title rather than an error.
    return thePlot ? thePlot->titleForLegendEntryAtIndex(index_) : std::nullopt;
}

std::shared_ptr<NSAttributedString> ChartLegendEntry::attributedTitle() const
{
    auto thePlot = plot();
    return thePlot ? thePlot->attributedTitleForLegendEntryAtIndex(index_) : nullptr;
}

std::optional<std::string> ChartLegendEntry::plainTitle() const
{
    // An attributed title that exists but is empty still supplies its empty string here, so
    // title() is not asked.
    if (auto attributed = attributedTitle()) return attributed->string();
    return title();
}

CGSize ChartLegendEntry::titleSize() const
{
    CGSize size = CGSizeZero;
    auto attributed = attributedTitle();
    if (attributed && attributed->length() > 0) {
        size = attributed->size();
    } else if (auto text = plainTitle(); text && textStyle_) {
        size = ChartTextStyleExtensions::sizeWithTextStyle(*text, textStyle_.get());
    }
    // Rounding up keeps layout on whole units: a title measured 40.2 by 13.6 reports 41 by 14.
    return CGSizeMake(std::ceil(size.width), std::ceil(size.height));
}

void ChartLegendEntry::drawTitleInRect(CGRect rect, const CGContextRef& context, CGFloat scale) const
{
    CGContextSaveGState(context);
    // Text is set top-down inside the rectangle's band.
    CGContextTranslateCTM(context, 0.0, CGRectGetMinY(rect));
    // With the translation before and after it, this flips y within the band, mapping y to minY +
    // maxY - y: with minY 10 and maxY 30, the edge at 30 goes to 10 and the edge at 10 goes to 30.
    CGContextScaleCTM(context, 1.0, -1.0);
    CGContextTranslateCTM(context, 0.0, -CGRectGetMaxY(rect));

    const CGSize theTitleSize = titleSize();
    if (theTitleSize.height < rect.size.height) {
        CGFloat offset = (rect.size.height - theTitleSize.height) * 0.5;
        // A band 20 high and a title 13 high give an offset of 3.5, which rounds to 4 at scale 1
        // and stays 3.5 (7 pixels) at scale 2, so the text lands on whole device pixels.
        offset = scale == 1.0 ? std::round(offset) : std::round(offset * scale) / scale;
        rect = CGRectInset(rect, 0.0, offset);
    }
    rect = ChartAlignRectToUserSpace(context, rect);

    auto attributed = attributedTitle();
    if (attributed && attributed->length() > 0) {
        ChartPlatformSpecificAttributedStringExtensions::drawInRect(*attributed, rect, context);
    } else if (auto text = plainTitle()) {
        ChartTextStyleExtensions::drawInRect(*text, rect, textStyle_.get(), context);
    }
    CGContextRestoreGState(context);
}

// --- Archiving ---------------------------------------------------------------------------------------------

void ChartLegendEntry::encodeWithCoder(NSCoder& coder) const
{
    coder.encodeConditionalObject(plot(), "ChartLegendEntry.plot");
    // Stored as signed 64-bit; the unsigned cast on decoding gives back the same value for every
    // index.
    coder.encodeInteger(int64_t(index_), "ChartLegendEntry.index");
    coder.encodeInteger(int64_t(row_), "ChartLegendEntry.row");
    coder.encodeInteger(int64_t(column_), "ChartLegendEntry.column");
    coder.encodeObject(textStyle_, "ChartLegendEntry.textStyle");
}

void ChartLegendEntry::initWithCoder(NSCoder& coder)
{
    // Held only weakly, so the decoded plot stays reachable only while something else owns it.
    plot_ = coder.decodeObjectOfClass<ChartPlot>("ChartLegendEntry.plot");
    index_ = uint64_t(coder.decodeIntegerForKey("ChartLegendEntry.index"));
    row_ = uint64_t(coder.decodeIntegerForKey("ChartLegendEntry.row"));
    column_ = uint64_t(coder.decodeIntegerForKey("ChartLegendEntry.column"));
    textStyle_ = coder.decodeObjectOfClass<ChartTextStyle>("ChartLegendEntry.textStyle");
}
