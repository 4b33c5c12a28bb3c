/*
 * Lays out and draws a legend as a grid of entries, one for each titled legend item of each plot;
 * each cell is a padded rounded rectangle holding a swatch drawn by the plot, followed by the
 * entry's title. Adding, inserting or removing plots keeps the entries grouped in plot order, and
 * the legend observes each plot's redraw, layout and reload notifications. Every change that
 * affects size goes through setLayoutChanged, which drops the cached row heights and column widths
 * and asks for layout. recalculateLayout then assigns grid cells, refills both caches and sets the
 * bounds, and entryRect reads the caches to place cells for drawing and for hit-testing. An
 * optional delegate can override fills, line styles and swatch drawing, and it is told about
 * selected entries.
 */
#include "framework/Source/ChartLegend.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegendDelegate.h"
#include "framework/Source/ChartLegendEntry.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartRoundedRectDrawing.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Registers the class under "ChartLegend" so that archives can recreate it.
const NSCodingRegistrar<ChartLegend> registrarOfChartLegend("ChartLegend");

// The same three names that observePlot registers, so stopObservingPlot removes exactly those for
// one plot.
const char* const kObservedNotifications[] = {ChartLegendNeedsRedrawForPlotNotification,
                                              ChartLegendNeedsLayoutForPlotNotification,
                                              ChartLegendNeedsReloadEntriesForPlotNotification};

}  // namespace

ChartLegend::ChartLegend(CGRect newFrame)
    : ChartBorderedLayer(newFrame), textStyle_(std::make_shared<ChartTextStyle>())
{
    // The base setters are called directly, so construction does not go through the legend's
    // overrides that mark the layout as changed.
    ChartBorderedLayer::setPaddingLeft(5.0);
    ChartBorderedLayer::setPaddingTop(5.0);
    ChartBorderedLayer::setPaddingRight(5.0);
    ChartBorderedLayer::setPaddingBottom(5.0);
    // recalculateLayout resizes the legend, so each new size redraws it.
    setNeedsDisplayOnBoundsChange(true);
}

// The entries are shared with the original rather than duplicated, and observing_ is not copied,
// so the copy registers no observers.
ChartLegend::ChartLegend(const ChartLegend& layer, InitWithLayer tag)
    : ChartBorderedLayer(layer, tag),
      plots_(layer.plots_),
      legendEntries_(layer.legendEntries_),
      layoutChanged_(layer.layoutChanged_),
      textStyle_(layer.textStyle_),
      swatchSize_(layer.swatchSize_),
      swatchBorderLineStyle_(layer.swatchBorderLineStyle_),
      swatchCornerRadius_(layer.swatchCornerRadius_),
      swatchFill_(layer.swatchFill_),
      entryBorderLineStyle_(layer.entryBorderLineStyle_),
      entryCornerRadius_(layer.entryCornerRadius_),
      entryFill_(layer.entryFill_),
      entryPaddingLeft_(layer.entryPaddingLeft_),
      entryPaddingTop_(layer.entryPaddingTop_),
      entryPaddingRight_(layer.entryPaddingRight_),
      entryPaddingBottom_(layer.entryPaddingBottom_),
      numberOfRows_(layer.numberOfRows_),
      numberOfColumns_(layer.numberOfColumns_),
      equalRows_(layer.equalRows_),
      equalColumns_(layer.equalColumns_),
      rowHeights_(layer.rowHeights_),
      rowHeightsThatFit_(layer.rowHeightsThatFit_),
      columnWidths_(layer.columnWidths_),
      columnWidthsThatFit_(layer.columnWidthsThatFit_),
      columnMargin_(layer.columnMargin_),
      rowMargin_(layer.rowMargin_),
      titleOffset_(layer.titleOffset_)
{
}

ChartLegend::~ChartLegend()
{
    // Removes every registration made with this object for all plots in one call; observing_ only
    // records that one was ever made.
    if (observing_) NSNotificationCenter::defaultCenter()->removeObserver(this);
}

std::shared_ptr<ChartLegend> ChartLegend::legendWithPlots(const PlotList& plots)
{
    auto legend = std::make_shared<ChartLegend>();
    for (const auto& plot : plots) legend->addPlot(plot);
    return legend;
}

std::shared_ptr<ChartLegend> ChartLegend::legendWithGraph(const ChartGraph& graph)
{
    return legendWithPlots(graph.allPlots());
}

// A delegate that is not a ChartLegendDelegate yields null, and the legend then acts as though it
// had no delegate.
ChartLegendDelegate* ChartLegend::legendDelegate() const { return dynamic_cast<ChartLegendDelegate*>(delegate()); }

// --- Plots ---------------------------------------------------------------------------------------------------

std::shared_ptr<ChartPlot> ChartLegend::plotWithIdentifier(const Value& identifier) const
{
    // If several plots share an identifier, the first one in plot order wins.
    auto found = std::find_if(plots_.begin(), plots_.end(),
                              [&](const std::shared_ptr<ChartPlot>& plot) { return plot->identifier() == identifier; });
    return found == plots_.end() ? nullptr : *found;
}

