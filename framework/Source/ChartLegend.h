#pragma once
// ChartLegend: the bordered layer that shows, in a grid of rows and columns, one entry per legend item
// of the plots it lists: a swatch the plot draws itself and a title beside it. The graph shows it as the
// content layer of its legend annotation and offers it each touch after the plot-area frame.
//
// The legend keeps its entries current by observing, per plot, the three legend notifications of
// ChartPlot.h on the default centre (also when decoded from an archive), sizes itself from its entries
// in layout, and reports a tap on an entry to its delegate (its layer delegate, when that is a
// ChartLegendDelegate). Entries that do not fit a fixed grid are neither drawn nor hit; a tap selects
// the entry whose drawn cell, paddings included, holds the point.
//
// The legend holds its plots (and through them, its entries' plots); the delegate is not owned. Main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/Source/ChartBorderedLayer.h"
#include "platform/foundation/Value.h"

class ChartFill;
class ChartGraph;
class ChartLegendDelegate;
class ChartLegendEntry;
class ChartLineStyle;
class ChartPlot;
class ChartTextStyle;
class NSNotification;

class ChartLegend : public ChartBorderedLayer {
public:
    using PlotList = std::vector<std::shared_ptr<ChartPlot>>;
    using EntryList = std::vector<std::shared_ptr<ChartLegendEntry>>;

    ChartLegend() : ChartLegend(CGRectZero) {}
    // initWithFrame: -- no plots, a default text style, automatic swatches and grid, column margin 10,
    // row margin 5, title offset 5, paddings of 5, redisplay on bounds change.
    explicit ChartLegend(CGRect newFrame);
    // initWithLayer: -- every field, the same objects (the presentation copy observes nothing).
    ChartLegend(const ChartLegend& layer, InitWithLayer tag);
    // Stops observing every plot.
    ~ChartLegend() override;

    // A legend of the plots, in order (initWithPlots:), or of the graph's plots (initWithGraph:).
    static std::shared_ptr<ChartLegend> legendWithPlots(const PlotList& plots);
    static std::shared_ptr<ChartLegend> legendWithGraph(const ChartGraph& graph);

