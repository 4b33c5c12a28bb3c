/*
 * Keeps a plot's record data as per-field numeric buffers and per-key entry arrays, filled from
 * the data source and kept aligned with the record count through inserts and deletes. Reads
 * through cachedDataCount, plotRangeForField or drawInContext first reload when
 * dataNeedsReloading_ is set; a reload fetches the data labels for a record range and marks that
 * range for relabelling. Relabelling waits for layoutSublayers, which turns the label field's
 * values and any data labels into plot-space annotations, one slot per record. The cache precision
 * decides whether buffers hold doubles or decimals, and all field buffers are converted to one
 * type. Archiving stores settings and label annotations but never the cache.
 */
#include "framework/Source/ChartPlot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLegendDelegate.h"
#include "framework/Source/ChartRoundedRectDrawing.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotDelegate.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/NSCoderExtensions.h"
#include "platform/foundation/NSCoder.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/graphics/NSAttributedString.h"

namespace {

const NSCodingRegistrar<ChartPlot> registrarOfChartPlot("ChartPlot");

// The largest decimal: 38 nines... the full 128-bit mantissa at the largest exponent.
NSDecimal largestDecimal(bool negative)
{
    NSDecimal largest;
    largest.exponent = 127;
    largest.length = NSDecimalMaxSize;
    largest.isNegative = negative ? 1 : 0;
    largest.isCompact = 1;
    std::fill(std::begin(largest.mantissa), std::end(largest.mantissa), uint16_t(0xFFFF));
    return largest;
}

}  // namespace

// Plots clip their drawing to their bounds and redraw whenever the bounds change.
ChartPlot::ChartPlot(CGRect newFrame) : ChartAnnotationHostLayer(newFrame)
{
    setMasksToBounds(true);
    setNeedsDisplayOnBoundsChange(true);
}

// The plot-space observers and their token counter are not in this list, so they keep their
// default values in the copy.
ChartPlot::ChartPlot(const ChartPlot& layer, InitWithLayer tag)
    : ChartAnnotationHostLayer(layer, tag),
      dataSource_(layer.dataSource_),
      title_(layer.title_),
      attributedTitle_(layer.attributedTitle_),
      plotSpace_(layer.plotSpace_),
      dataNeedsReloading_(layer.dataNeedsReloading_),
      cachedFields_(layer.cachedFields_),
      cachedArrays_(layer.cachedArrays_),
      cachedDataCount_(layer.cachedDataCount_),
      cachePrecision_(layer.cachePrecision_),
      needsRelabel_(layer.needsRelabel_),
      adjustLabelAnchors_(layer.adjustLabelAnchors_),
      showLabels_(layer.showLabels_),
      labelOffset_(layer.labelOffset_),
      labelRotation_(layer.labelRotation_),
      labelField_(layer.labelField_),
      labelTextStyle_(layer.labelTextStyle_),
      labelIndexRange_(layer.labelIndexRange_),
      labelShadow_(layer.labelShadow_),
      labelFormatter_(layer.labelFormatter_),
      labelAnnotations_(layer.labelAnnotations_),
      alignsPointsToPixels_(layer.alignsPointsToPixels_),
      drawLegendSwatchDecoration_(layer.drawLegendSwatchDecoration_)
{
}

// --- Data source and reloading ------------------------------------------------------------------------

void ChartPlot::setDataSource(const std::shared_ptr<ChartPlotDataSource>& newDataSource)
{
    // Setting the same source does nothing; a new one only marks the data stale, and the reload
    // happens on the next read or draw.
    if (newDataSource == dataSource()) return;
    dataSource_ = newDataSource;
    setDataNeedsReloading();
}

void ChartPlot::setDataNeedsReloading(bool newDataNeedsReloading)
{
    // Only a change to true requests redisplay, so that drawInContext runs reloadDataIfNeeded.
    if (newDataNeedsReloading == dataNeedsReloading_) return;
    dataNeedsReloading_ = newDataNeedsReloading;
    if (dataNeedsReloading_) setNeedsDisplay();
}

uint64_t ChartPlot::recordCountFromDataSource()
{
    const std::shared_ptr<ChartPlotDataSource> source = dataSource();
    // Without a source the plot has zero records.
    return source ? source->numberOfRecordsForPlot(this) : 0;
}

void ChartPlot::reloadData()
{
    // Everything cached is dropped before loading, so fields or keys the source no longer answers
    // do not linger.
    cachedFields_.clear();
    cachedArrays_.clear();
    cachedDataCount_ = 0;
    reloadDataInIndexRange(NSMakeRange(0, recordCountFromDataSource()));
}

void ChartPlot::reloadDataIfNeeded()
{
    if (dataNeedsReloading_) reloadData();
}

void ChartPlot::reloadDataInIndexRange(NSRange indexRange)
{
    // The range must fit inside the source's current count: (3, 4) needs at least 7 records.
    if (NSMaxRange(indexRange) > recordCountFromDataSource())
        NSAssertionFailedParameter("NSMaxRange(indexRange) <= [theDataSource numberOfRecordsForPlot:self]", "ChartPlot",
                                   __LINE__);
    // The flag is cleared before loading so that a cachedDataCount() reached during the load does
    // not start another reload.
    dataNeedsReloading_ = false;
    // Here only the data labels of the range are loaded; the range then becomes the pending
    // relabel range.
    reloadDataLabelsInIndexRange(indexRange);
    relabelIndexRange(indexRange);
}

void ChartPlot::insertDataAtIndex(uint64_t index, uint64_t numberOfRecords)
{
    // cachedDataCount() may reload first; an index equal to the count appends.
    if (index > cachedDataCount()) NSAssertionFailedParameter("idx <= self.cachedDataCount", "ChartPlot", __LINE__);
    // Each field buffer grows by the inserted count and its tail shifts up to open a gap: with 5
    // samples and 2 inserted at 1, samples 1 to 4 move to 3 to 6. A buffer shorter than the index
    // gets its gap at its own end.
    for (auto& [field, numbers] : cachedFields_) {
        const uint64_t sampleBytes = numbers->sampleBytes();
        const uint64_t oldCount = numbers->numberOfSamples();
        const uint64_t at = std::min(index, oldCount);
        numbers->setShape({oldCount + numberOfRecords});
        uint8_t* bytes = numbers->mutableBytes();
        std::memmove(bytes + (at + numberOfRecords) * sampleBytes, bytes + at * sampleBytes,
                     (oldCount - at) * sampleBytes);
    }
    // Arrays get empty entries in the same gap, keeping them in step with the numeric buffers.
    for (auto& [key, array] : cachedArrays_) {
        const auto at = array.begin() + std::ptrdiff_t(std::min<uint64_t>(index, array.size()));
        array.insert(at, numberOfRecords, ChartPlotCacheEntry{});
    }
    cachedDataCount_ += numberOfRecords;
    // The gap is then filled from the source, which must already report the larger count or the
    // range check fails.
    reloadDataInIndexRange(NSMakeRange(index, numberOfRecords));
}