void ChartLegend::insertEntriesForPlot(const std::shared_ptr<ChartPlot>& plot, size_t position)
{
    const uint64_t count = plot->numberOfLegendEntries();
    for (uint64_t i = 0; i < count; ++i) {
        // Skipped items leave gaps, so an entry's index is the plot's item index, not its position
        // among the legend's entries.
        if (!plot->titleForLegendEntryAtIndex(i)) continue;   // the plot leaves this item out
        auto entry = std::make_shared<ChartLegendEntry>(plot, i, textStyle_);
        // The post-increment keeps this plot's entries consecutive and in item order; each entry
        // shares the legend's current text style.
        legendEntries_.insert(legendEntries_.begin() + std::ptrdiff_t(position++), std::move(entry));
    }
}

void ChartLegend::observePlot(const ChartPlot* plot)
{
    auto center = NSNotificationCenter::defaultCenter();
    // The handlers capture this; the destructor removes them, so they never outlive the legend.
    center->addObserver(this, [this](const NSNotification& n) { legendNeedsRedraw(n); },
                        ChartLegendNeedsRedrawForPlotNotification, plot);
    center->addObserver(this, [this](const NSNotification& n) { legendNeedsLayout(n); },
                        ChartLegendNeedsLayoutForPlotNotification, plot);
    center->addObserver(this, [this](const NSNotification& n) { legendNeedsReloadEntries(n); },
                        ChartLegendNeedsReloadEntriesForPlotNotification, plot);
    observing_ = true;
}

void ChartLegend::stopObservingPlot(const ChartPlot* plot)
{
    auto center = NSNotificationCenter::defaultCenter();
    // Removes only this plot's three registrations; registrations for other plots stay.
    for (const char* name : kObservedNotifications) center->removeObserver(this, name, plot);
}

void ChartLegend::addPlot(const std::shared_ptr<ChartPlot>& plot)
{
    if (!plot) return;
    plots_.push_back(plot);
    setLayoutChanged(true);
    insertEntriesForPlot(plot, legendEntries_.size());
    observePlot(plot.get());
}

void ChartLegend::insertPlot(const std::shared_ptr<ChartPlot>& plot, uint64_t idx)
{
    if (!plot) return;
    // An idx equal to the plot count is allowed and appends, as addPlot does.
    if (idx > plots_.size()) NSAssertionFailed("index greater than the number of plots", __FILE__, __LINE__);
    size_t position = legendEntries_.size();
    if (idx < plots_.size()) {
        const ChartPlot* following = plots_[idx].get();
        // The new entries go before the first entry of the plot now at idx. Example: plots A with
        // 2 entries and B with 1, inserting C at 1 gives position 2. If that plot has no entries,
        // they go at the end.
        auto first = std::find_if(legendEntries_.begin(), legendEntries_.end(),
                                  [&](const auto& entry) { return entry->plot().get() == following; });
        position = size_t(first - legendEntries_.begin());
    }
    plots_.insert(plots_.begin() + std::ptrdiff_t(idx), plot);
    setLayoutChanged(true);
    insertEntriesForPlot(plot, position);
    observePlot(plot.get());
}

void ChartLegend::removePlot(const std::shared_ptr<ChartPlot>& plot)
{
    // A null plot or one that is not in the legend raises ChartException.
    if (!plot || std::find(plots_.begin(), plots_.end(), plot) == plots_.end())
        NSException::raise(ChartException, "Tried to remove ChartPlot which did not exist.");
    // A strong copy keeps the plot alive and its address valid while it is erased, even when the
    // argument refers to an element of plots_.
    const std::shared_ptr<ChartPlot> keep = plot;
    // Removes every occurrence of the plot.
    std::erase(plots_, keep);
    removeLegendEntriesForPlot(keep.get());
    setLayoutChanged(true);
    stopObservingPlot(keep.get());
}

void ChartLegend::removePlotWithIdentifier(const Value& identifier)
{
    // An unknown identifier does nothing and raises no exception.
    if (auto plot = plotWithIdentifier(identifier)) removePlot(plot);
}

void ChartLegend::removeLegendEntriesForPlot(const ChartPlot* plot)
{
    std::erase_if(legendEntries_, [&](const auto& entry) { return entry->plot().get() == plot; });
}

// --- Notification handlers -----------------------------------------------------------------------------------

std::shared_ptr<ChartPlot> ChartLegend::plotOfNotification(const NSNotification& notification) const
{
    auto found = std::find_if(plots_.begin(), plots_.end(), [&](const std::shared_ptr<ChartPlot>& plot) {
        // Matches by address: the notification object is a ChartPlot pointer, so each plot is
        // compared as the same pointer type before the conversion to const void*.
        return static_cast<const void*>(static_cast<const ChartPlot*>(plot.get())) == notification.object();
    });
    return found == plots_.end() ? nullptr : *found;
}

