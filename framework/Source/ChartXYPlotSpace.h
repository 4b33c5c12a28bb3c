#pragma once
// ChartXYPlotSpace: the plot space of a two-coordinate graph. x and y each have a visible range, a
// scale type (linear or base-10 logarithmic) and optionally a global range that limits how far the
// visible range may go. It converts plot points to positions in the plot area and back, in decimal or
// double precision, announces every change of its mapping and fits its ranges to a set of plots.
//
// Announcing a change of a visible range happens in this order: the mapping notification
// (ChartPlotSpaceCoordinateMappingDidChangeNotification, object: this plot space), the delegate's
// plotSpaceDidChangePlotRangeForCoordinate, then the graph's redraw notification
// (ChartGraphNeedsRedrawNotification, object: the graph) when the plot space has a graph. A scale type
// change posts the two notifications without asking the delegate.
//
// The view points are in the coordinates of the graph's plot area; without a graph or plot area the
// conversions give zero points and zero plot coordinates.
//
// Touches (through the graph's dispatch, points in the graph's coordinates) drag the visible ranges with
// the finger when allowsUserInteraction is on. Along a coordinate that allows momentum, a release within
// 0.05 s of the last drag step keeps the range moving and slowing down, and a global range becomes
// elastic: a drag beyond it is damped and the range springs back after release. Those movements are
// animations of "xRange" and "yRange" on the shared animation engine, which sets them through setXRange
// and setYRange, so each step is an ordinary range change (delegate asked, notifications posted). A pinch
// (scaleBy) scales both ranges about its point and stays inside the global ranges.
//
// Made with std::make_shared and owned by its graph; a plot space not owned by a shared pointer queues no
// animations. Main thread only.

#include <memory>
#include <vector>

#include "framework/Source/ChartAnimatable.h"
#include "framework/Source/ChartAnimationDelegate.h"
#include "framework/Source/ChartPlotSpace.h"

class ChartAnimationOperation;

// The smallest root t >= 0 of a*t^2 + b*t + c = 0; NaN when there is none (a negative discriminant, or
// both roots negative) or when a is 0.
double ChartFirstNonNegativeRoot(double a, double b, double c);