void ChartPlot::deleteDataInIndexRange(NSRange indexRange)
{
    // The deleted range must lie inside the cached records.
    if (NSMaxRange(indexRange) > cachedDataCount())
        NSAssertionFailedParameter("NSMaxRange(indexRange) <= self.cachedDataCount", "ChartPlot", __LINE__);
    // Each buffer's tail moves down over the range and the buffer shrinks: deleting (1, 2) from 5
    // samples moves samples 3 and 4 to 1 and 2 and leaves 3.
    for (auto& [field, numbers] : cachedFields_) {
        const uint64_t sampleBytes = numbers->sampleBytes();
        const uint64_t oldCount = numbers->numberOfSamples();
        const uint64_t start = std::min(indexRange.location, oldCount);
        const uint64_t end = std::min(NSMaxRange(indexRange), oldCount);
        uint8_t* bytes = numbers->mutableBytes();
        std::memmove(bytes + start * sampleBytes, bytes + end * sampleBytes, (oldCount - end) * sampleBytes);
        numbers->setShape({oldCount - (end - start)});
    }
    for (auto& [key, array] : cachedArrays_) {
        const uint64_t start = std::min<uint64_t>(indexRange.location, array.size());
        const uint64_t end = std::min<uint64_t>(NSMaxRange(indexRange), array.size());
        array.erase(array.begin() + std::ptrdiff_t(start), array.begin() + std::ptrdiff_t(end));
    }
    cachedDataCount_ -= indexRange.length;
    // Every record from the first deleted one to the end now has a new index, so all of them are
    // relabelled.
    relabelIndexRange(NSMakeRange(indexRange.location, cachedDataCount_ - indexRange.location));
    setNeedsDisplay();
}

// --- Plot space ---------------------------------------------------------------------------------------------

void ChartPlot::setPlotSpace(std::shared_ptr<ChartPlotSpace> newPlotSpace)
{
    if (newPlotSpace == plotSpace_) return;
    // The old space is kept so that observers learn both the previous and the new one.
    std::shared_ptr<ChartPlotSpace> oldPlotSpace = std::exchange(plotSpace_, std::move(newPlotSpace));
    // An observer may remove itself while it is told.
    const auto observers = plotSpaceObservers_;
    for (const auto& [token, observer] : observers) observer(oldPlotSpace, plotSpace_);
}

uint64_t ChartPlot::addPlotSpaceObserver(PlotSpaceObserver observer)
{
    // Tokens only increase, so a removed observer's token is not handed to a later observer.
    const uint64_t token = nextPlotSpaceObserverToken_++;
    plotSpaceObservers_.emplace_back(token, observer);
    // A new observer is told the current space straight away, with a null old space.
    observer(nullptr, plotSpace_);
    return token;
}

void ChartPlot::removePlotSpaceObserver(uint64_t token)
{
    // Removes every observer registered under the token; an unknown token changes nothing.
    std::erase_if(plotSpaceObservers_, [token](const auto& entry) { return entry.first == token; });
}

// --- Cache precision ------------------------------------------------------------------------------------

ChartNumericDataType ChartPlot::doubleDataType()
{
    // Built once: 8-byte floating point in the host's byte order.
    static const ChartNumericDataType type =
        ChartDataTypeMake(ChartFloatingPointDataType, sizeof(double), CFByteOrderGetCurrent());
    return type;
}

ChartNumericDataType ChartPlot::decimalDataType()
{
    static const ChartNumericDataType type =
        ChartDataTypeMake(ChartDecimalDataType, sizeof(NSDecimal), CFByteOrderGetCurrent());
    return type;
}

uint64_t ChartPlot::cachedDataCount()
{
    // Reading the count first brings a stale cache up to date.
    reloadDataIfNeeded();
    return cachedDataCount_;
}

bool ChartPlot::doublePrecisionCache() const
{
    switch (cachePrecision_) {
    case ChartPlotCachePrecisionDouble: return true;
    // Auto reports double only when the first cached field holds doubles; an empty cache reports
    // false.
    case ChartPlotCachePrecisionAuto:
        return !cachedFields_.empty() && cachedFields_.begin()->second->dataType() == doubleDataType();
    default: return false;
    }
}

void ChartPlot::setCachePrecision(ChartPlotCachePrecision newPrecision)
{
    switch (newPrecision) {
    case ChartPlotCachePrecisionAuto:
    case ChartPlotCachePrecisionDouble:
    case ChartPlotCachePrecisionDecimal: break;
    // Values outside the three precisions raise before anything changes.
    default: NSException::raise(NSInvalidArgumentException, "Invalid cache precision");
    }
    if (newPrecision == cachePrecision_) return;
    cachePrecision_ = newPrecision;
    // Choosing Auto converts nothing; Decimal or Double converts every cached field at once.
    if (newPrecision == ChartPlotCachePrecisionDecimal) setCachedDataType(decimalDataType());
    else if (newPrecision == ChartPlotCachePrecisionDouble) setCachedDataType(doubleDataType());
}

void ChartPlot::setCachedDataType(ChartNumericDataType newDataType)
{
    for (auto& [field, numbers] : cachedFields_) numbers->setDataType(newDataType);
}

// Keeps all field buffers in one type before a new buffer is cached. A fixed precision converts
// both the cache and the new buffer; Auto converts the existing fields to the new buffer's type,
// so a decimal buffer arriving into a double cache turns every field decimal.
void ChartPlot::settleCacheType(ChartMutableNumericData& numbers)
{
    switch (cachePrecision_) {
    case ChartPlotCachePrecisionDecimal:
        setCachedDataType(decimalDataType());
        numbers.setDataType(decimalDataType());
        break;
    case ChartPlotCachePrecisionDouble:
        setCachedDataType(doubleDataType());
        numbers.setDataType(doubleDataType());
        break;
    default: setCachedDataType(numbers.dataType()); break;
    }
}

// --- Cache access ---------------------------------------------------------------------------------------

std::shared_ptr<ChartMutableNumericData> ChartPlot::cachedNumbersForField(uint64_t field) const
{
    auto it = cachedFields_.find(field);
    return it == cachedFields_.end() ? nullptr : it->second;
}

// Returns nullptr when the field is not cached.
std::shared_ptr<NSNumber> ChartPlot::cachedNumberForField(uint64_t field, uint64_t recordIndex) const
{
    const auto numbers = cachedNumbersForField(field);
    return numbers ? numbers->sampleValue(recordIndex) : nullptr;
}