void ChartLegend::legendNeedsRedraw(const NSNotification&) { setNeedsDisplay(); }

// A size change on the plot's side: the caches are dropped, then the legend redraws.
void ChartLegend::legendNeedsLayout(const NSNotification&)
{
    setLayoutChanged(true);
    setNeedsDisplay();
}

void ChartLegend::legendNeedsReloadEntries(const NSNotification& notification)
{
    auto plot = plotOfNotification(notification);
    // A notification from a plot that is no longer in the legend is ignored.
    if (!plot) return;
    auto first = std::find_if(legendEntries_.begin(), legendEntries_.end(),
                              [&](const auto& entry) { return entry->plot() == plot; });
    // The index of this plot's first entry, or the end if it has none. Erasing its entries leaves
    // the index valid, because no entry before it is removed, so the reloaded entries go back to
    // the same place.
    const size_t position = size_t(first - legendEntries_.begin());
    removeLegendEntriesForPlot(plot.get());
    insertEntriesForPlot(plot, position);
    setLayoutChanged(true);
}

// --- Layout --------------------------------------------------------------------------------------------------

void ChartLegend::setLayoutChanged(bool newLayoutChanged)
{
    // Setting true while already true does nothing more; the caches were dropped when the flag
    // became true, and recalculateLayout clears it.
    if (newLayoutChanged == layoutChanged_) return;
    layoutChanged_ = newLayoutChanged;
    if (newLayoutChanged) {
        rowHeightsThatFit_.reset();
        columnWidthsThatFit_.reset();
        setNeedsLayout();
    }
}

const std::vector<CGFloat>& ChartLegend::rowHeightsThatFit()
{
    // An empty cache forces a recalculation even when nothing was marked, for example after
    // decoding an archive without one.
    if (!rowHeightsThatFit_) {
        layoutChanged_ = true;
        recalculateLayout();
    }
    return *rowHeightsThatFit_;
}

const std::vector<CGFloat>& ChartLegend::columnWidthsThatFit()
{
    if (!columnWidthsThatFit_) {
        layoutChanged_ = true;
        recalculateLayout();
    }
    return *columnWidthsThatFit_;
}

std::pair<uint64_t, uint64_t> ChartLegend::gridSize(uint64_t entries, uint64_t fixedRows, uint64_t fixedColumns)
{
    // Rounds a division up. Example: 7 entries in 2 fixed rows gives 4 columns.
    auto roundedUpQuotient = [](uint64_t a, uint64_t b) { return (a + b - 1) / b; };
    // A grid gets a height and a width for each of its rows and columns, and its cells are counted:
    // a count from an archive (2^40, or -1 read as 2^64 - 1) asked for terabytes and overflowed.
    fixedRows = std::min(fixedRows, kMostRowsOrColumns);
    fixedColumns = std::min(fixedColumns, kMostRowsOrColumns);
    // With both counts fixed, the grid can have fewer cells than entries; recalculateLayout and
    // entryFitsGrid leave the extra entries out.
    if (fixedRows > 0 && fixedColumns > 0) return {fixedRows, fixedColumns};
    if (fixedRows > 0) return {fixedRows, roundedUpQuotient(entries, fixedRows)};
    if (fixedColumns > 0) return {roundedUpQuotient(entries, fixedColumns), fixedColumns};
    // The floating square root can be off by one for large counts, so the two loops correct it to
    // the exact integer root.
    uint64_t side = uint64_t(std::sqrt(double(entries)));
    while (side * side > entries) --side;
    while ((side + 1) * (side + 1) <= entries) ++side;
    const uint64_t columns = side * side < entries ? side + 1 : side;
    // Gives a near-square grid. Example: 7 entries have root 2; 4 < 7 gives 3 columns, and 3·2 = 6
    // < 7 gives 3 rows. 5 entries give 3 columns and 2 rows. 0 entries give 0 by 0.
    const uint64_t rows = columns * side < entries ? side + 1 : side;
    return {rows, columns};
}

std::optional<CGFloat> ChartLegend::minimumAt(const std::optional<Value::Array>& minimums, uint64_t idx)
{
    // A missing array or an index past its end means there is no minimum for that row or column.
    if (!minimums || idx >= minimums->size()) return std::nullopt;
    return (*minimums)[idx].asNumber();
}

CGFloat ChartLegend::borderLineWidth() const
{
    // A legend without a border line style counts a width of 0.
    return borderLineStyle() ? borderLineStyle()->lineWidth() : 0.0;
}

