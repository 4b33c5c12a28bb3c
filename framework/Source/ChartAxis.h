#pragma once
// ChartAxis: the abstract layer of one axis of a plot space -- the coordinate it runs along, the styles
// of its line, ticks and grid lines, its tick labels and title, its background bands and limit bands,
// and touches on its labels. Concrete axes (the XY axis) draw the line, ticks, grid lines and bands and
// map a location to a view point; the base versions of those operations do nothing.
//
// Ticks and labels are computed lazily: a setter that affects them only marks the axis (needsRelabel),
// and relabel does the work once -- at layout, when the graph renders and before the concrete axis draws.
// Five labeling policies say where ticks come from (ChartAxisLabelingPolicy). Labels are kept per
// location and reused with their text layers; only new locations, or a changed formatter, make new text
// layers. A delegate (ChartAxisDelegate.h) may veto a relabel or a label update.
//
// The axis puts its label, title and (with separateLayers) grid-line layers into the plot area's groups,
// at the indices the plot area gives, and moves them when it moves to another plot area. The plot area,
// the grid-line layers and the graph are not owned; an axis that goes takes its layers out of the plot
// area. The axis set owns the axis. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Source/ChartAxisLabelSet.h"
#include "framework/Source/ChartDefinitions.h"
#include "framework/Source/ChartLayer.h"
#include "platform/foundation/NSDecimal.h"

class ChartAxisDelegate;
class ChartAxisSet;
class ChartAxisTitle;
class ChartFill;
class ChartGridLines;
class ChartLimitBand;
class ChartLineCap;
class ChartLineStyle;
class ChartPlotArea;
class ChartPlotRange;
class ChartPlotSpace;
class ChartShadow;
class ChartTextStyle;
class NSAttributedString;
class NSFormatter;

// The 1-2-5 step nearest above a decimal: 1, 2, 5 or 10 times its power of ten, by the first digits
// (below 1.5, 3 and 7 respectively); 0 stays 0, the sign is kept.
NSDecimal ChartNiceDecimal(NSDecimal x);
// The decimal cut down to two significant digits (above 10: to a whole number); the sign is kept.
NSDecimal ChartRoundDecimalDownToTwoDigits(NSDecimal x);

class ChartAxis : public ChartLayer {
public:
    using FillList = std::vector<std::shared_ptr<ChartFill>>;
    using LimitBandList = std::vector<std::shared_ptr<ChartLimitBand>>;
    using RangeList = std::vector<std::shared_ptr<ChartPlotRange>>;

    // The most tick locations of each kind one relabel makes; beyond it the rest are dropped and logged.
    static constexpr size_t kMaximumTickLocations = 10000;

    ChartAxis() : ChartAxis(CGRectZero) {}
    // initWithFrame: -- the defaults listed with each property; marked for relabel; redraws when its
    // bounds change.
    explicit ChartAxis(CGRect newFrame);
    // initWithLayer: -- every field of `layer`, except the formatter-changed flags (false).
    ChartAxis(const ChartAxis& layer, InitWithLayer tag);
    // Takes its grid-line, label and title layers out of the plot area.
    ~ChartAxis() override;

    // --- What the axis runs along ---
    ChartCoordinate coordinate() const { return coordinate_; }
    virtual void setCoordinate(ChartCoordinate newCoordinate);   // marks for relabel
    const std::shared_ptr<ChartPlotSpace>& plotSpace() const { return plotSpace_; }
    void setPlotSpace(const std::shared_ptr<ChartPlotSpace>& newPlotSpace);   // marks for relabel