    // --- Plots ---
    PlotList allPlots() const { return plots_; }
    const PlotList& plots() const { return plots_; }
    // The index must be below the count (std::out_of_range otherwise).
    std::shared_ptr<ChartPlot> plotAtIndex(uint64_t idx) const { return plots_.at(idx); }
    // The first plot whose identifier equals the given one; null when none does.
    std::shared_ptr<ChartPlot> plotWithIdentifier(const Value& identifier) const;
    // Appends the plot and its entries and observes it. A null plot is ignored.
    void addPlot(const std::shared_ptr<ChartPlot>& plot);
    // Inserts the plot before the plot at the index, its entries before that plot's first entry. An index
    // past the count raises NSInternalInconsistencyException ("index greater than the number of plots")
    // and changes nothing. A null plot is ignored.
    void insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx);
    // Removes the plot and its entries and stops observing it. A plot the legend does not hold raises
    // "ChartException" ("Tried to remove ChartPlot which did not exist.") and changes nothing.
    void removePlot(const std::shared_ptr<ChartPlot>& plot);
    // removePlot of plotWithIdentifier; nothing when none has it.
    void removePlotWithIdentifier(const Value& identifier);
    // Removes every entry of the plot (by identity).
    void removeLegendEntriesForPlot(const ChartPlot* plot);

    // --- Entries (grid order: row by row, left to right) ---
    const EntryList& legendEntries() const { return legendEntries_; }

    // --- Notification handlers (the plot is the notification's object) ---
    void legendNeedsRedraw(const NSNotification& notification);
    void legendNeedsLayout(const NSNotification& notification);
    // Replaces the plot's entries in place with new ones from the plot.
    void legendNeedsReloadEntries(const NSNotification& notification);

    // --- Layout ---
    bool layoutChanged() const { return layoutChanged_; }
    // Becoming true drops the computed row heights and column widths and asks for layout.
    void setLayoutChanged(bool newLayoutChanged);
    void setLayoutChanged() { setLayoutChanged(true); }
    // Computes the grid, every entry's cell, the row heights and column widths and the legend's size
    // (then pixel-aligned), when the layout has changed; nothing otherwise.
    void recalculateLayout();
    // The computed title height of each row and width of each column (computed first when missing).
    const std::vector<CGFloat>& rowHeightsThatFit();
    const std::vector<CGFloat>& columnWidthsThatFit();
    // The most rows or columns a grid has: a larger fixed count is taken as this many.
    static constexpr uint64_t kMostRowsOrColumns = 65536;
    // The rows and columns of the grid for `entries` entries and the fixed counts (0: automatic).
    static std::pair<uint64_t, uint64_t> gridSize(uint64_t entries, uint64_t fixedRows, uint64_t fixedColumns);

    // --- Style ---
    const std::shared_ptr<ChartTextStyle>& textStyle() const { return textStyle_; }
    // Keeps a copy, gives it to every entry and relayouts.
    void setTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle);
    // The stored size, or when it is zero, round(1.5 x the text style's font size) square (15 x 15
    // without a positive font size).
    CGSize swatchSize() const;
    void setSwatchSize(CGSize newSize);
    // Null when none (the default). Each setter keeps a copy and redisplays on a change.
    const std::shared_ptr<ChartFill>& swatchFill() const { return swatchFill_; }
    void setSwatchFill(const std::shared_ptr<ChartFill>& newFill);
    const std::shared_ptr<ChartLineStyle>& swatchBorderLineStyle() const { return swatchBorderLineStyle_; }
    void setSwatchBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);
    CGFloat swatchCornerRadius() const { return swatchCornerRadius_; }
    void setSwatchCornerRadius(CGFloat newRadius);
    const std::shared_ptr<ChartFill>& entryFill() const { return entryFill_; }
    void setEntryFill(const std::shared_ptr<ChartFill>& newFill);
    const std::shared_ptr<ChartLineStyle>& entryBorderLineStyle() const { return entryBorderLineStyle_; }
    void setEntryBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);
    CGFloat entryCornerRadius() const { return entryCornerRadius_; }
    void setEntryCornerRadius(CGFloat newRadius);

    // --- Grid geometry (each change relayouts) ---
    CGFloat entryPaddingLeft() const { return entryPaddingLeft_; }
    void setEntryPaddingLeft(CGFloat newPadding);
    CGFloat entryPaddingTop() const { return entryPaddingTop_; }
    void setEntryPaddingTop(CGFloat newPadding);
    CGFloat entryPaddingRight() const { return entryPaddingRight_; }
    void setEntryPaddingRight(CGFloat newPadding);
    CGFloat entryPaddingBottom() const { return entryPaddingBottom_; }
    void setEntryPaddingBottom(CGFloat newPadding);
    uint64_t numberOfRows() const { return numberOfRows_; }
    void setNumberOfRows(uint64_t newRows);
    uint64_t numberOfColumns() const { return numberOfColumns_; }
    void setNumberOfColumns(uint64_t newColumns);
    // Stored and archived; the layout does not read it.
    bool equalRows() const { return equalRows_; }
    void setEqualRows(bool newEqualRows);
    // Sizes the legend as if every column were as wide as the widest.
    bool equalColumns() const { return equalColumns_; }
    void setEqualColumns(bool newEqualColumns);
    // Minimum title height per row and width per column; elements that are no numbers, or lie beyond
    // the grid, are ignored. Empty: none.
    const std::optional<Value::Array>& rowHeights() const { return rowHeights_; }
    void setRowHeights(std::optional<Value::Array> newHeights);
    const std::optional<Value::Array>& columnWidths() const { return columnWidths_; }
    void setColumnWidths(std::optional<Value::Array> newWidths);
    CGFloat columnMargin() const { return columnMargin_; }
    void setColumnMargin(CGFloat newMargin);
    CGFloat rowMargin() const { return rowMargin_; }
    void setRowMargin(CGFloat newMargin);
    CGFloat titleOffset() const { return titleOffset_; }
    void setTitleOffset(CGFloat newOffset);

    // --- Layer ---
    // The base setters, then a relayout.
    void setPaddingLeft(CGFloat newPadding) override;
    void setPaddingTop(CGFloat newPadding) override;
    void setPaddingRight(CGFloat newPadding) override;
    void setPaddingBottom(CGFloat newPadding) override;
    // The base setter; a relayout only when the line width changes (null counts as 0).
    void setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle);
    // recalculateLayout, then the base layout.
    void layoutSublayers() override;
    // The fill and border, then per entry that fits the grid its background, border, swatch and title.
    void renderAsVectorInContext(const CGContextRef& context) override;
    // A tap (in the graph's coordinates, or the legend's without a graph) on an entry goes to the
    // delegate, plain form first; true when the delegate took either. Otherwise the base decides.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // True for "swatchSize" and "swatchCornerRadius", else the base's answer.
    static bool needsDisplayForKey(std::string_view key);
    // "<base description for plots (...)>".
    std::string description() const override;

    // --- Archiving: the bordered layer's keys, then "ChartLegend.*" ---
    std::string classForCoder() const override { return "ChartLegend"; }
    void encodeWithCoder(NSCoder& coder) const override;
    // The decoded legend observes every decoded plot.
    void initWithCoder(NSCoder& coder) override;