void ChartLegend::recalculateLayout()
{
    // Nothing was marked, so the current bounds and caches stand.
    if (!layoutChanged_) return;
    const auto [rows, columns] = gridSize(legendEntries_.size(), numberOfRows_, numberOfColumns_);
    const CGSize swatch = swatchSize();
    std::vector<CGFloat> heights(rows, 0.0);
    std::vector<CGFloat> widths(columns, 0.0);

    uint64_t row = 0;
    uint64_t column = 0;
    for (const auto& entry : legendEntries_) {
        // The remaining entries keep their previous row and column; entryFitsGrid keeps them from
        // being drawn.
        if (row >= rows || column >= columns) break;   // the grid is full
        // Cells are filled row by row, left to right.
        entry->setRow(row);
        entry->setColumn(column);
        const CGSize title = entry->titleSize();
        if (numberOfRows_ == 0 || row < numberOfRows_) {
            // A row is as tall as its tallest title or the swatch, and at least the given minimum.
            // Example: titles 12 and 14, swatch 15 and a minimum of 20 give 20.
            heights[row] = std::max({heights[row], title.height, swatch.height});
            if (auto minimum = minimumAt(rowHeights_, row)) heights[row] = std::max(heights[row], *minimum);
        }
        if (numberOfColumns_ == 0 || column < numberOfColumns_) {
            widths[column] = std::max({widths[column], title.width, swatch.width});
            if (auto minimum = minimumAt(columnWidths_, column)) widths[column] = std::max(widths[column], *minimum);
        }
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }

    // Both paddings on each axis plus one border line width.
    CGFloat width = paddingLeft() + paddingRight() + borderLineWidth();
    CGFloat height = paddingTop() + paddingBottom() + borderLineWidth();
    if (equalColumns_) {
        const CGFloat widest = widths.empty() ? 0.0 : *std::max_element(widths.begin(), widths.end());
        // Each column takes the widest width. Example: widths 40 and 60 give 120 here, and 100 in
        // the branch below.
        width += CGFloat(columns) * widest;
    } else {
        width += std::accumulate(widths.begin(), widths.end(), 0.0);
    }
    if (columns > 0) {
        // Each column adds its swatch, title offset and entry paddings, with margins only between
        // columns. Example: 2 columns, swatch 15, offset 5, no entry padding and margin 10 give
        // 2·20 + 10 = 50.
        width += CGFloat(columns) * (swatch.width + titleOffset_ + entryPaddingLeft_ + entryPaddingRight_) +
                 CGFloat(columns - 1) * columnMargin_;
    }
    height += std::accumulate(heights.begin(), heights.end(), 0.0);
    // The number of rows that hold an entry; a partly filled last row counts. Example: 7 entries
    // in a 3 by 3 grid end at row 2, column 1, so 3 rows are used; 6 entries end at row 2, column
    // 0, so 2 are used.
    const uint64_t usedRows = row + (column != 0 ? 1 : 0);
    if (usedRows > 0) {
        // Entry paddings are added for every row of the grid, and row margins only between used
        // rows.
        height += CGFloat(rows) * (entryPaddingBottom_ + entryPaddingTop_) + CGFloat(usedRows - 1) * rowMargin_;
    }

    // The caches are filled before setBounds, so code run by the bounds change reads them instead
    // of calling recalculateLayout again while the flag is still set.
    rowHeightsThatFit_ = std::move(heights);
    columnWidthsThatFit_ = std::move(widths);
    // The origin is always zero and sizes are rounded up to whole points. Example: 101.2 becomes
    // 102.
    setBounds(CGRectMake(0.0, 0.0, std::ceil(width), std::ceil(height)));
    pixelAlign();
    layoutChanged_ = false;
}

void ChartLegend::layoutSublayers()
{
    // Sizes the legend first, so the base lays out sublayers inside the new bounds.
    recalculateLayout();
    ChartBorderedLayer::layoutSublayers();
}

// --- Drawing -------------------------------------------------------------------------------------------------

bool ChartLegend::entryFitsGrid(const ChartLegendEntry& entry) const
{
    // Entries past a full fixed grid were never given a cell of their own: they are left out.
    const auto [rows, columns] = gridSize(legendEntries_.size(), numberOfRows_, numberOfColumns_);
    // Both counts are clamped in gridSize, so this product stays bounded.
    const uint64_t capacity = rows * columns;
    // Finds the entry's position by identity, a linear search for each entry drawn or hit-tested.
    const auto position = std::find_if(legendEntries_.begin(), legendEntries_.end(),
                                       [&](const auto& e) { return e.get() == &entry; }) -
                          legendEntries_.begin();
    return uint64_t(position) < capacity && (numberOfRows_ == 0 || entry.row() < numberOfRows_) &&
           (numberOfColumns_ == 0 || entry.column() < numberOfColumns_);
}

CGRect ChartLegend::entryRect(uint64_t row, uint64_t column)
{
    const std::vector<CGFloat>& heights = rowHeightsThatFit();
    const std::vector<CGFloat>& widths = columnWidthsThatFit();
    // Null for a cell outside the fitted grid; drawEntry then draws nothing.
    if (row >= heights.size() || column >= widths.size()) return CGRectNull;
    const CGFloat sw = swatchSize().width;
    CGFloat x = paddingLeft();
    for (uint64_t c = 0; c < column; ++c)
        x += entryPaddingLeft_ + widths[c] + entryPaddingRight_ + titleOffset_ + sw + columnMargin_;
    CGFloat y = paddingBottom();
    // y grows upward, so row 0 is the top: start at the bottom padding and add the rows below it.
    // Example: heights 15, 15, 20, margin 5, bottom padding 5 and no entry padding give row 0 a y
    // of 5 + 25 + 20 = 50.
    for (uint64_t r = heights.size() - 1; r > row; --r)
        y += entryPaddingBottom_ + heights[r] + entryPaddingTop_ + rowMargin_;
    return CGRectMake(x, y, entryPaddingLeft_ + sw + titleOffset_ + widths[column] + 1.0 + entryPaddingRight_,
                      entryPaddingBottom_ + heights[row] + entryPaddingTop_);
}