double ChartPlot::cachedDoubleForField(uint64_t field, uint64_t recordIndex) const
{
    // NaN when the field is missing or has no sample at the index.
    const auto numbers = cachedNumbersForField(field);
    if (!numbers) return std::nan("");
    const void* sample = numbers->samplePointer(recordIndex);
    if (!sample) return std::nan("");
    // Float samples are widened to double; any other sample size or format raises ChartException.
    switch (numbers->dataTypeFormat()) {
    case ChartFloatingPointDataType:
        if (numbers->sampleBytes() == sizeof(double)) {
            double value;
            std::memcpy(&value, sample, sizeof value);
            return value;
        }
        if (numbers->sampleBytes() == sizeof(float)) {
            float value;
            std::memcpy(&value, sample, sizeof value);
            return value;
        }
        break;
    case ChartDecimalDataType: {
        NSDecimal value;
        std::memcpy(&value, sample, sizeof value);
        return ChartDecimalDoubleValue(value);
    }
    default: break;
    }
    NSException::raise(ChartException, "Unsupported data type format");
}

// Same lookup as cachedDoubleForField, returning a decimal NaN when nothing is there and
// converting float or double samples to decimals.
NSDecimal ChartPlot::cachedDecimalForField(uint64_t field, uint64_t recordIndex) const
{
    const auto numbers = cachedNumbersForField(field);
    if (!numbers) return ChartDecimalNaN();
    const void* sample = numbers->samplePointer(recordIndex);
    if (!sample) return ChartDecimalNaN();
    switch (numbers->dataTypeFormat()) {
    case ChartFloatingPointDataType:
        if (numbers->sampleBytes() == sizeof(double)) {
            double value;
            std::memcpy(&value, sample, sizeof value);
            return ChartDecimalFromDouble(value);
        }
        if (numbers->sampleBytes() == sizeof(float)) {
            float value;
            std::memcpy(&value, sample, sizeof value);
            return ChartDecimalFromFloat(value);
        }
        break;
    case ChartDecimalDataType: {
        NSDecimal value;
        std::memcpy(&value, sample, sizeof value);
        return value;
    }
    default: break;
    }
    NSException::raise(ChartException, "Unsupported data type format");
}

const std::vector<ChartPlotCacheEntry>* ChartPlot::cachedArrayForKey(const std::string& key) const
{
    auto it = cachedArrays_.find(key);
    return it == cachedArrays_.end() ? nullptr : &it->second;
}

std::optional<ChartPlotCacheEntry> ChartPlot::cachedValueForKey(const std::string& key, uint64_t recordIndex) const
{
    const auto* array = cachedArrayForKey(key);
    // nullopt for an unknown key or an index past the array.
    if (!array || recordIndex >= array->size()) return std::nullopt;
    return (*array)[recordIndex];
}

// --- Writing the cache ------------------------------------------------------------------------------------

std::shared_ptr<ChartMutableNumericData> ChartPlot::numericDataForNumbers(const ChartPlotNumbers& numbers)
{
    // Every form becomes a new mutable buffer of double or decimal type; a null data object gives
    // nullptr, which the whole-field cacheNumbers treats as removing the field.
    if (const auto* data = std::get_if<std::shared_ptr<ChartNumericData>>(&numbers)) {
        if (!*data) return nullptr;
        std::shared_ptr<ChartMutableNumericData> copy = (*data)->mutableCopy();
        // Data of any other type is converted to doubles.
        if (copy->dataType() != doubleDataType() && copy->dataType() != decimalDataType())
            copy->setDataType(doubleDataType());
        return copy;
    }
    if (const auto* bytes = std::get_if<ChartNumericData::Bytes>(&numbers)) {
        // Raw bytes are read as doubles and a trailing partial value is dropped: 20 bytes give 2
        // samples.
        ChartNumericData::Bytes whole(*bytes);
        whole.resize(whole.size() - whole.size() % sizeof(double));
        return std::make_shared<ChartMutableNumericData>(std::move(whole), doubleDataType(), std::nullopt);
    }
    if (const auto* array = std::get_if<ChartNumericData::NumberArray>(&numbers)) {
        // The first element decides the type of the whole buffer: an NSDecimalNumber first makes
        // it decimal, and an empty array makes it double.
        const bool decimal = !array->empty() && std::dynamic_pointer_cast<NSDecimalNumber>(array->front());
        return std::make_shared<ChartMutableNumericData>(*array, decimal ? decimalDataType() : doubleDataType(),
                                                         std::nullopt);
    }
    return nullptr;
}

// Replaces the whole field. No data or zero samples removes it, and either way cachedDataCount_
// becomes this field's count, so the field cached last sets the record count. The whole plot is
// then marked for relabel and redraw.
void ChartPlot::cacheNumbers(const ChartPlotNumbers& numbers, uint64_t field)
{
    std::shared_ptr<ChartMutableNumericData> buffer = numericDataForNumbers(numbers);
    if (!buffer) {
        cachedFields_.erase(field);
        cachedDataCount_ = 0;
    } else {
        settleCacheType(*buffer);
        cachedDataCount_ = buffer->numberOfSamples();
        if (cachedDataCount_ == 0) cachedFields_.erase(field);
        else cachedFields_[field] = std::move(buffer);
    }
    setNeedsRelabel();
    setNeedsDisplay();
}

// Writes a run of samples into the field from recordIndex on. Null data changes nothing, and an
// empty buffer only requests redraw.
void ChartPlot::cacheNumbers(const ChartPlotNumbers& numbers, uint64_t field, uint64_t recordIndex)
{
    std::shared_ptr<ChartMutableNumericData> buffer = numericDataForNumbers(numbers);
    if (!buffer) return;
    const uint64_t sampleCount = buffer->numberOfSamples();
    if (sampleCount == 0) {
        setNeedsDisplay();
        return;
    }
    settleCacheType(*buffer);
    std::shared_ptr<ChartMutableNumericData>& fieldNumbers = cachedFields_[field];
    // A field not cached yet starts empty in the new buffer's type and is then sized to the
    // source's count.
    if (!fieldNumbers)
        fieldNumbers = std::make_shared<ChartMutableNumericData>(ChartNumericData::Bytes{}, buffer->dataType(), std::nullopt);

    // The field is resized to the source's count and the record count follows it, so the field
    // always spans every record.
    const uint64_t recordCount = recordCountFromDataSource();
    fieldNumbers->setShape({recordCount});
    cachedDataCount_ = recordCount;

    // A source whose count shrank below the index leaves nothing to write into.
    const uint64_t sampleBytes = buffer->sampleBytes();
    const uint64_t fieldLength = fieldNumbers->length();
    // Only what fits is written: with 5 records of 8 bytes and 4 samples at index 3, room is 40 -
    // 24 = 16 bytes, so 2 samples are written and the rest dropped.
    if (recordIndex < fieldLength / sampleBytes) {
        const uint64_t room = fieldLength - recordIndex * sampleBytes;
        std::memcpy(fieldNumbers->mutableBytes() + recordIndex * sampleBytes, buffer->bytes(),
                    std::min(buffer->length(), room));
    }
    // The relabel range covers the whole run given, even past the count; labelForRecord gives no
    // label there.
    relabelIndexRange(NSMakeRange(recordIndex, sampleCount));
    setNeedsDisplay();
}

