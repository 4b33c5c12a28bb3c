#pragma once
// ChartPlot: the base of every plot, a layer of the graph's plot area that draws the records of its data
// source in its plot space. This base holds what every plot kind shares:
//   - the data source (ChartPlotDataSource.h) and the loading of its records into a cache: one typed
//     sample buffer per field (doubles or decimals, by the cache precision) and, per string key, one
//     array entry per record (ChartPlotCacheEntry.h: fills, styles, symbols, label layers);
//   - stale data reloaded at the start of drawing, and records inserted or deleted without a full reload;
//   - the span of the cached values as plot ranges;
//   - keyed archiving (never the cache: a decoded plot reloads on first use).
// Plot kinds give their fields (numberOfFields, fieldIdentifiers, fieldIdentifiersForCoordinate), load
// them in reloadDataInIndexRange after this base, and draw in renderAsVectorInContext.
//
// The plot does not own its data source, nor its layer delegate (ChartPlotDelegate.h hears about
// drawing); it holds its plot space. Main thread only, like every layer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Source/ChartAnnotationHostLayer.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartMutableNumericData.h"
#include "framework/Source/ChartPlotCacheEntry.h"
#include "framework/Source/ChartPlotDataSource.h"
#include "platform/foundation/NSDecimal.h"
#include "platform/foundation/NSRange.h"

class ChartLegend;
class ChartPlotArea;
class ChartPlotDelegate;
class ChartPlotSpaceAnnotation;
class NSFormatter;
class ChartPlotRange;
class ChartPlotSpace;
class ChartShadow;
class ChartTextStyle;
class NSAttributedString;
struct NSTextAttributes;

// Posted by a plot, with the plot (as a ChartPlot pointer) as the object, on the default centre: its
// legend entries need drawing again, laying out again (a new title), or asking for again.
inline constexpr const char* ChartLegendNeedsRedrawForPlotNotification = "ChartLegendNeedsRedrawForPlotNotification";
inline constexpr const char* ChartLegendNeedsLayoutForPlotNotification = "ChartLegendNeedsLayoutForPlotNotification";
inline constexpr const char* ChartLegendNeedsReloadEntriesForPlotNotification =
    "ChartLegendNeedsReloadEntriesForPlotNotification";

// How the cache keeps its numbers.
enum ChartPlotCachePrecision : int32_t {
    ChartPlotCachePrecisionAuto = 0,      // each loaded field sets the type of the whole cache
    ChartPlotCachePrecisionDouble = 1,
    ChartPlotCachePrecisionDecimal = 2,
};

class ChartPlot : public ChartAnnotationHostLayer {
public:
    ChartPlot() : ChartPlot(CGRectZero) {}
    // initWithFrame: -- the defaults below; masks to its bounds and redisplays on bounds changes.
    explicit ChartPlot(CGRect newFrame);
    // initWithLayer: -- every field of `layer`, the same objects; the data source stays unowned.
    ChartPlot(const ChartPlot& layer, InitWithLayer tag);

    // --- Data source and reloading ---
    // Null when none or gone.
    std::shared_ptr<ChartPlotDataSource> dataSource() const { return dataSource_.lock(); }
    // Another data source marks the data as needing a reload; the same one again does nothing.
    void setDataSource(const std::shared_ptr<ChartPlotDataSource>& newDataSource);
    // Whether the next reloadDataIfNeeded reloads.
    bool dataNeedsReloading() const { return dataNeedsReloading_; }
    void setDataNeedsReloading() { setDataNeedsReloading(true); }
    // Stores a change; becoming true asks for redisplay.
    void setDataNeedsReloading(bool newDataNeedsReloading);

    // Empties the cache and loads records 0 up to the data source's numberOfRecordsForPlot (no data
    // source: none). Label annotations stay until the next relabel. The graph relays it to every plot.
    virtual void reloadData();
    // reloadData, only when the data is marked as needing it.
    void reloadDataIfNeeded();
    // Opens a gap of `numberOfRecords` at `index` in every cached field and array (the later records
    // move up) and loads the new records from the data source. `index` must not pass cachedDataCount
    // (the assertion handler raises "Invalid parameter not satisfying: idx <= self.cachedDataCount").
    virtual void insertDataAtIndex(uint64_t index, uint64_t numberOfRecords);
    // Takes the records of the range out of every cached field and array. The range must end within
    // cachedDataCount (assertion "NSMaxRange(indexRange) <= self.cachedDataCount").
    virtual void deleteDataInIndexRange(NSRange indexRange);