void ChartLegend::drawEntry(const ChartLegendEntry& entry, const CGContextRef& context)
{
    auto plot = entry.plot();
    const CGRect cell = entryRect(entry.row(), entry.column());
    if (!plot || CGRectIsNull(cell)) return;
    ChartLegendDelegate* theDelegate = legendDelegate();

    std::shared_ptr<ChartFill> theFill;
    std::shared_ptr<ChartLineStyle> theLineStyle;
    if (theDelegate) {
        // If the delegate gives no answer, the entry fill is used.
        theFill = theDelegate->legendFillForEntryAtIndexForPlot(this, entry.index(), plot.get()).value_or(nullptr);
        theLineStyle =
            theDelegate->legendLineStyleForEntryAtIndexForPlot(this, entry.index(), plot.get()).value_or(nullptr);
    }
    // The delegate's fill and line style, when given, win over the legend's entry defaults.
    ChartRoundedRectDrawing::fillAndStrokeRoundedRect(context, cell, entryCornerRadius_, theFill ? theFill : entryFill_,
                                                      theLineStyle ? theLineStyle : entryBorderLineStyle_);

    const CGSize swatch = swatchSize();
    // The swatch sits after the left entry padding, centred vertically. Example: a cell 25 high
    // and a swatch 15 high start 5 above the cell's bottom.
    const CGRect swatchRect = CGRectMake(cell.origin.x + entryPaddingLeft_,
                                         cell.origin.y + (cell.size.height - swatch.height) * 0.5, swatch.width,
                                         swatch.height);
    bool drawSwatch = true;
    if (theDelegate) {
        drawSwatch =
            theDelegate->legendShouldDrawSwatchAtIndexForPlot(this, entry.index(), plot.get(), swatchRect, context)
                .value_or(true);
    }
    if (drawSwatch) plot->drawSwatchForLegend(*this, entry.index(), swatchRect, context);

    const CGFloat rowHeight = cell.size.height - entryPaddingBottom_ - entryPaddingTop_;
    // Row height and column width are recovered from the cell, so the title gets all the width
    // that entryRect gave the cell beyond the swatch and padding.
    const CGFloat columnWidth = cell.size.width - entryPaddingLeft_ - swatch.width - titleOffset_ - entryPaddingRight_;
    const CGRect titleRect = ChartAlignRectToUserSpace(
        context, CGRectMake(swatchRect.origin.x + swatch.width + titleOffset_, cell.origin.y + entryPaddingBottom_,
                            columnWidth, rowHeight));
    entry.drawTitleInRect(titleRect, context, contentsScale());
}

void ChartLegend::renderAsVectorInContext(const CGContextRef& context)
{
    // A hidden legend draws nothing, not even its border.
    if (isHidden()) return;
    // The border and background are drawn first, with the entries on top.
    ChartBorderedLayer::renderAsVectorInContext(context);
    // Without entries only the border is drawn, and no layout is calculated.
    if (legendEntries_.empty()) return;
    recalculateLayout();
    const EntryList entries = legendEntries_;   // a delegate may change the legend
    for (const auto& entry : entries) {
        if (entryFitsGrid(*entry)) drawEntry(*entry, context);
    }
}

// --- Events --------------------------------------------------------------------------------------------------

bool ChartLegend::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    if (isHidden() || plots_.empty()) return false;
    ChartLegendDelegate* theDelegate = legendDelegate();
    // Without a delegate the base decides, and it reports the event as not handled.
    if (!theDelegate) return ChartBorderedLayer::pointingDeviceDownEvent(event, interactionPoint);

    std::shared_ptr<ChartGraph> theGraph = graph();
    // Uses the legend's own graph, or else the first plot that has one; the interaction point
    // arrives in that graph's space.
    for (auto plot = plots_.begin(); !theGraph && plot != plots_.end(); ++plot) theGraph = (*plot)->graph();
    if (theGraph) interactionPoint = convertPointFromLayer(interactionPoint, theGraph.get());
    // Hit-testing uses the same current cells that drawing uses.
    recalculateLayout();

    const EntryList entries = legendEntries_;
    for (const auto& entry : entries) {
        auto plot = entry->plot();
        if (!plot || !entryFitsGrid(*entry)) continue;
        if (!CGRectContainsPoint(entryRect(entry->row(), entry->column()), interactionPoint)) continue;
        bool answered = theDelegate->legendEntryForPlotWasSelectedAtIndex(this, plot.get(), entry->index());
        // Both delegate methods are always called, the plain one first; either one answering true
        // handles the event.
        answered = theDelegate->legendEntryForPlotWasSelectedAtIndexWithEvent(this, plot.get(), entry->index(), event) ||
                   answered;
        if (answered) return true;
        // Only the first entry under the point is tried; if neither method answers, the base
        // decides, given the converted point.
        break;
    }
    return ChartBorderedLayer::pointingDeviceDownEvent(event, interactionPoint);
}