// Replaces the key's array, an empty array removing it; the record count follows this array's
// length.
void ChartPlot::cacheArray(std::vector<ChartPlotCacheEntry> array, const std::string& key)
{
    cachedDataCount_ = array.size();
    if (array.empty()) cachedArrays_.erase(key);
    else cachedArrays_[key] = std::move(array);
}

// An empty run changes nothing. The array is padded with empty entries up to the source's count,
// never shrunk, then the run is copied in from recordIndex.
void ChartPlot::cacheArray(const std::vector<ChartPlotCacheEntry>& array, const std::string& key, uint64_t recordIndex)
{
    if (array.empty()) return;
    const uint64_t recordCount = recordCountFromDataSource();
    std::vector<ChartPlotCacheEntry>& cached = cachedArrays_[key];
    if (cached.size() < recordCount) cached.resize(recordCount);
    cachedDataCount_ = recordCount;
    // Nothing is written at or past the record count, so the array never outgrows the records.
    for (uint64_t i = 0; i < array.size() && recordIndex + i < recordCount; ++i) cached[recordIndex + i] = array[i];
}

// --- Asking the data source -----------------------------------------------------------------------------

ChartPlotNumbers ChartPlot::numbersFromDataSourceForField(uint64_t field, NSRange indexRange)
{
    // Tries the source's forms in a fixed order and returns the first answer: whole data, a range
    // of doubles, a range of numbers, then per-record doubles, then per-record numbers. Without a
    // source an empty array is returned.
    const std::shared_ptr<ChartPlotDataSource> source = dataSource();
    if (!source) return ChartNumericData::NumberArray{};

    if (auto data = source->dataForPlot(this, field, indexRange)) return std::move(*data);

    if (auto doubles = source->doublesForPlot(this, field, indexRange)) {
        // Records the answer does not reach have no value.
        std::vector<double> values(indexRange.length, std::nan(""));
        // A range of 4 answered with 2 doubles gives those 2 followed by 2 NaNs; answers beyond
        // the range are ignored.
        std::copy_n(doubles->begin(), std::min<uint64_t>(doubles->size(), indexRange.length), values.begin());
        ChartNumericData::Bytes bytes(values.size() * sizeof(double));
        if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }

    if (auto array = source->numbersForPlot(this, field, indexRange)) return std::move(*array);

    // An empty range has no first record to ask, so it yields no values.
    if (indexRange.length == 0) return ChartNumericData::NumberArray{};

    // The per-record forms: the first record's answer tells which form the source gives.
    if (auto first = source->doubleForPlot(this, field, indexRange.location)) {
        ChartNumericData::Bytes bytes(indexRange.length * sizeof(double));
        std::memcpy(bytes.data(), &*first, sizeof(double));
        for (uint64_t i = 1; i < indexRange.length; ++i) {
            // Records the source leaves unanswered after the first become NaN.
            const double value = source->doubleForPlot(this, field, indexRange.location + i).value_or(std::nan(""));
            std::memcpy(bytes.data() + i * sizeof(double), &value, sizeof(double));
        }
        return bytes;
    }

    ChartNumericData::NumberArray array;
    array.reserve(indexRange.length);
    std::optional<std::shared_ptr<NSNumber>> answer = source->numberForPlot(this, field, indexRange.location);
    // A source that answers neither per-record form gives zero for every record.
    if (!answer) {
        array.assign(indexRange.length, NSDecimalNumber::zero());
        return array;
    }
    array.push_back(std::move(*answer));
    for (uint64_t i = 1; i < indexRange.length; ++i)
        array.push_back(source->numberForPlot(this, field, indexRange.location + i).value_or(nullptr));
    return array;
}

// Loads every field at once from one two-dimensional answer of shape (records, fields), column k
// becoming field k. It returns false and caches nothing when there is no source, no answer, no
// samples, not two dimensions, zero fields or an unknown data order, leaving the caller to ask
// field by field.
bool ChartPlot::loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(NSRange indexRange)
{
    const std::shared_ptr<ChartPlotDataSource> source = dataSource();
    if (!source) return false;
    std::optional<ChartPlotNumbers> answer = source->dataForPlot(this, indexRange);
    if (!answer) return false;
    const auto* answered = std::get_if<std::shared_ptr<ChartNumericData>>(&*answer);
    if (!answered || !*answered) return false;
    std::shared_ptr<const ChartNumericData> data = *answered;
    if (data->numberOfSamples() == 0 || data->numberOfDimensions() != 2 || data->shape()[1] == 0) return false;
    if (data->dataOrder() != ChartDataOrderRowsFirst && data->dataOrder() != ChartDataOrderColumnsFirst) return false;

    // The matrix takes the cache's type: decimal under Decimal, or under Auto unless the cache
    // already holds doubles, so an empty cache under Auto gets decimals.
    const ChartNumericDataType cacheType =
        cachePrecision_ == ChartPlotCachePrecisionDecimal || (cachePrecision_ == ChartPlotCachePrecisionAuto && !doublePrecisionCache())
            ? decimalDataType()
            : doubleDataType();
    if (data->dataType() != cacheType) {
        std::shared_ptr<ChartMutableNumericData> converted = data->mutableCopy();
        converted->setDataType(cacheType);
        data = converted;
    }

    const uint64_t rows = data->shape()[0];
    const uint64_t fields = data->shape()[1];
    const uint64_t sampleBytes = data->sampleBytes();
    for (uint64_t field = 0; field < fields; ++field) {
        ChartNumericData::Bytes column(rows * sampleBytes);
        for (uint64_t row = 0; row < rows; ++row) {
            // Indexing by (row, field) reads the same sample whichever order the matrix is stored
            // in.
            const void* sample = data->samplePointerAtIndex({row, field});
            if (sample) std::memcpy(column.data() + row * sampleBytes, sample, sampleBytes);
        }
        // Each column goes through the per-record cacheNumbers, so it lands at the range's start
        // in a field sized to the source's count.
        cacheNumbers(std::make_shared<ChartMutableNumericData>(std::move(column), data->dataType(), std::nullopt),
                     field, indexRange.location);
    }
    return true;
}