    // --- Cache ---
    // The number of cached records, after reloading stale data.
    uint64_t cachedDataCount();
    ChartPlotCachePrecision cachePrecision() const { return cachePrecision_; }
    // Decimal converts every cached field to decimals, double to doubles, automatic converts nothing.
    // A value that is none of the three raises NSInvalidArgumentException "Invalid cache precision"
    // and changes nothing.
    void setCachePrecision(ChartPlotCachePrecision newPrecision);
    // True for double precision; for automatic, whether the cached field of the lowest number holds
    // doubles (false with no cached field); false for decimal.
    bool doublePrecisionCache() const;
    // Floating point, 8 bytes, host order; decimal, 20 bytes, host order.
    static ChartNumericDataType doubleDataType();
    static ChartNumericDataType decimalDataType();

    // The field's buffer; null when the field is not cached.
    std::shared_ptr<ChartMutableNumericData> cachedNumbersForField(uint64_t field) const;
    // The sample as a number object; null when the field is not cached or has no such record.
    std::shared_ptr<NSNumber> cachedNumberForField(uint64_t field, uint64_t recordIndex) const;
    // The sample as a double; NaN when the field is not cached or has no such record. A buffer that is
    // neither of doubles nor of decimals raises "ChartException" ("Unsupported data type format").
    double cachedDoubleForField(uint64_t field, uint64_t recordIndex) const;
    // The same as a decimal; the decimal NaN when there is none.
    NSDecimal cachedDecimalForField(uint64_t field, uint64_t recordIndex) const;
    // The array cached under the key; null when none.
    const std::vector<ChartPlotCacheEntry>* cachedArrayForKey(const std::string& key) const;
    // The array's entry at the index; empty when the key has no array or the array no such entry.
    std::optional<ChartPlotCacheEntry> cachedValueForKey(const std::string& key, uint64_t recordIndex) const;

    // Replaces the whole field with the numbers (which set cachedDataCount); nil numbers drop the field
    // and set the count to 0, numbers without samples drop the field. Then every record is relabelled.
    // Numbers of another type than the cache's are converted (automatic: the cache takes their type).
    void cacheNumbers(const ChartPlotNumbers& numbers, uint64_t field);
    // Writes the numbers into the field from the record index on. The field is first sized to the data
    // source's current record count (which becomes cachedDataCount); numbers past its end are dropped,
    // and an index at or past it writes nothing. Nil numbers do nothing.
    void cacheNumbers(const ChartPlotNumbers& numbers, uint64_t field, uint64_t recordIndex);
    // Replaces the key's array (which sets cachedDataCount); an empty array drops the key (count 0).
    void cacheArray(std::vector<ChartPlotCacheEntry> array, const std::string& key);
    // Writes the entries into the key's array from the record index on, the array being made of null
    // entries, as many as the data source's record count (which becomes cachedDataCount), when the key
    // has none. Entries at or past that count are dropped. An empty array does nothing.
    void cacheArray(const std::vector<ChartPlotCacheEntry>& array, const std::string& key, uint64_t recordIndex);

    // One field's numbers for the records of the range from the data source, by the first form it
    // answers: dataForPlot(field) as given; doublesForPlot copied as raw doubles; numbersForPlot;
    // doubleForPlot record by record as raw doubles; otherwise a number array of numberForPlot's
    // answers (null for nil), or of decimal zeros when the source answers none of these. No data
    // source: an empty number array.
    ChartPlotNumbers numbersFromDataSourceForField(uint64_t field, NSRange indexRange);
    // Asks dataForPlot(range) and caches each of its columns as the field of that number at the range's
    // location. False (nothing cached) when the source does not answer or its answer is not a
    // two-dimensional ChartNumericData with at least one sample and one field.
    bool loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(NSRange indexRange);