// --- Style setters -------------------------------------------------------------------------------------------

void ChartLegend::setTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle)
{
    // The same pointer does nothing; otherwise a copy is stored, so later changes to the caller's
    // style do not reach the legend.
    if (newStyle == textStyle_) return;
    textStyle_ = newStyle ? newStyle->copy() : nullptr;
    // Every entry shares the one new copy.
    for (const auto& entry : legendEntries_) entry->setTextStyle(textStyle_);
    setLayoutChanged(true);
}

CGSize ChartLegend::swatchSize() const
{
    if (swatchSize_.width != 0.0 || swatchSize_.height != 0.0) return swatchSize_;
    const CGFloat fontSize = textStyle_ ? textStyle_->fontSize() : 0.0;
    // A swatch size of zero means it is derived from the font. Example: a 12-point font gives
    // round(18) = 18; no style, or a font size of 0 or less, gives 15.
    const CGFloat side = fontSize > 0.0 ? std::round(fontSize * 1.5) : 15.0;
    return CGSizeMake(side, side);
}

void ChartLegend::setSwatchSize(CGSize newSize)
{
    if (newSize.width == swatchSize_.width && newSize.height == swatchSize_.height) return;
    swatchSize_ = newSize;
    setLayoutChanged(true);
}

namespace {

template <class T>
bool replaceWithCopy(std::shared_ptr<T>& stored, const std::shared_ptr<T>& newValue)
{
    // Compares pointers: the same object changes nothing, and anything else is stored as a copy.
    if (newValue == stored) return false;
    stored = newValue ? newValue->copy() : nullptr;
    return true;
}

template <class T>
bool replace(T& stored, const T& newValue)
{
    // Compares values; returns whether anything changed, so the setters below only redraw or
    // re-layout on a real change.
    if (newValue == stored) return false;
    stored = newValue;
    return true;
}

}  // namespace

void ChartLegend::setSwatchFill(const std::shared_ptr<ChartFill>& newFill)
{
    // Fills, line styles and corner radii change only drawing, so they redisplay without a new
    // layout.
    if (replaceWithCopy(swatchFill_, newFill)) setNeedsDisplay();
}

void ChartLegend::setSwatchBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (replaceWithCopy(swatchBorderLineStyle_, newLineStyle)) setNeedsDisplay();
}

void ChartLegend::setSwatchCornerRadius(CGFloat newRadius)
{
    if (replace(swatchCornerRadius_, newRadius)) setNeedsDisplay();
}

void ChartLegend::setEntryFill(const std::shared_ptr<ChartFill>& newFill)
{
    if (replaceWithCopy(entryFill_, newFill)) setNeedsDisplay();
}

void ChartLegend::setEntryBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (replaceWithCopy(entryBorderLineStyle_, newLineStyle)) setNeedsDisplay();
}

void ChartLegend::setEntryCornerRadius(CGFloat newRadius)
{
    if (replace(entryCornerRadius_, newRadius)) setNeedsDisplay();
}

void ChartLegend::setEntryPaddingLeft(CGFloat newPadding)
{
    // Entry paddings, counts, minimums, margins and the title offset change the legend's size, so
    // these go through the layout flag.
    if (replace(entryPaddingLeft_, newPadding)) setLayoutChanged(true);
}

void ChartLegend::setEntryPaddingTop(CGFloat newPadding)
{
    if (replace(entryPaddingTop_, newPadding)) setLayoutChanged(true);
}

void ChartLegend::setEntryPaddingRight(CGFloat newPadding)
{
    if (replace(entryPaddingRight_, newPadding)) setLayoutChanged(true);
}

void ChartLegend::setEntryPaddingBottom(CGFloat newPadding)
{
    if (replace(entryPaddingBottom_, newPadding)) setLayoutChanged(true);
}

void ChartLegend::setNumberOfRows(uint64_t newRows)
{
    if (replace(numberOfRows_, newRows)) setLayoutChanged(true);
}

void ChartLegend::setNumberOfColumns(uint64_t newColumns)
{
    if (replace(numberOfColumns_, newColumns)) setLayoutChanged(true);
}

void ChartLegend::setEqualRows(bool newEqualRows)
{
    if (replace(equalRows_, newEqualRows)) setLayoutChanged(true);
}

void ChartLegend::setEqualColumns(bool newEqualColumns)
{
    if (replace(equalColumns_, newEqualColumns)) setLayoutChanged(true);
}