// Loads the range's data labels into the "dataLabels" array, the range form first, else the
// per-record form. A source that does not answer the first record is taken to give no labels, and
// nothing is cached.
void ChartPlot::reloadDataLabelsInIndexRange(NSRange indexRange)
{
    const std::shared_ptr<ChartPlotDataSource> source = dataSource();
    if (!source) return;
    if (auto labels = source->dataLabelsForPlot(this, indexRange)) {
        cacheArray(*labels, "dataLabels", indexRange.location);
        return;
    }
    if (indexRange.length == 0) return;
    // The per-record form: the first record's answer tells whether the source gives it.
    std::optional<ChartPlotCacheEntry> first = source->dataLabelForPlot(this, indexRange.location);
    if (!first) return;
    std::vector<ChartPlotCacheEntry> labels;
    labels.reserve(indexRange.length);
    labels.push_back(labelOrNilData(*first));
    for (uint64_t i = 1; i < indexRange.length; ++i) {
        std::optional<ChartPlotCacheEntry> label = source->dataLabelForPlot(this, indexRange.location + i);
        // Later unanswered records get the nil-data entry, which labelForRecord replaces with a
        // label formatted from the value.
        labels.push_back(label ? labelOrNilData(*label) : ChartPlotCacheEntry{ChartNilDataEntry{}});
    }
    cacheArray(labels, "dataLabels", indexRange.location);
}

ChartPlotCacheEntry ChartPlot::labelOrNilData(const ChartPlotCacheEntry& answer)
{
    // An empty layer pointer is the source's nil.
    if (const auto* layer = std::get_if<std::shared_ptr<ChartLayer>>(&answer); layer && !*layer)
        return ChartNilDataEntry{};
    return answer;
}

// --- Plot ranges --------------------------------------------------------------------------------------

std::shared_ptr<ChartPlotRange> ChartPlot::plotRangeForField(uint64_t field)
{
    // Stale data is reloaded first; a missing or empty field has no range.
    reloadDataIfNeeded();
    const auto numbers = cachedNumbersForField(field);
    if (!numbers || numbers->numberOfSamples() == 0) return nullptr;
    // Each buffer is scanned as what it holds, which is the cache's type.
    return numbers->dataTypeFormat() == ChartDecimalDataType ? decimalPlotRange(*numbers) : doublePlotRange(*numbers);
}

// Min and max over the non-NaN samples: {3, NaN, 1} gives location 1, length 2. All-NaN leaves the
// bounds at +inf and -inf, so the check fails and nullptr is returned.
std::shared_ptr<ChartPlotRange> ChartPlot::doublePlotRange(const ChartNumericData& numbers)
{
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    const uint64_t count = numbers.numberOfSamples();
    for (uint64_t i = 0; i < count; ++i) {
        double value;
        std::memcpy(&value, numbers.bytes() + i * sizeof(double), sizeof value);
        if (std::isnan(value)) continue;
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
    if (!(largest >= smallest)) return nullptr;
    return ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(smallest), ChartDecimalFromDouble(largest - smallest));
}

std::shared_ptr<ChartPlotRange> ChartPlot::decimalPlotRange(const ChartNumericData& numbers)
{
    // The bounds start at the extremes, the minimum at the largest positive decimal and the
    // maximum at its negative, so any real sample replaces them; all-NaN leaves them crossed and
    // nullptr is returned.
    NSDecimal minimum = largestDecimal(false);
    NSDecimal maximum = largestDecimal(true);
    const uint64_t count = numbers.numberOfSamples();
    for (uint64_t i = 0; i < count; ++i) {
        NSDecimal value;
        std::memcpy(&value, numbers.bytes() + i * sizeof(NSDecimal), sizeof value);
        if (NSDecimalIsNotANumber(&value)) continue;
        if (ChartDecimalLessThan(value, minimum)) minimum = value;
        if (ChartDecimalGreaterThan(value, maximum)) maximum = value;
    }
    if (!ChartDecimalGreaterThanOrEqualTo(maximum, minimum)) return nullptr;
    return ChartPlotRange::plotRangeWithLocation(minimum, ChartDecimalSubtract(maximum, minimum));
}

std::shared_ptr<ChartPlotRange> ChartPlot::plotRangeForCoordinate(ChartCoordinate coordinate)
{
    // Union of the ranges of the coordinate's fields, skipping fields without one; nullptr when
    // none has a range.
    std::shared_ptr<ChartMutablePlotRange> unionRange;
    for (uint64_t field : fieldIdentifiersForCoordinate(coordinate)) {
        const std::shared_ptr<ChartPlotRange> range = plotRangeForField(field);
        if (!range) continue;
        if (!unionRange) unionRange = ChartMutablePlotRange::plotRangeWithLocation(range->location(), range->length());
        else unionRange->unionPlotRange(range.get());
    }
    return unionRange;
}

// --- Appearance ---------------------------------------------------------------------------------------

std::shared_ptr<ChartPlotArea> ChartPlot::plotArea() const
{
    // nullptr without a graph or a plot-area frame.
    const std::shared_ptr<ChartGraph> theGraph = graph();
    if (!theGraph || !theGraph->plotAreaFrame()) return nullptr;
    return theGraph->plotAreaFrame()->plotArea();
}

void ChartPlot::setAlignsPointsToPixels(bool newAligns)
{
    if (newAligns == alignsPointsToPixels_) return;
    alignsPointsToPixels_ = newAligns;
    setNeedsDisplay();
}

// Only the change to true requests layout, where relabel runs.
void ChartPlot::setNeedsRelabel(bool newNeedsRelabel)
{
    if (newNeedsRelabel == needsRelabel_) return;
    needsRelabel_ = newNeedsRelabel;
    if (needsRelabel_) setNeedsLayout();
}

void ChartPlot::setNeedsRelabel()
{
    // Marks every cached record for relabelling.
    labelIndexRange_ = NSMakeRange(0, cachedDataCount_);
    setNeedsRelabel(true);
}

void ChartPlot::relabelIndexRange(NSRange indexRange)
{
    // Replaces the pending range rather than widening it.
    labelIndexRange_ = indexRange;
    setNeedsRelabel(true);
}

void ChartPlot::setShowLabels(bool newShowLabels)
{
    if (newShowLabels == showLabels_) return;
    showLabels_ = newShowLabels;
    // Turning labels on also requests layout; either way all records are relabelled, and relabel
    // removes the annotations when labels are off.
    if (showLabels_) setNeedsLayout();
    setNeedsRelabel();
}

void ChartPlot::setLabelTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle)
{
    if (newStyle == labelTextStyle_) return;
    labelTextStyle_ = newStyle ? newStyle->copy() : nullptr;
    if (labelTextStyle_ && !labelFormatter_) {
        auto formatter = std::make_shared<NSNumberFormatter>();
        formatter->setMinimumIntegerDigits(1);
        formatter->setMinimumFractionDigits(1);
        formatter->setMaximumFractionDigits(1);
        labelFormatter_ = std::move(formatter);
    }
    setNeedsRelabel();
}

void ChartPlot::setLabelFormatter(const std::shared_ptr<NSFormatter>& newFormatter)
{
    if (newFormatter == labelFormatter_) return;
    labelFormatter_ = newFormatter;
    setNeedsRelabel();
}