    // --- Labeling (each marks for relabel) ---
    ChartAxisLabelingPolicy labelingPolicy() const { return labelingPolicy_; }   // fixed interval
    void setLabelingPolicy(ChartAxisLabelingPolicy newPolicy);
    NSDecimal labelingOrigin() const { return labelingOrigin_; }   // 0
    void setLabelingOrigin(NSDecimal newOrigin);
    NSDecimal majorIntervalLength() const { return majorIntervalLength_; }   // 1
    void setMajorIntervalLength(NSDecimal newLength);
    uint64_t minorTicksPerInterval() const { return minorTicksPerInterval_; }   // 1
    void setMinorTicksPerInterval(uint64_t newCount);
    // 0 (automatic: 5). Marks for relabel only under the automatic policy.
    uint64_t preferredNumberOfMajorTicks() const { return preferredNumberOfMajorTicks_; }
    void setPreferredNumberOfMajorTicks(uint64_t newCount);
    // Empty by default. Each also redisplays that kind's grid lines.
    const ChartTickLocationSet& majorTickLocations() const { return majorTickLocations_; }
    void setMajorTickLocations(const ChartTickLocationSet& newLocations);
    const ChartTickLocationSet& minorTickLocations() const { return minorTickLocations_; }
    void setMinorTickLocations(const ChartTickLocationSet& newLocations);
    // Locations inside any of these ranges (ends included) get no tick and no label; none by default.
    const RangeList& labelExclusionRanges() const { return labelExclusionRanges_; }
    void setLabelExclusionRanges(RangeList newRanges);
    // Limits the computed ticks to this part of the plot range; null by default. Held as a copy.
    const std::shared_ptr<ChartPlotRange>& visibleRange() const { return visibleRange_; }
    void setVisibleRange(const std::shared_ptr<ChartPlotRange>& newRange);
    // The part of the plot range the concrete axis draws its line over; null by default.
    const std::shared_ptr<ChartPlotRange>& visibleAxisRange() const { return visibleAxisRange_; }
    void setVisibleAxisRange(const std::shared_ptr<ChartPlotRange>& newRange);
    // The part the grid lines cover; null by default. Redisplays the grid lines.
    const std::shared_ptr<ChartPlotRange>& gridLinesRange() const { return gridLinesRange_; }
    void setGridLinesRange(const std::shared_ptr<ChartPlotRange>& newRange);

    // --- Ticks (redisplay the axis) ---
    CGFloat majorTickLength() const { return majorTickLength_; }   // 5; also moves the labels
    void setMajorTickLength(CGFloat newLength);
    CGFloat minorTickLength() const { return minorTickLength_; }   // 3
    void setMinorTickLength(CGFloat newLength);
    ChartSign tickDirection() const { return tickDirection_; }   // none; also moves the labels
    void setTickDirection(ChartSign newDirection);
    // The labels' distance added for the ticks: the major tick length beside the axis, half of it when
    // the ticks cross it.
    CGFloat tickOffset() const;