    // --- Plot ranges ---
    // The smallest and largest cached value of the field (NaN skipped), after reloading stale data;
    // null when there is none.
    std::shared_ptr<ChartPlotRange> plotRangeForField(uint64_t field);
    // The union of the ranges of the coordinate's fields; null when the coordinate has no field or no
    // field has a range. Not to be changed by the caller.
    virtual std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate);

    // --- What each plot kind gives (this base: none) ---
    virtual uint64_t numberOfFields() const { return 0; }
    virtual std::vector<uint64_t> fieldIdentifiers() const { return {}; }
    virtual std::vector<uint64_t> fieldIdentifiersForCoordinate(ChartCoordinate coordinate) const { return {}; }

    // --- Plot space and area ---
    // The plot space that maps the plot's data to the layer; set by the graph. Null when none.
    const std::shared_ptr<ChartPlotSpace>& plotSpace() const { return plotSpace_; }
    // A different plot space is told to the plot-space observers.
    void setPlotSpace(std::shared_ptr<ChartPlotSpace> newPlotSpace);
    // Hears every replacement of the plot space, with the old and the new one (either may be null), and
    // once at once with (null, the current one). Runs on the main thread inside setPlotSpace; it must
    // not outlive what it captures: remove it with the answered token. Copies and archives of the plot
    // have no observers.
    using PlotSpaceObserver =
        std::function<void(const std::shared_ptr<ChartPlotSpace>& oldSpace, const std::shared_ptr<ChartPlotSpace>& newSpace)>;
    uint64_t addPlotSpaceObserver(PlotSpaceObserver observer);
    // An unknown token does nothing.
    void removePlotSpaceObserver(uint64_t token);
    // The plot area of the graph's plot-area frame; null without a graph or frame.
    std::shared_ptr<ChartPlotArea> plotArea() const;
    // Whether drawn points are aligned to device pixels; a change redisplays.
    bool alignsPointsToPixels() const { return alignsPointsToPixels_; }
    void setAlignsPointsToPixels(bool newAligns);
    // Whether the plot kind draws its decoration over the base legend swatch.
    bool drawLegendSwatchDecoration() const { return drawLegendSwatchDecoration_; }
    void setDrawLegendSwatchDecoration(bool newDraw) { drawLegendSwatchDecoration_ = newDraw; }

    // --- Titles and legend hooks ---
    const std::optional<std::string>& title() const { return title_; }
    // A change drops the attributed title and posts ChartLegendNeedsLayoutForPlotNotification.
    void setTitle(std::optional<std::string> newTitle);
    // Null when none.
    const std::shared_ptr<NSAttributedString>& attributedTitle() const { return attributedTitle_; }
    // A change keeps a copy, sets the title to its plain text (none for null) and posts
    // ChartLegendNeedsLayoutForPlotNotification.
    void setAttributedTitle(const std::shared_ptr<NSAttributedString>& newTitle);
    // How many entries the plot shows in a legend: 1 here.
    virtual uint64_t numberOfLegendEntries() { return 1; }
    // The title, else the identifier when it is a text; empty when neither.
    virtual std::optional<std::string> titleForLegendEntryAtIndex(uint64_t index);
    // The attributed title; null when none (an identifier is never an attributed text here).
    virtual std::shared_ptr<NSAttributedString> attributedTitleForLegendEntryAtIndex(uint64_t index);
    // Draws the swatch of the entry into the rectangle: the fill and line style that the plot's
    // delegate gives (as a ChartLegendDelegate), else the legend's swatch fill and border line style,
    // rounded by the legend's swatch corner radius. Nothing without either. Plot kinds call it first,
    // then draw their decoration.
    virtual void drawSwatchForLegend(ChartLegend& legend, uint64_t index, CGRect rect, const CGContextRef& context);

    // --- Labels ---
    bool needsRelabel() const { return needsRelabel_; }
    // Stores a change; becoming true asks for layout, where the labels are rebuilt.
    void setNeedsRelabel(bool newNeedsRelabel);
    // Marks every cached record for relabelling.
    void setNeedsRelabel();
    // Marks the records of the range for relabelling.
    void relabelIndexRange(NSRange indexRange);
    NSRange labelIndexRange() const { return labelIndexRange_; }
    void setLabelIndexRange(NSRange newRange) { labelIndexRange_ = newRange; }
    bool showLabels() const { return showLabels_; }
    bool adjustLabelAnchors() const { return adjustLabelAnchors_; }
    void setAdjustLabelAnchors(bool newAdjust) { adjustLabelAnchors_ = newAdjust; }
    CGFloat labelOffset() const { return labelOffset_; }
    CGFloat labelRotation() const { return labelRotation_; }
    uint64_t labelField() const { return labelField_; }
    void setLabelField(uint64_t newField) { labelField_ = newField; }
    const std::shared_ptr<ChartTextStyle>& labelTextStyle() const { return labelTextStyle_; }
    const std::shared_ptr<ChartShadow>& labelShadow() const { return labelShadow_; }
    const std::shared_ptr<NSFormatter>& labelFormatter() const { return labelFormatter_; }
    // A change marks every record for relabelling; becoming true also asks for layout.
    void setShowLabels(bool newShowLabels);
    // A change keeps a copy and marks every record for relabelling. A style given while there is no
    // formatter also installs the default one: a number formatter with at least one integer digit and
    // exactly one fraction digit (3 shows as "3.0").
    void setLabelTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle);
    // A change marks every record for relabelling. The formatter is shared, not copied.
    void setLabelFormatter(const std::shared_ptr<NSFormatter>& newFormatter);
    // A change places every label again.
    void setLabelOffset(CGFloat newOffset);
    // A change turns every label annotation and updates its content anchor.
    virtual void setLabelRotation(CGFloat newRotation);
    // A change gives every label layer the shadow.
    void setLabelShadow(const std::shared_ptr<ChartShadow>& newShadow);

    // One entry per record once labelled: the annotation that shows the record's label, or null where
    // the record has no label. Empty (no list) while labels are off.
    using LabelAnnotations = std::vector<std::shared_ptr<ChartPlotSpaceAnnotation>>;
    const std::optional<LabelAnnotations>& labelAnnotations() const { return labelAnnotations_; }
    // The labels given by the data source, cached under "dataLabels"; null when none.
    const std::vector<ChartPlotCacheEntry>* dataLabels() const { return cachedArrayForKey("dataLabels"); }
    // Caches the labels under "dataLabels" (which sets cachedDataCount) and marks every record.
    void setDataLabels(std::vector<ChartPlotCacheEntry> newDataLabels);
    // The placeholder of a record whose data source answered no label of its own.
    static ChartPlotCacheEntry nilData() { return ChartNilDataEntry{}; }

    // Rebuilds the labels of the marked records when they need it (run by layoutSublayers): each record
    // with a value in the label field gets the data source's label, or, with a text style and a
    // formatter, a text layer of the formatted value; NaN, a missing record and the null entry give no
    // label. Annotations past the cached records are removed.
    void relabel();
    // Places every label again (positionLabelAnnotation, then updateContentAnchorForLabel).
    void repositionAllLabelAnnotations();
    // Sets the annotation's anchor plot point and displacement for the record; the plot kind's own
    // operation (the base places nothing).
    virtual void positionLabelAnnotation(ChartPlotSpaceAnnotation& annotation, uint64_t index) {}
    // With adjustLabelAnchors, gives the annotation the content anchor on the side of the label that
    // faces its data point (against the displacement, with the rotation taken out). Null: nothing.
    void updateContentAnchorForLabel(ChartPlotSpaceAnnotation* annotation);
    // The record nearest to a point in the plot's coordinates; NSNotFound here.
    virtual uint64_t dataIndexFromInteractionPoint(CGPoint point) { return NSNotFound; }

    // --- Layer ---
    // Reloads stale data, draws, then tells a ChartPlotDelegate didFinishDrawing.
    void drawInContext(const CGContextRef& context) override;
    // Relabels first, then the inherited layout.
    void layoutSublayers() override;
    // A change of state also marks every record for relabelling.
    void setHidden(bool newHidden) override;
    // A touch on a visible label (the point is in the graph's coordinates) goes to the plot delegate,
    // plain form first, and is handled when the delegate answers either. Otherwise the annotation host
    // decides. A plot without a graph, or hidden, handles nothing.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // Whether a change of the property needs a redraw: "labelOffset" and "labelRotation".
    static bool needsDisplayForKey(std::string_view key);

    // --- Archiving: the base keys, then "ChartPlot.*" (never the cache) ---
    std::string classForCoder() const override;
    void encodeWithCoder(NSCoder& coder) const override;
    // The data source is decoded unowned; the cache starts empty and marked for reloading.
    void initWithCoder(NSCoder& coder) override;