void ChartPlot::setLabelOffset(CGFloat newOffset)
{
    if (newOffset == labelOffset_) return;
    labelOffset_ = newOffset;
    // Only moves the existing labels; their content is not rebuilt.
    repositionAllLabelAnnotations();
}

void ChartPlot::setLabelRotation(CGFloat newRotation)
{
    if (newRotation == labelRotation_) return;
    labelRotation_ = newRotation;
    if (!labelAnnotations_) return;
    // Existing annotations turn in place and their anchors are recomputed for the new angle.
    for (const auto& annotation : *labelAnnotations_) {
        if (!annotation) continue;
        annotation->setRotation(labelRotation_);
        updateContentAnchorForLabel(annotation.get());
    }
}

void ChartPlot::setLabelShadow(const std::shared_ptr<ChartShadow>& newShadow)
{
    if (newShadow == labelShadow_) return;
    labelShadow_ = newShadow;
    if (!labelAnnotations_) return;
    // Existing label layers take the new shadow directly.
    for (const auto& annotation : *labelAnnotations_) {
        if (annotation && annotation->contentLayer()) annotation->contentLayer()->setShadow(labelShadow_);
    }
}

void ChartPlot::setDataLabels(std::vector<ChartPlotCacheEntry> newDataLabels)
{
    // Replaces all data labels; the record count follows their number.
    cacheArray(std::move(newDataLabels), "dataLabels");
    setNeedsRelabel();
}

// --- Relabelling ------------------------------------------------------------------------------------------

void ChartPlot::relabel()
{
    // The flag is cleared first, so a call with no pending request does nothing.
    if (!needsRelabel_) return;
    needsRelabel_ = false;

    const std::vector<ChartPlotCacheEntry>* cachedLabels = dataLabels();
    // Labels can be shown when any cached data label is not null, or when a text style and a
    // formatter can format values.
    const bool hasCachedLabels =
        cachedLabels && std::any_of(cachedLabels->begin(), cachedLabels->end(),
                                    [](const ChartPlotCacheEntry& entry) { return !ChartCacheEntryIsNull(entry); });
    const bool canFormat = labelTextStyle_ && labelFormatter_;
    // A plot outside any plot space has nowhere to pin its labels.
    if (!showLabels_ || (!hasCachedLabels && !canFormat) || !plotSpace_) {
        // Every label annotation is taken off the host and the list is dropped.
        if (labelAnnotations_) {
            const LabelAnnotations annotations = *labelAnnotations_;
            for (const auto& annotation : annotations) removeLabelAnnotation(annotation);
        }
        labelAnnotations_.reset();
        return;
    }

    std::optional<NSTextAttributes> textAttributes;
    bool attributedLabels = false;
    if (labelTextStyle_) {
        textAttributes = ChartPlatformSpecificTextStyleExtensions::attributes(*labelTextStyle_);
        // The formatter is probed with zero: if it returns an attributed string, every formatted
        // label is built from attributed text.
        attributedLabels = labelFormatter_ &&
                           labelFormatter_->attributedStringForObjectValue(NSDecimalNumber::zero(), *textAttributes);
    }
    if (!labelAnnotations_) {
        labelAnnotations_.emplace();
        labelAnnotations_->reserve(cachedDataCount_);
    }
    const std::shared_ptr<ChartMutableNumericData> labelNumbers = cachedNumbersForField(labelField_);
    // Only records in the pending range are rebuilt; the others keep their annotations.
    for (uint64_t i = labelIndexRange_.location; i < NSMaxRange(labelIndexRange_); ++i) {
        setLabelAnnotationAtIndex(
            i, labelForRecord(i, labelNumbers.get(), textAttributes ? &*textAttributes : nullptr, attributedLabels));
    }
    // Slots past the record count are removed: 8 slots with 5 records drop slots 5 to 7.
    while (labelAnnotations_->size() > cachedDataCount_) {
        removeLabelAnnotation(labelAnnotations_->back());
        labelAnnotations_->pop_back();
    }
}

std::shared_ptr<ChartLayer> ChartPlot::labelForRecord(uint64_t index, const ChartNumericData* labelNumbers,
                                                      const NSTextAttributes* attributes, bool attributedLabels)
{
    // A record past the cached ones (the source shrank) has no value, and so no label.
    const std::shared_ptr<NSNumber> value = labelNumbers ? labelNumbers->sampleValue(index) : nullptr;
    // A NaN value gets no label either.
    if (!value || std::isnan(value->doubleValue())) return nullptr;

    std::optional<ChartPlotCacheEntry> entry = cachedValueForKey("dataLabels", index);
    // A data label from the source wins; a missing or nil-data entry is formatted from the value
    // when a text style and formatter are set.
    if ((!entry || ChartCacheEntryIsNilData(*entry)) && labelTextStyle_ && labelFormatter_) {
        std::shared_ptr<ChartTextLayer> made;
        if (attributedLabels) {
            if (auto text = labelFormatter_->attributedStringForObjectValue(value, *attributes))
                made = std::make_shared<ChartTextLayer>(*text);
        }
        // Plain text is used when attributed labels are off or the attributed formatting returns
        // nothing.
        if (!made) made = std::make_shared<ChartTextLayer>(labelFormatter_->stringForObjectValue(value), labelTextStyle_);
        entry = ChartPlotCacheEntry(std::shared_ptr<ChartLayer>(std::move(made)));
    }
    std::shared_ptr<ChartLayer> label = entry ? ChartCacheEntryObject<ChartLayer>(*entry) : nullptr;
    // The label shadow is applied to source-supplied labels as well.
    if (label) label->setShadow(labelShadow_);
    return label;
}

// Expects labelAnnotations_ to exist; relabel creates it before calling.
void ChartPlot::setLabelAnnotationAtIndex(uint64_t index, const std::shared_ptr<ChartLayer>& label)
{
    LabelAnnotations& annotations = *labelAnnotations_;
    // A range that starts past the list leaves the records between without labels.
    if (annotations.size() < index) annotations.resize(index);
    // An index equal to the size has no slot yet and is appended.
    std::shared_ptr<ChartPlotSpaceAnnotation> annotation = index < annotations.size() ? annotations[index] : nullptr;
    // A record without a label keeps a null slot so that later indices stay aligned with records.
    if (!label) {
        if (annotation) removeLabelAnnotation(annotation);
        if (index < annotations.size()) annotations[index] = nullptr;
        else annotations.push_back(nullptr);
        return;
    }
    if (!annotation) {
        // A new annotation starts at an empty point in the plot's space; positionLabelAnnotation
        // then places it.
        annotation = std::make_shared<ChartPlotSpaceAnnotation>(plotSpace_, ChartPlotSpaceAnnotation::PlotPoint{});
        if (index < annotations.size()) annotations[index] = annotation;
        else annotations.push_back(annotation);
        addAnnotation(annotation);
    }
    // Content and rotation are set before positioning, and the anchor is computed last from the
    // resulting displacement and rotation.
    annotation->setContentLayer(label);
    annotation->setRotation(labelRotation_);
    positionLabelAnnotation(*annotation, index);
    updateContentAnchorForLabel(annotation.get());
}