private:
    ChartLegendDelegate* legendDelegate() const;
    // New entries for the plot's items that have a title, inserted from the position on.
    void insertEntriesForPlot(const std::shared_ptr<ChartPlot>& plot, size_t position);
    void observePlot(const ChartPlot* plot);
    void stopObservingPlot(const ChartPlot* plot);
    // The held plot that posted the notification; null when none.
    std::shared_ptr<ChartPlot> plotOfNotification(const NSNotification& notification) const;
    // Whether the entry's cell lies inside a fixed grid.
    bool entryFitsGrid(const ChartLegendEntry& entry) const;
    // The drawn cell of the entry at row r, column c; CGRectNull outside the computed grid.
    CGRect entryRect(uint64_t row, uint64_t column);
    void drawEntry(const ChartLegendEntry& entry, const CGContextRef& context);
    CGFloat borderLineWidth() const;
    // The minimum in `minimums` at the index, when it is a number.
    static std::optional<CGFloat> minimumAt(const std::optional<Value::Array>& minimums, uint64_t idx);
    static Value arrayValue(const std::vector<CGFloat>& numbers);
    static std::optional<std::vector<CGFloat>> numbersOf(const Value& value);

    PlotList plots_;
    EntryList legendEntries_;
    bool layoutChanged_ = true;
    std::shared_ptr<ChartTextStyle> textStyle_;
    CGSize swatchSize_ = CGSizeZero;
    std::shared_ptr<ChartLineStyle> swatchBorderLineStyle_;
    CGFloat swatchCornerRadius_ = 0.0;
    std::shared_ptr<ChartFill> swatchFill_;
    std::shared_ptr<ChartLineStyle> entryBorderLineStyle_;
    CGFloat entryCornerRadius_ = 0.0;
    std::shared_ptr<ChartFill> entryFill_;
    CGFloat entryPaddingLeft_ = 0.0;
    CGFloat entryPaddingTop_ = 0.0;
    CGFloat entryPaddingRight_ = 0.0;
    CGFloat entryPaddingBottom_ = 0.0;
    uint64_t numberOfRows_ = 0;
    uint64_t numberOfColumns_ = 0;
    bool equalRows_ = true;
    bool equalColumns_ = false;
    std::optional<Value::Array> rowHeights_;
    std::optional<std::vector<CGFloat>> rowHeightsThatFit_;
    std::optional<Value::Array> columnWidths_;
    std::optional<std::vector<CGFloat>> columnWidthsThatFit_;
    CGFloat columnMargin_ = 10.0;
    CGFloat rowMargin_ = 5.0;
    CGFloat titleOffset_ = 5.0;
    // Whether this object registered observers (a presentation copy does not).
    bool observing_ = false;
};