void ChartLegend::setRowHeights(std::optional<Value::Array> newHeights)
{
    if (replace(rowHeights_, newHeights)) setLayoutChanged(true);
}

void ChartLegend::setColumnWidths(std::optional<Value::Array> newWidths)
{
    if (replace(columnWidths_, newWidths)) setLayoutChanged(true);
}

void ChartLegend::setColumnMargin(CGFloat newMargin)
{
    if (replace(columnMargin_, newMargin)) setLayoutChanged(true);
}

void ChartLegend::setRowMargin(CGFloat newMargin)
{
    if (replace(rowMargin_, newMargin)) setLayoutChanged(true);
}

void ChartLegend::setTitleOffset(CGFloat newOffset)
{
    if (replace(titleOffset_, newOffset)) setLayoutChanged(true);
}

void ChartLegend::setPaddingLeft(CGFloat newPadding)
{
    // The base stores the value and asks for layout; the legend also drops its cached sizes, since
    // padding is part of its size.
    ChartBorderedLayer::setPaddingLeft(newPadding);
    setLayoutChanged(true);
}

void ChartLegend::setPaddingTop(CGFloat newPadding)
{
    ChartBorderedLayer::setPaddingTop(newPadding);
    setLayoutChanged(true);
}

void ChartLegend::setPaddingRight(CGFloat newPadding)
{
    ChartBorderedLayer::setPaddingRight(newPadding);
    setLayoutChanged(true);
}

void ChartLegend::setPaddingBottom(CGFloat newPadding)
{
    ChartBorderedLayer::setPaddingBottom(newPadding);
    setLayoutChanged(true);
}

void ChartLegend::setBorderLineStyle(const std::shared_ptr<ChartLineStyle>& newLineStyle)
{
    if (newLineStyle == borderLineStyle()) return;
    const CGFloat oldWidth = borderLineWidth();
    ChartBorderedLayer::setBorderLineStyle(newLineStyle);
    // Only a change in line width changes the size; a style with the same width gets only what the
    // base setter does.
    if (borderLineWidth() != oldWidth) setLayoutChanged(true);
}

// Only these two keys answer true; the base is not consulted for any others.
bool ChartLegend::needsDisplayForKey(std::string_view key) { return key == "swatchSize" || key == "swatchCornerRadius"; }

std::string ChartLegend::description() const
{
    std::string plotList;
    for (const auto& plot : plots_) plotList += (plotList.empty() ? "" : ", ") + plot->description();
    return "<" + ChartBorderedLayer::description() + " for plots (" + plotList + ")>";
}

// --- Archiving -----------------------------------------------------------------------------------------------

Value ChartLegend::arrayValue(const std::vector<CGFloat>& numbers)
{
    Value::Array array;
    for (CGFloat number : numbers) array.emplace_back(double(number));
    return Value(std::move(array));
}

std::optional<std::vector<CGFloat>> ChartLegend::numbersOf(const Value& value)
{
    const Value::Array* array = value.asArray();
    if (!array) return std::nullopt;
    std::vector<CGFloat> numbers;
    for (const Value& element : *array) numbers.push_back(element.asNumber().value_or(0.0));
    return numbers;
}

void ChartLegend::encodeWithCoder(NSCoder& coder) const
{
    ChartBorderedLayer::encodeWithCoder(coder);
    // The entries are archived with their plots, so decoding does not rebuild them from titles.
    coder.encodeArrayOfObjects(plots_, "ChartLegend.plots");
    coder.encodeArrayOfObjects(legendEntries_, "ChartLegend.legendEntries");
    coder.encodeBool(layoutChanged_, "ChartLegend.layoutChanged");
    coder.encodeObject(textStyle_, "ChartLegend.textStyle");
    // Writes the effective size, so a legend that derived its swatch from the font decodes with
    // that size fixed.
    ChartExtensions::encodeChartSize(coder, swatchSize(), "ChartLegend.swatchSize");
    coder.encodeObject(swatchBorderLineStyle_, "ChartLegend.swatchBorderLineStyle");
    ChartExtensions::encodeCGFloat(coder, swatchCornerRadius_, "ChartLegend.swatchCornerRadius");
    coder.encodeObject(swatchFill_, "ChartLegend.swatchFill");
    coder.encodeObject(entryBorderLineStyle_, "ChartLegend.entryBorderLineStyle");
    ChartExtensions::encodeCGFloat(coder, entryCornerRadius_, "ChartLegend.entryCornerRadius");
    coder.encodeObject(entryFill_, "ChartLegend.entryFill");
    ChartExtensions::encodeCGFloat(coder, entryPaddingLeft_, "ChartLegend.entryPaddingLeft");
    ChartExtensions::encodeCGFloat(coder, entryPaddingTop_, "ChartLegend.entryPaddingTop");
    ChartExtensions::encodeCGFloat(coder, entryPaddingRight_, "ChartLegend.entryPaddingRight");
    ChartExtensions::encodeCGFloat(coder, entryPaddingBottom_, "ChartLegend.entryPaddingBottom");
    // Cast to signed for the coder; the unsigned cast on decoding gives back the same value.
    coder.encodeInteger(int64_t(numberOfRows_), "ChartLegend.numberOfRows");
    coder.encodeInteger(int64_t(numberOfColumns_), "ChartLegend.numberOfColumns");
    coder.encodeBool(equalRows_, "ChartLegend.equalRows");
    coder.encodeBool(equalColumns_, "ChartLegend.equalColumns");
    if (rowHeights_) coder.encodePropertyList(Value(*rowHeights_), "ChartLegend.rowHeights");
    // The fitted sizes are archived as well, so a decoded legend whose layout was not marked as
    // changed can draw without recalculating.
    if (rowHeightsThatFit_) coder.encodePropertyList(arrayValue(*rowHeightsThatFit_), "ChartLegend.rowHeightsThatFit");
    if (columnWidths_) coder.encodePropertyList(Value(*columnWidths_), "ChartLegend.columnWidths");
    if (columnWidthsThatFit_)
        coder.encodePropertyList(arrayValue(*columnWidthsThatFit_), "ChartLegend.columnWidthsThatFit");
    ChartExtensions::encodeCGFloat(coder, columnMargin_, "ChartLegend.columnMargin");
    ChartExtensions::encodeCGFloat(coder, rowMargin_, "ChartLegend.rowMargin");
    ChartExtensions::encodeCGFloat(coder, titleOffset_, "ChartLegend.titleOffset");
}