void ChartPlot::removeLabelAnnotation(const std::shared_ptr<ChartPlotSpaceAnnotation>& annotation)
{
    if (!annotation) return;
    // Only annotations the host still holds are removed, so removing one twice does nothing the
    // second time.
    const AnnotationList& held = mutableAnnotations();
    if (std::find(held.begin(), held.end(), annotation) != held.end()) removeAnnotation(annotation);
}

void ChartPlot::repositionAllLabelAnnotations()
{
    if (!labelAnnotations_) return;
    const LabelAnnotations annotations = *labelAnnotations_;
    for (uint64_t i = 0; i < annotations.size(); ++i) {
        if (!annotations[i]) continue;
        positionLabelAnnotation(*annotations[i], i);
        updateContentAnchorForLabel(annotations[i].get());
    }
}

// Puts the content anchor on the label edge opposite its displacement, turned by the label's
// rotation; a zero displacement counts as (0, 1). With no rotation, displacement (1, 0) gives
// angle pi, so x = -1, y = 0 and anchor (0, 0.5); displacement (0, 1) gives anchor (0.5, 0).
void ChartPlot::updateContentAnchorForLabel(ChartPlotSpaceAnnotation* annotation)
{
    if (!annotation || !adjustLabelAnchors_) return;
    CGPoint displacement = annotation->displacement();
    if (displacement.x == 0.0 && displacement.y == 0.0) displacement = CGPointMake(0.0, 1.0);
    const double angle = std::atan2(displacement.y, displacement.x) + M_PI - annotation->rotation();
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    double x;
    double y;
    // The larger of the sine and cosine magnitudes is scaled to 1, projecting the direction onto
    // the square [-1, 1], which is then mapped to [0, 1].
    if (std::fabs(cosine) <= std::fabs(sine)) {
        x = cosine / std::fabs(sine);
        y = std::signbit(sine) ? -1.0 : 1.0;
    } else {
        x = std::signbit(cosine) ? -1.0 : 1.0;
        y = sine / std::fabs(cosine);
    }
    annotation->setContentAnchorPoint(CGPointMake((x + 1.0) / 2.0, (y + 1.0) / 2.0));
}

// --- Titles and legend --------------------------------------------------------------------------------------

void ChartPlot::postLegendNotification(const char* name)
{
    // Posted with this plot as the object so that a legend can tell which plot changed.
    NSNotificationCenter::defaultCenter()->postNotificationName(name, static_cast<const ChartPlot*>(this));
}

void ChartPlot::setTitle(std::optional<std::string> newTitle)
{
    if (newTitle == title_) return;
    title_ = std::move(newTitle);
    // A plain title drops any attributed title.
    attributedTitle_.reset();
    postLegendNotification(ChartLegendNeedsLayoutForPlotNotification);
}

void ChartPlot::setAttributedTitle(const std::shared_ptr<NSAttributedString>& newTitle)
{
    const bool same = newTitle == attributedTitle_ ||
                      (newTitle && attributedTitle_ && newTitle->isEqualToAttributedString(*attributedTitle_));
    if (same) return;
    // The plain title is taken from the attributed string's text, keeping the two in step.
    attributedTitle_ = newTitle ? std::make_shared<NSAttributedString>(*newTitle) : nullptr;
    title_ = newTitle ? std::optional<std::string>(newTitle->string()) : std::nullopt;
    postLegendNotification(ChartLegendNeedsLayoutForPlotNotification);
}

// One title whatever the index: the title, else a string identifier, else none.
std::optional<std::string> ChartPlot::titleForLegendEntryAtIndex(uint64_t)
{
    if (title_) return title_;
    if (const std::string* text = identifier().asString()) return *text;
    return std::nullopt;
}

std::shared_ptr<NSAttributedString> ChartPlot::attributedTitleForLegendEntryAtIndex(uint64_t)
{
    return attributedTitle_;
}

void ChartPlot::drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context)
{
    // Legend delegate answers win; a missing or null answer falls back to the legend's swatch fill
    // and border style.
    auto* legendDelegate = dynamic_cast<ChartLegendDelegate*>(delegate());
    std::shared_ptr<ChartFill> theFill;
    std::shared_ptr<ChartLineStyle> theLineStyle;
    if (legendDelegate) {
        theFill = legendDelegate->legendFillForSwatchAtIndexForPlot(&legend, index, this).value_or(nullptr);
        theLineStyle = legendDelegate->legendLineStyleForSwatchAtIndexForPlot(&legend, index, this).value_or(nullptr);
    }
    if (!theFill) theFill = legend.swatchFill();
    if (!theLineStyle) theLineStyle = legend.swatchBorderLineStyle();
    ChartRoundedRectDrawing::fillAndStrokeRoundedRect(context, rect, legend.swatchCornerRadius(), theFill, theLineStyle);
}

// --- Layer ----------------------------------------------------------------------------------------------

void ChartPlot::layoutSublayers()
{
    // Labels are rebuilt before the host lays out annotations, so new ones are placed in the same
    // pass.
    relabel();
    ChartAnnotationHostLayer::layoutSublayers();
}

void ChartPlot::setHidden(bool newHidden)
{
    if (newHidden == isHidden()) return;
    ChartAnnotationHostLayer::setHidden(newHidden);
    // Showing or hiding the plot relabels every record.
    setNeedsRelabel();
}

bool ChartPlot::pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint)
{
    const std::shared_ptr<ChartGraph> theGraph = graph();
    // A hidden plot, or one outside a graph, takes no touches.
    if (!theGraph || isHidden()) return false;
    ChartPlotDelegate* theDelegate = plotDelegate();
    if (theDelegate && labelAnnotations_) {
        const LabelAnnotations annotations = *labelAnnotations_;
        // Labels are tested in record order; the first visible label whose bounds contain the
        // point, converted from graph coordinates, is offered to the delegate.
        for (uint64_t i = 0; i < annotations.size(); ++i) {
            const std::shared_ptr<ChartLayer> content = annotations[i] ? annotations[i]->contentLayer() : nullptr;
            if (!content || content->isHidden()) continue;
            const CGPoint point = content->convertPointFromLayer(interactionPoint, theGraph.get());
            if (!CGRectContainsPoint(content->bounds(), point)) continue;
            // Both messages are sent; either one answering true consumes the touch.
            const bool plain = theDelegate->plotDataLabelWasSelectedAtRecordIndex(this, i);
            const bool withEvent = theDelegate->plotDataLabelWasSelectedAtRecordIndexWithEvent(this, i, event);
            if (plain || withEvent) return true;
            break;   // a delegate that takes neither message leaves the touch to the host
        }
    }
    return ChartAnnotationHostLayer::pointingDeviceDownEvent(event, interactionPoint);
}

