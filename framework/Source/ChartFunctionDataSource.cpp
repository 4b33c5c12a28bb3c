/*
 * Feeds a scatter plot x and y doubles computed from a function over the visible x range.
 * plotBoundsChanged sets how many samples the plot width needs and reloads the plot.
 * plotSpaceChanged either keeps the cached x range, grows it at its ends through extend, or drops
 * it and samples again. dataForPlot computes each requested record from the cached range and
 * count. Observers hold only weak references, so callbacks that arrive after destruction do
 * nothing.
 */
#include "framework/Source/ChartFunctionDataSource.h"

#include <cmath>
#include <cstring>

#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartScatterPlot.h"
#include "framework/Source/ChartUtilities.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"

std::shared_ptr<ChartFunctionDataSource> ChartFunctionDataSource::dataSourceForPlot(const std::shared_ptr<ChartPlot>& plot,
                                                                                    ChartDataSourceFunction function)
{
    // Creation takes two steps because shared_from_this, used in connect, works only once a
    // shared_ptr owns the object, which is not yet true inside the constructor.
    auto source = std::make_shared<ChartFunctionDataSource>(Passkey{}, plot, std::move(function));
    source->connect();
    return source;
}

ChartFunctionDataSource::ChartFunctionDataSource(Passkey, const std::shared_ptr<ChartPlot>& plot, ChartDataSourceFunction function)
    : dataPlot_(plot), dataSourceFunction_(std::move(function))
{
    if (!std::dynamic_pointer_cast<ChartScatterPlot>(plot))
        NSAssertionFailedParameter("[plot isKindOfClass:[ChartScatterPlot class]]", "ChartFunctionDataSource", __LINE__);
    if (!dataSourceFunction_) NSAssertionFailedParameter("function", "ChartFunctionDataSource", __LINE__);
}

void ChartFunctionDataSource::connect()
{
    const std::shared_ptr<ChartPlot> plot = dataPlot();
    plot->setCachePrecision(ChartPlotCachePrecisionDouble);
    plot->setDataSource(shared_from_this());
    // The callbacks capture only a weak pointer, so they never keep this source alive.
    const std::weak_ptr<ChartFunctionDataSource> weakSelf = weak_from_this();
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [weakSelf](const NSNotification&) { if (auto self = weakSelf.lock()) self->plotBoundsChanged(); },
        ChartLayerBoundsDidChangeNotification, static_cast<const ChartLayer*>(plot.get()));
    // Told at once of the current plot space, which connects and samples it.
    plotSpaceObserver_ = plot->addPlotSpaceObserver(
        [weakSelf](const std::shared_ptr<ChartPlotSpace>& oldSpace, const std::shared_ptr<ChartPlotSpace>& newSpace) {
            if (auto self = weakSelf.lock()) self->plotSpaceReplaced(oldSpace, newSpace);
        });
}

ChartFunctionDataSource::~ChartFunctionDataSource()
{
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (const std::shared_ptr<ChartPlot> plot = dataPlot()) plot->removePlotSpaceObserver(plotSpaceObserver_);
}

// --- Settings -------------------------------------------------------------------------------------------------

void ChartFunctionDataSource::setResolution(double newResolution)
{
    if (!(newResolution > 0.0)) NSAssertionFailedParameter("newResolution > ChartFloat(0.0)", "ChartFunctionDataSource", __LINE__);
    if (newResolution == resolution_) return;
    resolution_ = newResolution;
    // Any change discards the cached range and count, so plotBoundsChanged recounts from zero and
    // reloads the plot.
    cachedCount_ = 0;
    cachedPlotRange_ = nullptr;
    plotBoundsChanged();
}

void ChartFunctionDataSource::setDataRange(const std::shared_ptr<ChartPlotRange>& newRange)
{
    if (newRange == dataRange_) return;
    dataRange_ = newRange;
    if (dataRange_ && dataRange_->containsRange(cachedPlotRange_.get())) return;
    // Clearing cachedCount_ is what lets plotBoundsChanged get past its check that no more samples
    // are needed.
    cachedCount_ = 0;
    cachedPlotRange_ = nullptr;
    plotBoundsChanged();
}

// --- Data source ------------------------------------------------------------------------------------------

uint64_t ChartFunctionDataSource::numberOfRecordsForPlot(ChartPlot* plot)
{
    return plot && plot == dataPlot().get() ? dataCount_ : 0;
}

std::optional<ChartPlotNumbers> ChartFunctionDataSource::dataForPlot(ChartPlot*, NSRange indexRange)
{
    if (dataCount_ == 0) return ChartPlotNumbers{};
    // An unsampled range is worked out on demand. If the plot space still gives no x range, the
    // answer is empty.
    if (!cachedPlotRange_) plotSpaceChanged();
    if (!cachedPlotRange_) return ChartPlotNumbers{};
    const double location = cachedPlotRange_->locationDouble();
    const double length = cachedPlotRange_->lengthDouble();
    // N records are spread over N - 1 gaps so that the last record lands on the end of the range:
    // N = 5, L = 0 and D = 10 put record 2 at x = 5. With one record the divisor stays 1.
    const double divisions = dataCount_ > 1 ? double(dataCount_ - 1) : double(dataCount_);
    const uint64_t count = indexRange.length;
    // The layout is column-first: all the x values, then all the y values, forming count rows of
    // two fields.
    std::vector<double> samples(count * 2);
    for (uint64_t k = 0; k < count; ++k) {
        const double x = location + length * double(indexRange.location + k) / divisions;
        samples[k] = x;
        samples[count + k] = dataSourceFunction_(x);
    }
    ChartNumericData::Bytes bytes(samples.size() * sizeof(double));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return ChartPlotNumbers(std::make_shared<ChartNumericData>(std::move(bytes), ChartPlot::doubleDataType(),
                                                               ChartNumericData::Shape{count, 2}, ChartDataOrderColumnsFirst));
}