    // --- Major and minor labels ---
    CGFloat labelOffset() const { return labelOffset_; }   // 2
    void setLabelOffset(CGFloat newOffset);
    CGFloat minorTickLabelOffset() const { return minorTickLabelOffset_; }   // 2
    void setMinorTickLabelOffset(CGFloat newOffset);
    // Radians; given to the labels at once.
    CGFloat labelRotation() const { return labelRotation_; }
    void setLabelRotation(CGFloat newRotation);
    CGFloat minorTickLabelRotation() const { return minorTickLabelRotation_; }
    void setMinorTickLabelRotation(CGFloat newRotation);
    // Centre; labels take a new code at the next label update.
    ChartAlignment labelAlignment() const { return labelAlignment_; }
    void setLabelAlignment(ChartAlignment newAlignment);
    ChartAlignment minorTickLabelAlignment() const { return minorTickLabelAlignment_; }
    void setMinorTickLabelAlignment(ChartAlignment newAlignment);
    // None: the labels take the tick direction.
    ChartSign tickLabelDirection() const { return tickLabelDirection_; }
    void setTickLabelDirection(ChartSign newDirection);
    ChartSign minorTickLabelDirection() const { return minorTickLabelDirection_; }
    void setMinorTickLabelDirection(ChartSign newDirection);
    // A new default style each; held as copies and given to the text layers of the labels at once.
    const std::shared_ptr<ChartTextStyle>& labelTextStyle() const { return labelTextStyle_; }
    void setLabelTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle);
    const std::shared_ptr<ChartTextStyle>& minorTickLabelTextStyle() const { return minorTickLabelTextStyle_; }
    void setMinorTickLabelTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle);
    // Major: a number formatter writing one fraction digit and at least one integer digit (3 is "3.0").
    // Minor: none, so no minor labels. Setting one makes every label of its kind new at the next
    // relabel; a null minor formatter drops the minor labels at once.
    const std::shared_ptr<NSFormatter>& labelFormatter() const { return labelFormatter_; }
    void setLabelFormatter(const std::shared_ptr<NSFormatter>& newFormatter);
    const std::shared_ptr<NSFormatter>& minorTickLabelFormatter() const { return minorTickLabelFormatter_; }
    void setMinorTickLabelFormatter(const std::shared_ptr<NSFormatter>& newFormatter);
    bool labelFormatterChanged() const { return labelFormatterChanged_; }
    void setLabelFormatterChanged(bool flag) { labelFormatterChanged_ = flag; }
    bool minorLabelFormatterChanged() const { return minorLabelFormatterChanged_; }
    void setMinorLabelFormatterChanged(bool flag) { minorLabelFormatterChanged_ = flag; }
    // Given to every label's content layer of the kind at once; none by default.
    const std::shared_ptr<ChartShadow>& labelShadow() const { return labelShadow_; }
    void setLabelShadow(const std::shared_ptr<ChartShadow>& newShadow);
    const std::shared_ptr<ChartShadow>& minorTickLabelShadow() const { return minorTickLabelShadow_; }
    void setMinorTickLabelShadow(const std::shared_ptr<ChartShadow>& newShadow);
    // The labels. Setting a set takes the old labels' layers out and puts the new ones into the plot
    // area's label group; under the policy "none" these are the caller's labels.
    const ChartAxisLabelSet& axisLabels() const { return axisLabels_; }
    void setAxisLabels(const ChartAxisLabelSet& newLabels);
    const ChartAxisLabelSet& minorTickAxisLabels() const { return minorTickAxisLabels_; }
    void setMinorTickAxisLabels(const ChartAxisLabelSet& newLabels);

    // --- Lines (held as copies; redisplay the axis) ---
    const std::shared_ptr<ChartLineStyle>& axisLineStyle() const { return axisLineStyle_; }
    void setAxisLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    const std::shared_ptr<ChartLineStyle>& majorTickLineStyle() const { return majorTickLineStyle_; }
    void setMajorTickLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    const std::shared_ptr<ChartLineStyle>& minorTickLineStyle() const { return minorTickLineStyle_; }
    void setMinorTickLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    const std::shared_ptr<ChartLineCap>& axisLineCapMin() const { return axisLineCapMin_; }
    void setAxisLineCapMin(const std::shared_ptr<ChartLineCap>& newCap);
    const std::shared_ptr<ChartLineCap>& axisLineCapMax() const { return axisLineCapMax_; }
    void setAxisLineCapMax(const std::shared_ptr<ChartLineCap>& newCap);

    // --- Grid lines ---
    // None by default. A style makes the plot area keep a grid-line group of the kind; the last style
    // of a kind to go drops the group.
    const std::shared_ptr<ChartLineStyle>& majorGridLineStyle() const { return majorGridLineStyle_; }
    void setMajorGridLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    const std::shared_ptr<ChartLineStyle>& minorGridLineStyle() const { return minorGridLineStyle_; }
    void setMinorGridLineStyle(const std::shared_ptr<ChartLineStyle>& newStyle);
    // Whether this axis draws its grid lines in layers of its own instead of the plot area's groups.
    bool separateLayers() const { return separateLayers_; }
    void setSeparateLayers(bool flag);
    // The axis's own grid-line layers (owned by the plot area's groups); null when none or gone.
    std::shared_ptr<ChartGridLines> minorGridLines() const { return minorGridLines_.lock(); }
    void setMinorGridLines(const std::shared_ptr<ChartGridLines>& newGridLines);
    std::shared_ptr<ChartGridLines> majorGridLines() const { return majorGridLines_.lock(); }
    void setMajorGridLines(const std::shared_ptr<ChartGridLines>& newGridLines);

    // --- Title ---
    const std::optional<std::string>& title() const { return title_; }
    // Stores the text (none also drops the title object), clears the attributed title, then gives the
    // text to the title (made if there is none) and places it.
    void setTitle(std::optional<std::string> newTitle);
    const std::shared_ptr<const NSAttributedString>& attributedTitle() const { return attributedTitle_; }
    // Also replaces titleTextStyle and title with those of the text (its first character's style).
    void setAttributedTitle(const std::shared_ptr<const NSAttributedString>& newTitle);
    const std::shared_ptr<ChartTextStyle>& titleTextStyle() const { return titleTextStyle_; }
    void setTitleTextStyle(const std::shared_ptr<ChartTextStyle>& newStyle);
    // The title object: made on first read from the attributed title or the title text; null when
    // there is neither.
    std::shared_ptr<ChartAxisTitle> axisTitle();
    // Whether a title object exists now (reading nothing, making nothing).
    bool hasAxisTitle() const { return axisTitle_ != nullptr; }
    void setAxisTitle(const std::shared_ptr<ChartAxisTitle>& newTitle);
    CGFloat titleOffset() const { return titleOffset_; }   // 30
    void setTitleOffset(CGFloat newOffset);
    CGFloat titleRotation() const { return titleRotation_; }   // NaN: along the axis
    void setTitleRotation(CGFloat newRotation);
    ChartSign titleDirection() const { return titleDirection_; }   // none: the tick direction
    void setTitleDirection(ChartSign newDirection);
    // The stored location, or defaultTitleLocation while that is NaN (the default).
    NSDecimal titleLocation() const;
    void setTitleLocation(NSDecimal newLocation);
    // NaN here; the concrete axis answers the middle of its range.
    virtual NSDecimal defaultTitleLocation() const;
    // Places the title beside the view point of titleLocation.
    void updateAxisTitle();

    // --- Bands ---
    const FillList& alternatingBandFills() const { return alternatingBandFills_; }
    // Fills (a null element draws no band), colours, gradients and images (made into fills). Another
    // kind of element raises "ChartException" and keeps the old fills. Redisplays the plot area.
    void setAlternatingBandFills(const std::vector<std::shared_ptr<NSCoding>>& newFills);
    // A copy of the list (empty when none).
    LimitBandList backgroundLimitBands() const { return mutableBackgroundLimitBands_; }
    const LimitBandList& mutableBackgroundLimitBands() const { return mutableBackgroundLimitBands_; }
    void setMutableBackgroundLimitBands(LimitBandList newBands) { mutableBackgroundLimitBands_ = std::move(newBands); }
    // Null is ignored; each redisplays the plot area. Removing takes out every occurrence.
    void addBackgroundLimitBand(const std::shared_ptr<ChartLimitBand>& limitBand);
    void removeBackgroundLimitBand(const std::shared_ptr<ChartLimitBand>& limitBand);

    // --- Plot area, axis set ---
    // Null when none or gone.
    std::shared_ptr<ChartPlotArea> plotArea() const { return plotArea_.lock(); }
    // Set by the axis set and the plot area: moves the axis's grid-line, label and title layers into
    // the new plot area's groups (null: out of the tree).
    void setPlotArea(const std::shared_ptr<ChartPlotArea>& newPlotArea);
    // The plot area's axis set; null without a plot area.
    std::shared_ptr<ChartAxisSet> axisSet() const;

    // --- Relabeling ---
    bool needsRelabel() const { return needsRelabel_; }
    // A change to true also redisplays the axis and its grid lines (major first).
    void setNeedsRelabel(bool flag);
    void setNeedsRelabel() { setNeedsRelabel(true); }
    // Recomputes ticks and labels when marked and the axis has a plot space (else the mark stays).
    void relabel();
    // The tick generators of the computing policies: new sets (major, minor), never null.
    void generateFixedIntervalMajorTickLocations(ChartTickLocationSet& newMajorLocations,
                                                 ChartTickLocationSet& newMinorLocations);
    void autoGenerateMajorTickLocations(ChartTickLocationSet& newMajorLocations, ChartTickLocationSet& newMinorLocations);
    void generateEqualMajorTickLocations(ChartTickLocationSet& newMajorLocations, ChartTickLocationSet& newMinorLocations);
    // The locations outside every exclusion range.
    ChartTickLocationSet filteredTickLocations(const ChartTickLocationSet& allLocations) const;
    ChartTickLocationSet filteredMajorTickLocations(const ChartTickLocationSet& allLocations) const;
    ChartTickLocationSet filteredMinorTickLocations(const ChartTickLocationSet& allLocations) const;
    // Makes or reuses the labels of one kind at the locations (only those inside `range`, when given).
    void updateAxisLabelsAtLocations(const ChartTickLocationSet& locations, const ChartPlotRange* range,
                                     bool useMajorAxisLabels);
    // Shows, hides and places the caller's labels (policy none).
    void updateCustomTickLabels();
    // Place each label of the kind beside its tick.
    void updateMajorTickLabels();
    void updateMinorTickLabels();
    // Give each label of the kind its distance from the axis.
    void updateMajorTickLabelOffsets();
    void updateMinorTickLabelOffsets();

    // --- What a concrete axis supplies (nothing here) ---
    // The view point of a location along the axis, in the plot area's coordinates; the zero point here.
    virtual CGPoint viewPointForCoordinateDecimalNumber(NSDecimal coordinateDecimalNumber) const;
    virtual void drawGridLinesInContext(const CGContextRef& context, bool major) {}
    virtual void drawBackgroundBandsInContext(const CGContextRef& context) {}
    virtual void drawBackgroundLimitsInContext(const CGContextRef& context) {}

    // --- Layer overrides ---
    // Relabels when marked, else places the labels; then places the title. No automatic sublayer layout.
    void layoutSublayers() override;
    // Touches on shown labels go to the delegate (point in the graph's coordinates) and are consumed;
    // false without a graph or while hidden.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    // A change also marks for relabel.
    void setHidden(bool newHidden) override;
    // "titleOffset", "titleRotation", "labelOffset", "minorTickLabelOffset", "labelRotation" and
    // "minorTickLabelRotation" redraw the axis when animated.
    static bool needsDisplayForKey(const std::string& key);

    // "ChartAxis.*" after the base layer's keys; decoding sets the fields without side effects.
    std::string classForCoder() const override { return "ChartAxis"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

protected:
    ChartAxisDelegate* axisDelegate() const;

private:
    struct LabelKind;
    LabelKind kind(bool major);
    // The plot space's range for the coordinate, limited to visibleRange; null without one.
    std::shared_ptr<ChartPlotRange> workingRange() const;
    void updateTickLabels(bool major);
    void updateTickLabelOffsets(bool major);
    // Takes every content layer of the set out of the tree.
    static void removeLabelLayers(const ChartAxisLabelSet& labels);
    // Puts the content layers of the set into the plot area's label group at this axis's place.
    void insertLabelLayers(const ChartAxisLabelSet& labels);
    void replaceLabels(ChartAxisLabelSet& field, const ChartAxisLabelSet& newLabels, bool major);
    void insertTitleLayer();
    void redisplayGridLines(bool major);
    void installGridLines(bool major);
    void setGridLines(std::weak_ptr<ChartGridLines>& field, const std::shared_ptr<ChartGridLines>& newGridLines, bool major);
    void redisplayPlotArea();
    void placeTitle();
    bool offerTouchToLabels(const ChartAxisLabelSet& labels, bool major, UIEvent* event, CGPoint interactionPoint);

    ChartCoordinate coordinate_ = ChartCoordinateX;
    std::shared_ptr<ChartPlotSpace> plotSpace_;
    ChartAxisLabelingPolicy labelingPolicy_ = ChartAxisLabelingPolicyFixedInterval;
    NSDecimal labelingOrigin_{};
    NSDecimal majorIntervalLength_{};
    uint64_t minorTicksPerInterval_ = 1;
    uint64_t preferredNumberOfMajorTicks_ = 0;
    ChartTickLocationSet majorTickLocations_;
    ChartTickLocationSet minorTickLocations_;
    CGFloat majorTickLength_ = 5.0;
    CGFloat minorTickLength_ = 3.0;
    ChartSign tickDirection_ = ChartSignNone;
    CGFloat labelOffset_ = 2.0;
    CGFloat minorTickLabelOffset_ = 2.0;
    CGFloat labelRotation_ = 0.0;
    CGFloat minorTickLabelRotation_ = 0.0;
    ChartAlignment labelAlignment_ = ChartAlignmentCenter;
    ChartAlignment minorTickLabelAlignment_ = ChartAlignmentCenter;
    ChartSign tickLabelDirection_ = ChartSignNone;
    ChartSign minorTickLabelDirection_ = ChartSignNone;
    std::shared_ptr<ChartTextStyle> labelTextStyle_;
    std::shared_ptr<ChartTextStyle> minorTickLabelTextStyle_;
    std::shared_ptr<NSFormatter> labelFormatter_;
    std::shared_ptr<NSFormatter> minorTickLabelFormatter_;
    bool labelFormatterChanged_ = true;
    bool minorLabelFormatterChanged_ = false;
    std::shared_ptr<ChartShadow> labelShadow_;
    std::shared_ptr<ChartShadow> minorTickLabelShadow_;
    ChartAxisLabelSet axisLabels_;
    ChartAxisLabelSet minorTickAxisLabels_;
    RangeList labelExclusionRanges_;
    std::shared_ptr<ChartPlotRange> visibleRange_;
    std::shared_ptr<ChartPlotRange> visibleAxisRange_;
    std::shared_ptr<ChartPlotRange> gridLinesRange_;
    std::shared_ptr<ChartLineStyle> axisLineStyle_;
    std::shared_ptr<ChartLineStyle> majorTickLineStyle_;
    std::shared_ptr<ChartLineStyle> minorTickLineStyle_;
    std::shared_ptr<ChartLineStyle> majorGridLineStyle_;
    std::shared_ptr<ChartLineStyle> minorGridLineStyle_;
    std::shared_ptr<ChartLineCap> axisLineCapMin_;
    std::shared_ptr<ChartLineCap> axisLineCapMax_;
    std::optional<std::string> title_;
    std::shared_ptr<const NSAttributedString> attributedTitle_;
    std::shared_ptr<ChartTextStyle> titleTextStyle_;
    std::shared_ptr<ChartAxisTitle> axisTitle_;
    CGFloat titleOffset_ = 30.0;
    CGFloat titleRotation_;
    ChartSign titleDirection_ = ChartSignNone;
    NSDecimal titleLocation_;
    bool needsRelabel_ = true;
    FillList alternatingBandFills_;
    LimitBandList mutableBackgroundLimitBands_;
    bool separateLayers_ = false;
    std::weak_ptr<ChartPlotArea> plotArea_;
    std::weak_ptr<ChartGridLines> minorGridLines_;
    std::weak_ptr<ChartGridLines> majorGridLines_;
};