ChartPlotDelegate* ChartPlot::plotDelegate() const
{
    return dynamic_cast<ChartPlotDelegate*>(delegate());
}

void ChartPlot::drawInContext(const CGContextRef& context)
{
    // Stale data is reloaded before drawing, and the delegate is told once the host has drawn.
    reloadDataIfNeeded();
    ChartAnnotationHostLayer::drawInContext(context);
    if (ChartPlotDelegate* theDelegate = plotDelegate()) theDelegate->didFinishDrawing(this);
}

bool ChartPlot::needsDisplayForKey(std::string_view key)
{
    // Only the label offset and rotation keys redraw here; ChartPieChart adds its own keys.
    return key == "labelOffset" || key == "labelRotation";
}

// --- Archiving ------------------------------------------------------------------------------------------

std::string ChartPlot::classForCoder() const { return "ChartPlot"; }

void ChartPlot::encodeWithCoder(NSCoder& coder) const
{
    ChartAnnotationHostLayer::encodeWithCoder(coder);
    // The source is archived only when it is archivable, and conditionally, so it is written only
    // if something else in the archive encodes it.
    if (auto archivable = std::dynamic_pointer_cast<NSCoding>(dataSource()))
        coder.encodeConditionalObject(archivable, "ChartPlot.dataSource");
    // A plot without a title writes no title key.
    if (title_) coder.encodeString(*title_, "ChartPlot.title");
    coder.encodeObject(attributedTitle_, "ChartPlot.attributedTitle");
    coder.encodeObject(plotSpace_, "ChartPlot.plotSpace");
    coder.encodeInt32(cachePrecision_, "ChartPlot.cachePrecision");
    coder.encodeBool(needsRelabel_, "ChartPlot.needsRelabel");
    coder.encodeBool(adjustLabelAnchors_, "ChartPlot.adjustLabelAnchors");
    coder.encodeBool(showLabels_, "ChartPlot.showLabels");
    ChartExtensions::encodeCGFloat(coder, labelOffset_, "ChartPlot.labelOffset");
    ChartExtensions::encodeCGFloat(coder, labelRotation_, "ChartPlot.labelRotation");
    coder.encodeInteger(int64_t(labelField_), "ChartPlot.labelField");
    coder.encodeObject(labelTextStyle_, "ChartPlot.labelTextStyle");
    coder.encodeObject(labelFormatter_, "ChartPlot.labelFormatter");
    coder.encodeObject(labelShadow_, "ChartPlot.labelShadow");
    // The label range is stored as a two-element number array.
    coder.encodePropertyList(Value(Value::Array{Value(labelIndexRange_.location), Value(labelIndexRange_.length)}),
                             "ChartPlot.labelIndexRange");
    // Records without a label are archived as nil elements.
    if (labelAnnotations_) coder.encodeArrayOfObjects(*labelAnnotations_, "ChartPlot.labelAnnotations");
    coder.encodeBool(alignsPointsToPixels_, "ChartPlot.alignsPointsToPixels");
    coder.encodeBool(drawLegendSwatchDecoration_, "ChartPlot.drawLegendSwatchDecoration");
}

void ChartPlot::initWithCoder(NSCoder& coder)
{
    ChartAnnotationHostLayer::initWithCoder(coder);
    dataSource_ = std::dynamic_pointer_cast<ChartPlotDataSource>(coder.decodeObjectForKey("ChartPlot.dataSource"));
    title_ = coder.decodeStringForKey("ChartPlot.title");
    auto decodedTitle = coder.decodeObjectOfClass<NSAttributedString>("ChartPlot.attributedTitle");
    attributedTitle_ = decodedTitle ? std::make_shared<NSAttributedString>(*decodedTitle) : nullptr;
    plotSpace_ = coder.decodeObjectOfClass<ChartPlotSpace>("ChartPlot.plotSpace");
    const int32_t precision = coder.decodeInt32ForKey("ChartPlot.cachePrecision");
    // An out-of-range precision fails the decoder with a corrupt-read error.
    if (precision < ChartPlotCachePrecisionAuto || precision > ChartPlotCachePrecisionDecimal)
        coder.failWithError(NSError::errorWithDomain(NSCocoaErrorDomain, NSCoderReadCorruptError,
                                                     {{NSLocalizedDescriptionKey, Value("Invalid cache precision")}}));
    cachePrecision_ = ChartPlotCachePrecision(precision);
    needsRelabel_ = coder.decodeBoolForKey("ChartPlot.needsRelabel");
    adjustLabelAnchors_ = coder.decodeBoolForKey("ChartPlot.adjustLabelAnchors");
    showLabels_ = coder.decodeBoolForKey("ChartPlot.showLabels");
    labelOffset_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartPlot.labelOffset");
    labelRotation_ = ChartExtensions::decodeCGFloatForKey(coder, "ChartPlot.labelRotation");
    labelField_ = uint64_t(coder.decodeIntegerForKey("ChartPlot.labelField"));
    auto decodedStyle = coder.decodeObjectOfClass<ChartTextStyle>("ChartPlot.labelTextStyle");
    labelTextStyle_ = decodedStyle ? decodedStyle->copy() : nullptr;
    labelFormatter_ = coder.decodeObjectOfClass<NSFormatter>("ChartPlot.labelFormatter");
    labelShadow_ = coder.decodeObjectOfClass<ChartShadow>("ChartPlot.labelShadow");
    const Value range = coder.decodePropertyListForKey("ChartPlot.labelIndexRange");
    const Value::Array* parts = range.asArray();
    // A range that is not a two-element array keeps the current value.
    if (parts && parts->size() == 2)
        labelIndexRange_ = NSMakeRange(uint64_t((*parts)[0].longLongValue()), uint64_t((*parts)[1].longLongValue()));
    labelAnnotations_ = coder.decodeArrayOfObjectsOfClass<ChartPlotSpaceAnnotation>("ChartPlot.labelAnnotations");
    alignsPointsToPixels_ = coder.decodeBoolForKey("ChartPlot.alignsPointsToPixels");
    drawLegendSwatchDecoration_ = coder.decodeBoolForKey("ChartPlot.drawLegendSwatchDecoration");
    // The identifier is only set when the archive has one.
    if (coder.containsValueForKey("ChartPlot.identifier"))
        setIdentifier(coder.decodePropertyListForKey("ChartPlot.identifier"));

    // The cache is never archived: the decoded plot reloads on first use.
    cachedFields_.clear();
    cachedArrays_.clear();
    cachedDataCount_ = 0;
    // With the flag set directly, the first read or draw reloads from the decoded source.
    dataNeedsReloading_ = true;
}