void ChartLegend::initWithCoder(NSCoder& coder)
{
    ChartBorderedLayer::initWithCoder(coder);
    plots_.clear();
    // A missing key gives no plots, and null elements are dropped.
    for (auto& plot : coder.decodeArrayOfObjectsOfClass<ChartPlot>("ChartLegend.plots").value_or(PlotList{})) {
        if (plot) plots_.push_back(std::move(plot));
    }
    legendEntries_.clear();
    for (auto& entry : coder.decodeArrayOfObjectsOfClass<ChartLegendEntry>("ChartLegend.legendEntries").value_or(EntryList{})) {
        if (entry) legendEntries_.push_back(std::move(entry));
    }
    layoutChanged_ = coder.decodeBoolForKey("ChartLegend.layoutChanged");
    auto style = coder.decodeObjectOfClass<ChartTextStyle>("ChartLegend.textStyle");
    // Decoded entries keep whatever style they decoded with; only setTextStyle hands one style to
    // all of them.
    textStyle_ = style ? style->copy() : nullptr;
    swatchSize_ = ChartExtensions::decodeChartSizeForKey(coder, "ChartLegend.swatchSize");
    auto copyOf = [](const auto& object) { return object ? object->copy() : nullptr; };
    swatchBorderLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartLegend.swatchBorderLineStyle"));
    swatchCornerRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.swatchCornerRadius");
    swatchFill_ = copyOf(coder.decodeObjectOfClass<ChartFill>("ChartLegend.swatchFill"));
    entryBorderLineStyle_ = copyOf(coder.decodeObjectOfClass<ChartLineStyle>("ChartLegend.entryBorderLineStyle"));
    entryCornerRadius_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.entryCornerRadius");
    entryFill_ = copyOf(coder.decodeObjectOfClass<ChartFill>("ChartLegend.entryFill"));
    entryPaddingLeft_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.entryPaddingLeft");
    entryPaddingTop_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.entryPaddingTop");
    entryPaddingRight_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.entryPaddingRight");
    entryPaddingBottom_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.entryPaddingBottom");
    // A stored negative count becomes a very large unsigned count, which gridSize then clamps.
    numberOfRows_ = uint64_t(coder.decodeIntegerForKey("ChartLegend.numberOfRows"));
    numberOfColumns_ = uint64_t(coder.decodeIntegerForKey("ChartLegend.numberOfColumns"));
    equalRows_ = coder.decodeBoolForKey("ChartLegend.equalRows");
    equalColumns_ = coder.decodeBoolForKey("ChartLegend.equalColumns");
    const Value heights = coder.decodePropertyListForKey("ChartLegend.rowHeights");
    rowHeights_ = heights.asArray() ? std::optional<Value::Array>(*heights.asArray()) : std::nullopt;
    // A missing or non-array value leaves the cache empty, so it is calculated on first use.
    rowHeightsThatFit_ = numbersOf(coder.decodePropertyListForKey("ChartLegend.rowHeightsThatFit"));
    const Value widths = coder.decodePropertyListForKey("ChartLegend.columnWidths");
    columnWidths_ = widths.asArray() ? std::optional<Value::Array>(*widths.asArray()) : std::nullopt;
    columnWidthsThatFit_ = numbersOf(coder.decodePropertyListForKey("ChartLegend.columnWidthsThatFit"));
    columnMargin_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.columnMargin");
    rowMargin_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.rowMargin");
    titleOffset_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartLegend.titleOffset");
    // Entries follow their plots' changes from now on, as those of a legend built in code do.
    for (const auto& plot : plots_) observePlot(plot.get());
}
