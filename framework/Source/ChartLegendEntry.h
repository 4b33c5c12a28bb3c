#pragma once
// ChartLegendEntry: one cell of a legend: a plot, the index of the item within that plot, the grid cell
// the legend's layout gave it and the text style of its title. A small model object made and owned by
// the legend; the plot is not owned (the legend's plot list keeps it alive). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSCoding.h"
#include "platform/graphics/CGContext.h"

class ChartPlot;
class ChartTextStyle;
class NSAttributedString;

class ChartLegendEntry : public NSCoding {
public:
    ChartLegendEntry() = default;
    ChartLegendEntry(const std::shared_ptr<ChartPlot>& plot, uint64_t index, std::shared_ptr<ChartTextStyle> textStyle)
        : plot_(plot), index_(index), textStyle_(std::move(textStyle))
    {
    }

    // Null when the plot is gone.
    std::shared_ptr<ChartPlot> plot() const { return plot_.lock(); }
    void setPlot(const std::shared_ptr<ChartPlot>& newPlot) { plot_ = newPlot; }
    uint64_t index() const { return index_; }
    void setIndex(uint64_t newIndex) { index_ = newIndex; }
    // The grid cell, set by the legend's layout.
    uint64_t row() const { return row_; }
    void setRow(uint64_t newRow) { row_ = newRow; }
    uint64_t column() const { return column_; }
    void setColumn(uint64_t newColumn) { column_ = newColumn; }
    // Shared, not copied (the legend hands its own copy to every entry).
    const std::shared_ptr<ChartTextStyle>& textStyle() const { return textStyle_; }
    void setTextStyle(std::shared_ptr<ChartTextStyle> newStyle) { textStyle_ = std::move(newStyle); }

    // The plot's title for the item; empty without a plot or title.
    std::optional<std::string> title() const;
    // The plot's attributed title for the item; null when none.
    std::shared_ptr<NSAttributedString> attributedTitle() const;
    // The attributed title's size when it has text, else the plain title measured in the text style
    // (zero without a title or style); each side rounded up to a whole number.
    CGSize titleSize() const;
    // Draws the title upright inside the rectangle (given in y-up chart coordinates), centred vertically
    // on whole device pixels at `scale`. The context's state is as it was afterwards.
    void drawTitleInRect(CGRect rect, const CGContextRef& context, CGFloat scale) const;

    // "ChartLegendEntry.plot" (conditional), ".index", ".row", ".column", ".textStyle".
    std::string classForCoder() const override { return "ChartLegendEntry"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder);

private:
    // The text that is measured and drawn when there is no attributed title to use.
    std::optional<std::string> plainTitle() const;

    std::weak_ptr<ChartPlot> plot_;
    uint64_t index_ = 0;
    uint64_t row_ = 0;
    uint64_t column_ = 0;
    std::shared_ptr<ChartTextStyle> textStyle_;
};