protected:
    // Checks the range against the data source's count (assertion "NSMaxRange(indexRange) <=
    // [theDataSource numberOfRecordsForPlot:self]"), clears the reload mark and marks the range for
    // relabelling. Plot kinds call it first, then load their fields for the range.
    virtual void reloadDataInIndexRange(NSRange indexRange);
    // Converts every cached field, in place, to the type.
    void setCachedDataType(ChartNumericDataType newDataType);
    // The layer delegate when it is a ChartPlotDelegate; null otherwise.
    ChartPlotDelegate* plotDelegate() const;
    // Posts the notification with this plot as the object.
    void postLegendNotification(const char* name);
    // One cache entry per record of the range from a data source's per-record answer (an optional
    // object pointer): a null object is stored as nilData. Empty when the source does not answer (its
    // first answer is an empty optional).
    template <class Ask>
    static std::optional<std::vector<ChartPlotCacheEntry>> cacheEntriesForRange(NSRange indexRange, Ask ask)
    {
        std::vector<ChartPlotCacheEntry> entries;
        entries.reserve(indexRange.length);
        for (uint64_t i = indexRange.location; i < indexRange.location + indexRange.length; ++i) {
            auto answer = ask(i);
            if (!answer) return std::nullopt;
            entries.push_back(*answer ? ChartPlotCacheEntry(*answer) : nilData());
        }
        return entries;
    }