class ChartXYPlotSpace : public ChartPlotSpace,
                         public ChartAnimationDelegate,
                         public ChartAnimatable,
                         public std::enable_shared_from_this<ChartXYPlotSpace> {
public:
    // init: both visible ranges location 0 length 1, no global ranges, linear scales, no momentum.
    ChartXYPlotSpace();
    ~ChartXYPlotSpace() override;

    uint64_t numberOfCoordinates() const override { return 2; }

    // --- Ranges ---
    // Never null.
    const std::shared_ptr<ChartPlotRange>& xRange() const { return xRange_; }
    const std::shared_ptr<ChartPlotRange>& yRange() const { return yRange_; }
    // Keeps a copy of the range, first slid into the global range unless momentum is allowed along the
    // coordinate, then replaced by the delegate's answer to plotSpaceWillChangePlotRangeToForCoordinate
    // (a null answer changes nothing). A range equal to the current one changes and posts nothing. A
    // null range fails the parameter assertion "range".
    void setXRange(const std::shared_ptr<ChartPlotRange>& range);
    void setYRange(const std::shared_ptr<ChartPlotRange>& range);
    // Null: no limit.
    const std::shared_ptr<ChartPlotRange>& globalXRange() const { return globalXRange_; }
    const std::shared_ptr<ChartPlotRange>& globalYRange() const { return globalYRange_; }
    // Another value (null never counts as equal) is kept as a copy; the visible range is then set again
    // slid into it, by the rules of setXRange.
    void setGlobalXRange(const std::shared_ptr<ChartPlotRange>& newGlobalRange);
    void setGlobalYRange(const std::shared_ptr<ChartPlotRange>& newGlobalRange);
    // Coordinate 0 and 1; another coordinate sets nothing and reads null.
    void setPlotRange(const std::shared_ptr<ChartPlotRange>& newRange, ChartCoordinate coordinate) override;
    std::shared_ptr<ChartPlotRange> plotRangeForCoordinate(ChartCoordinate coordinate) const override;

    // --- Scale types ---
    ChartScaleType xScaleType() const { return xScaleType_; }
    ChartScaleType yScaleType() const { return yScaleType_; }
    // A changed type posts the mapping and the redraw notifications; the delegate is not asked. A type
    // other than linear or logarithmic is stored, and raises "ChartException" when that coordinate is
    // converted.
    void setXScaleType(ChartScaleType newScaleType);
    void setYScaleType(ChartScaleType newScaleType);
    // Coordinate 0 and 1; another coordinate sets nothing and reads linear.
    void setScaleType(ChartScaleType newType, ChartCoordinate coordinate) override;
    ChartScaleType scaleTypeForCoordinate(ChartCoordinate coordinate) const override;

    // --- Conversions (count must be 2: the base class's assertion) ---
    using ChartPlotSpace::doublePrecisionPlotPoint;
    using ChartPlotSpace::plotAreaViewPointForDoublePrecisionPlotPoint;
    using ChartPlotSpace::plotAreaViewPointForPlotPoint;
    using ChartPlotSpace::plotPoint;
    // x through xRange, xScaleType and the plot area's width, then y alike with its height. An
    // unsupported scale type raises "ChartException" ("Scale type not supported in ChartXYPlotSpace").
    CGPoint plotAreaViewPointForPlotPoint(const NSDecimal* plotPoint, uint64_t count) override;
    // NaN in gives NaN out on a linear scale.
    CGPoint plotAreaViewPointForDoublePrecisionPlotPoint(const double* plotPoint, uint64_t count) override;
    // Writes two elements; zeros without a plot area. The linear decimal form rounds plainly (halves
    // away from zero), unlike the chart's other decimal arithmetic.
    void plotPoint(NSDecimal* plotPoint, uint64_t count, CGPoint point) override;
    void doublePrecisionPlotPoint(double* plotPoint, uint64_t count, CGPoint point) override;

    // Where one of the event's touches of the graph's hosting view lies in the plot area, by the view's
    // display mode; the zero point without a hosting view or plot area.
    CGPoint plotAreaViewPointForEvent(UIEvent* event) override;
    // The plot point of plotAreaViewPointForEvent.
    void plotPoint(NSDecimal* plotPoint, uint64_t count, UIEvent* event) override;
    void doublePrecisionPlotPoint(double* plotPoint, uint64_t count, UIEvent* event) override;

    // The fitting of ChartPlotSpace, for x and y at once: each coordinate whose union of the plots'
    // ranges exists is set to it, widened by the current range when the union has length zero.
    using ChartPlotSpace::scaleToFitPlots;
    void scaleToFitPlots(const std::vector<std::shared_ptr<ChartPlot>>& plots) override;

    // --- The transforms along one coordinate ---
    // The range itself without a global range, null without a range, a copy of the global range when
    // the range is at least as long, else a copy slid (end first, then location) into the global range.
    static std::shared_ptr<ChartPlotRange> constrainRange(const std::shared_ptr<ChartPlotRange>& existingRange,
                                                          const std::shared_ptr<ChartPlotRange>& globalRange);
    // Plot to view, linear, in decimals: 0 for a null range and for a zero length.
    static CGFloat viewCoordinateForViewLength(CGFloat viewLength, const ChartPlotRange* range, NSDecimal plotCoord);
    // Plot to view, linear, in doubles: 0 for a null range and for a zero length.
    static CGFloat viewCoordinateForViewLengthLinearPlotRangeDoublePrecisionPlotCoordinateValue(
        CGFloat viewLength, const ChartPlotRange* range, double plotCoord);
    // Plot to view, logarithmic: 0 when the range's minimum or maximum or the value is not above 0.
    static CGFloat viewCoordinateForViewLengthLogPlotRangeDoublePrecisionPlotCoordinateValue(
        CGFloat viewLength, const ChartPlotRange* range, double plotCoord);
    // View to plot, linear, in decimals with plain rounding: 0 for a zero bounds length; a null range
    // counts as location 0 length 0.
    static NSDecimal plotCoordinateForViewLength(CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength);
    // View to plot in doubles, linear and logarithmic: 0 for a zero bounds length.
    static double doublePrecisionPlotCoordinateForViewLengthLinearPlotRangeBoundsLength(
        CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength);
    static double doublePrecisionPlotCoordinateForViewLengthLogPlotRangeBoundsLength(
        CGFloat viewLength, const ChartPlotRange* range, CGFloat boundsLength);
    // The view x (coordinate 0) or y (1) of the range's maximum (direction true) or minimum; NaN for
    // another coordinate.
    CGFloat viewCoordinateForRange(const ChartPlotRange* range, ChartCoordinate coordinate, bool direction);

    // --- Touch interaction ---
    // Each first asks the base class (the delegate's veto: handled, nothing else happens). A touch-down
    // inside the plot area starts a drag and cancels the running momentum and bounce animations; drag
    // steps move the ranges against the finger (the delegate's plotSpaceWillDisplaceBy may replace the
    // displacement); the touch-up queues momentum, overshoot and bounce animations. Without interaction
    // allowed, a plot area, or (for steps and the touch-up) a drag under way: false. A cancelled touch is
    // left to the base class and leaves isDragging as it is.
    bool pointingDeviceDownEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceDraggedEvent(UIEvent* event, CGPoint interactionPoint) override;
    bool pointingDeviceUpEvent(UIEvent* event, CGPoint interactionPoint) override;
    // Scales both ranges by `interactionScale` about the point (plot-area coordinates): a scale of 2 halves
    // the lengths. Ignored without a plot area, for a scale not above 1e-6, a point outside the plot area
    // or a delegate that refuses. The new ranges are held inside the global ranges.
    void scaleBy(CGFloat interactionScale, CGPoint interactionPoint) override;
    // The range moved by `shift`. Without a global range: just that. Against a global range, without
    // momentum: slid into it (a hard stop). With momentum: a move that leaves the global range is damped
    // by 1 - |r|, r being the part of the length that would lie outside times 2.5 (at most 1), and
    // *displacement (a view distance, read and written; may be null) is scaled alike.
    static std::shared_ptr<ChartPlotRange> shiftRange(const std::shared_ptr<ChartPlotRange>& range, NSDecimal shift,
                                                      bool usingMomentum,
                                                      const std::shared_ptr<ChartPlotRange>& globalRange,
                                                      CGFloat* displacement);
    // Queues the animations of one coordinate after a release: a momentum move by `shift` over
    // `momentumTime` seconds, then (with a global range the move leaves) a shortened overshoot past its
    // edge and the bounce back over sqrt(gap / bounceAcceleration) seconds -- at once for a bounce
    // acceleration not above 0. Speed and acceleration are the release's, in view units.
    virtual void animateRangeForCoordinate(ChartCoordinate coordinate, NSDecimal shift, CGFloat momentumTime,
                                           CGFloat speed, CGFloat acceleration);
    // A finished animation leaves `animations`.
    void animationDidFinish(const std::shared_ptr<ChartAnimationOperation>& operation) override;

    // --- Touch interaction state (plain stores) ---
    CGPoint lastDragPoint() const { return lastDragPoint_; }
    void setLastDragPoint(CGPoint point) { lastDragPoint_ = point; }
    CGPoint lastDisplacement() const { return lastDisplacement_; }
    void setLastDisplacement(CGPoint displacement) { lastDisplacement_ = displacement; }
    double lastDragTime() const { return lastDragTime_; }
    void setLastDragTime(double time) { lastDragTime_ = time; }
    double lastDeltaTime() const { return lastDeltaTime_; }
    void setLastDeltaTime(double time) { lastDeltaTime_ = time; }
    bool isDragging() const { return isDragging_; }
    void setIsDragging(bool flag) { isDragging_ = flag; }
    // With momentum allowed along a coordinate its visible range may leave the global range.
    bool allowsMomentumX() const { return allowsMomentumX_; }
    void setAllowsMomentumX(bool flag) { allowsMomentumX_ = flag; }
    bool allowsMomentumY() const { return allowsMomentumY_; }
    void setAllowsMomentumY(bool flag) { allowsMomentumY_ = flag; }
    // Either; setting sets both.
    bool allowsMomentum() const { return allowsMomentumX_ || allowsMomentumY_; }
    void setAllowsMomentum(bool flag) { allowsMomentumX_ = allowsMomentumY_ = flag; }
    // The momentum and bounce animations queued since the last touch-down that have not finished. The
    // operations hold this plot space (the engine binds objects strongly), so the list refers to them
    // weakly: one the engine lets go of without finishing (superseded, cancelled) drops out by itself.
    std::vector<std::shared_ptr<ChartAnimationOperation>> animations() const;
    void setAnimations(const std::vector<std::shared_ptr<ChartAnimationOperation>>& newAnimations);
    ChartAnimationCurve momentumAnimationCurve() const { return momentumAnimationCurve_; }
    void setMomentumAnimationCurve(ChartAnimationCurve curve) { momentumAnimationCurve_ = curve; }
    ChartAnimationCurve bounceAnimationCurve() const { return bounceAnimationCurve_; }
    void setBounceAnimationCurve(ChartAnimationCurve curve) { bounceAnimationCurve_ = curve; }
    // View units per second squared.
    CGFloat momentumAcceleration() const { return momentumAcceleration_; }
    void setMomentumAcceleration(CGFloat acceleration) { momentumAcceleration_ = acceleration; }
    CGFloat bounceAcceleration() const { return bounceAcceleration_; }
    void setBounceAcceleration(CGFloat acceleration) { bounceAcceleration_ = acceleration; }

    // --- Archiving: the base keys, then "ChartXYPlotSpace.*" (ranges, scale types, momentum flags,
    // curves, accelerations). Decoding stores ranges and types without constraint or notification; a
    // single "ChartXYPlotSpace.allowsMomentum" flag, when present, sets both momentum flags. ---
    std::string classForCoder() const override { return "ChartXYPlotSpace"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    struct Axis;
    Axis axisFor(ChartCoordinate coordinate);
    void setRange(ChartCoordinate coordinate, const std::shared_ptr<ChartPlotRange>& range);
    void setGlobalRange(ChartCoordinate coordinate, const std::shared_ptr<ChartPlotRange>& newGlobalRange);
    void setScaleTypeOf(ChartCoordinate coordinate, ChartScaleType newScaleType);
    // The view point of a plot point of decimals or doubles; the zero point without a plot area.
    template <class Number>
    CGPoint viewPointOf(const Number* plotPoint) const;
    void postMappingChange();
    void postGraphNeedsRedraw();
    void resetInteractionState();
    // The event's point in the plot area.
    CGPoint interactionPointInPlotArea(CGPoint graphPoint) const;
    // Queues an animation of "xRange" or "yRange" and keeps the operation in `animations`.
    void queueRangeAnimation(ChartCoordinate coordinate, const std::shared_ptr<ChartPlotRange>& from,
                             const std::shared_ptr<ChartPlotRange>& to, double duration, double delay,
                             ChartAnimationCurve curve);
    // The momentum of a release at `point`: fills the shifts, speeds and accelerations of x and y and
    // returns the time.
    CGFloat releaseMomentum(UIEvent* event, CGPoint point, NSDecimal shift[2], CGFloat speed[2], CGFloat acceleration[2]);

    std::shared_ptr<ChartPlotRange> xRange_;
    std::shared_ptr<ChartPlotRange> yRange_;
    std::shared_ptr<ChartPlotRange> globalXRange_;
    std::shared_ptr<ChartPlotRange> globalYRange_;
    ChartScaleType xScaleType_ = ChartScaleTypeLinear;
    ChartScaleType yScaleType_ = ChartScaleTypeLinear;
    CGPoint lastDragPoint_{0.0, 0.0};
    CGPoint lastDisplacement_{0.0, 0.0};
    double lastDragTime_ = 0.0;
    double lastDeltaTime_ = 0.0;
    bool isDragging_ = false;
    bool allowsMomentumX_ = false;
    bool allowsMomentumY_ = false;
    std::vector<std::weak_ptr<ChartAnimationOperation>> animations_;
    ChartAnimationCurve momentumAnimationCurve_ = ChartAnimationCurveQuadraticOut;
    ChartAnimationCurve bounceAnimationCurve_ = ChartAnimationCurveQuadraticOut;
    CGFloat momentumAcceleration_ = 2000.0;
    CGFloat bounceAcceleration_ = 3000.0;
};