// --- Following the plot -----------------------------------------------------------------------------------

void ChartFunctionDataSource::plotBoundsChanged()
{
    const std::shared_ptr<ChartPlot> plot = dataPlot();
    if (!plot) return;
    const double width = plot->bounds().size.width;
    // A plot with zero, negative or NaN width has no records and no step.
    if (!(width > 0.0)) {
        dataCount_ = 0;
        cachedCount_ = 0;
        cachedStep_ = 0.0;
        return;
    }
    // One sample per resolution points, plus one for the far end. Width 100 gives 101 samples at
    // resolution 1, and ceil(33.3) + 1 = 35 at resolution 3.
    const auto samples = uint64_t(std::ceil(width / resolution_)) + 1;
    // The count only grows: a narrower plot keeps its samples and is not reloaded.
    if (samples <= cachedCount_) return;
    dataCount_ = samples;
    cachedCount_ = samples;
    const std::shared_ptr<ChartPlotSpace> space = plot->plotSpace();
    const std::shared_ptr<ChartPlotRange> xRange = space ? space->plotRangeForCoordinate(ChartCoordinateX) : nullptr;
    // The step is the length of the x range divided by the sample count: length 10 with 101
    // samples gives about 0.099. A negative length gives a negative step.
    cachedStep_ = xRange ? xRange->lengthDouble() / double(samples) : 0.0;
    plot->reloadData();
}

void ChartFunctionDataSource::plotSpaceChanged()
{
    const std::shared_ptr<ChartPlot> plot = dataPlot();
    const std::shared_ptr<ChartPlotSpace> space = plot ? plot->plotSpace() : nullptr;
    const std::shared_ptr<ChartPlotRange> xRange = space ? space->plotRangeForCoordinate(ChartCoordinateX) : nullptr;
    if (!xRange) return;
    // Works on a copy so that cutting it to the data range leaves the plot space's own range
    // untouched.
    const std::shared_ptr<ChartMutablePlotRange> visible = xRange->mutableCopy();
    if (dataRange_) visible->intersectionPlotRange(dataRange_.get());
    const std::shared_ptr<ChartMutablePlotRange> cached = cachedPlotRange_;
    const double step = cachedStep_;

    // Nothing changes while the cache covers the visible range. With no step, no cache or no
    // overlap, the visible range becomes the new cache and is sampled from scratch.
    if (cached && cached->containsRange(visible.get())) return;
    if (step == 0.0 || !cached || !cached->intersectsRange(visible.get())) {
        cachedCount_ = 0;
        cachedPlotRange_ = visible;
        plotBoundsChanged();
        return;
    }
    // Records run the way the step does: with a positive step record 0 sits at the lower end.
    const double lower = visible->minLimitDouble(), upper = visible->maxLimitDouble();
    // Each missing end grows by whole steps: with cached 0 to 10, visible -0.25 to 9 and step 0.1,
    // ceil(2.5) = 3 records are added at the start. With a negative step the roles of the ends
    // swap, and the negative differences divided by the step stay positive.
    if (step > 0.0) {
        if (!cached->containsDouble(lower)) extend(uint64_t(std::ceil((cached->minLimitDouble() - lower) / step)), true);
        if (!cached->containsDouble(upper)) extend(uint64_t(std::ceil((upper - cached->maxLimitDouble()) / step)), false);
    } else {
        if (!cached->containsDouble(upper)) extend(uint64_t(std::ceil((cached->maxLimitDouble() - upper) / step)), true);
        if (!cached->containsDouble(lower)) extend(uint64_t(std::ceil((lower - cached->minLimitDouble()) / step)), false);
    }
}

void ChartFunctionDataSource::extend(uint64_t records, bool atStart)
{
    const std::shared_ptr<ChartPlot> plot = dataPlot();
    if (!plot || records == 0) return;
    // Grows the range by records * step as a decimal. Three records of step 0.1 move the location
    // down by 0.3 for the start; either way, 0.3 is added to the length.
    const NSDecimal offset = ChartDecimalFromDouble(cachedStep_ * double(records));
    if (atStart) cachedPlotRange_->setLocation(ChartDecimalSubtract(cachedPlotRange_->location(), offset));
    cachedPlotRange_->setLength(ChartDecimalAdd(cachedPlotRange_->length(), offset));
    dataCount_ += records;
    plot->insertDataAtIndex(atStart ? 0 : plot->cachedDataCount(), records);
}

void ChartFunctionDataSource::plotSpaceReplaced(const std::shared_ptr<ChartPlotSpace>& oldSpace,
                                                const std::shared_ptr<ChartPlotSpace>& newSpace)
{
    auto* center = NSNotificationCenter::defaultCenter().get();
    // Moves the mapping observer from the old space to the new one, then forgets the cache so that
    // the new space's range is sampled afresh.
    if (oldSpace)
        center->removeObserver(this, ChartPlotSpaceCoordinateMappingDidChangeNotification, static_cast<const ChartPlotSpace*>(oldSpace.get()));
    if (newSpace) {
        const std::weak_ptr<ChartFunctionDataSource> weakSelf = weak_from_this();
        center->addObserver(
            this, [weakSelf](const NSNotification&) { if (auto self = weakSelf.lock()) self->plotSpaceChanged(); },
            ChartPlotSpaceCoordinateMappingDidChangeNotification, static_cast<const ChartPlotSpace*>(newSpace.get()));
    }
    cachedPlotRange_ = nullptr;
    plotSpaceChanged();
}