private:
    using FieldCache = std::map<uint64_t, std::shared_ptr<ChartMutableNumericData>>;
    using ArrayCache = std::map<std::string, std::vector<ChartPlotCacheEntry>>;

    // Caches the data source's labels for the range under "dataLabels", if it gives any.
    void reloadDataLabelsInIndexRange(NSRange indexRange);
    // A label answer as cached: an empty layer pointer (nil) becomes the nil-data entry.
    static ChartPlotCacheEntry labelOrNilData(const ChartPlotCacheEntry& answer);
    // Takes the label annotation out of the plot, when the plot holds it.
    void removeLabelAnnotation(const std::shared_ptr<ChartPlotSpaceAnnotation>& annotation);
    // The label layer of record i, or null for no label (relabel's rules).
    std::shared_ptr<ChartLayer> labelForRecord(uint64_t index, const ChartNumericData* labelNumbers,
                                               const NSTextAttributes* attributes, bool attributedLabels);
    // Puts the label into labelAnnotations at the index, adding or dropping the annotation as needed.
    void setLabelAnnotationAtIndex(uint64_t index, const std::shared_ptr<ChartLayer>& label);
    // The data source's record count; 0 without one.
    uint64_t recordCountFromDataSource();
    // A mutable buffer of the numbers in the cache's terms; null for nil.
    static std::shared_ptr<ChartMutableNumericData> numericDataForNumbers(const ChartPlotNumbers& numbers);
    // Brings the buffer and, as the precision says, the whole cache to one type.
    void settleCacheType(ChartMutableNumericData& numbers);
    static std::shared_ptr<ChartPlotRange> doublePlotRange(const ChartNumericData& numbers);
    static std::shared_ptr<ChartPlotRange> decimalPlotRange(const ChartNumericData& numbers);

    std::weak_ptr<ChartPlotDataSource> dataSource_;
    std::optional<std::string> title_;
    std::shared_ptr<NSAttributedString> attributedTitle_;
    std::shared_ptr<ChartPlotSpace> plotSpace_;
    bool dataNeedsReloading_ = false;
    FieldCache cachedFields_;
    ArrayCache cachedArrays_;
    uint64_t cachedDataCount_ = 0;
    ChartPlotCachePrecision cachePrecision_ = ChartPlotCachePrecisionAuto;
    bool needsRelabel_ = true;
    bool adjustLabelAnchors_ = true;
    bool showLabels_ = true;
    CGFloat labelOffset_ = 0.0;
    CGFloat labelRotation_ = 0.0;
    uint64_t labelField_ = 0;
    std::shared_ptr<ChartTextStyle> labelTextStyle_;
    NSRange labelIndexRange_{0, 0};
    std::shared_ptr<ChartShadow> labelShadow_;
    std::shared_ptr<NSFormatter> labelFormatter_;
    std::optional<LabelAnnotations> labelAnnotations_;
    bool alignsPointsToPixels_ = true;
    bool drawLegendSwatchDecoration_ = true;
    std::vector<std::pair<uint64_t, PlotSpaceObserver>> plotSpaceObservers_;
    uint64_t nextPlotSpaceObserverToken_ = 1;
};
