#pragma once
// ChartPlotSpaceAnnotation: pins its content layer to a data point of a plot space (the anchor plot
// point, one number per coordinate, x first) and follows the plot space's mapping. Plots place their
// data labels this way.
//
// Like every annotation it is placed by its host layer (ChartAnnotationHostLayer.h) when it is added
// and whenever the host lays out. A change of the plot space's mapping (its ranges or scale types) does
// not move the content at once: it only asks the content layer's superlayer to lay out again, and the
// content moves at that layout.
//
// The annotation owns its plot space (as a plot owns its own); the host is not owned. It stops
// observing when it goes. An annotation restored from an archive is placed whenever its host lays out
// but does not follow mapping changes. Main thread only, with the layer tree.

#include <memory>
#include <string>
#include <vector>

#include "framework/Source/ChartAnnotation.h"

class ChartPlotSpace;
class NSNotificationCenter;
class NSNumber;

class ChartPlotSpaceAnnotation : public ChartAnnotation {
public:
    using PlotPoint = std::vector<std::shared_ptr<NSNumber>>;

    // init: there is no plot space, which fails the parameter assertion "newPlotSpace".
    ChartPlotSpaceAnnotation();
    // initWithPlotSpace:anchorPlotPoint: -- follows the plot space's mapping notification. A null plot
    // space fails the parameter assertion "newPlotSpace". An empty anchor plot point is none.
    ChartPlotSpaceAnnotation(const std::shared_ptr<ChartPlotSpace>& newPlotSpace, PlotPoint newAnchorPlotPoint);
    ~ChartPlotSpaceAnnotation() override;

    // Never null, except in an annotation decoded from an archive without one.
    const std::shared_ptr<ChartPlotSpace>& plotSpace() const { return plotSpace_; }
    // Empty: none, and the content is not placed.
    const PlotPoint& anchorPlotPoint() const { return anchorPlotPoint_; }
    // A point that differs (in count or by value) is stored and the content laid out again.
    void setAnchorPlotPoint(PlotPoint newAnchorPlotPoint);
    // Asks the content layer's superlayer to lay out again; nothing without one.
    void setContentNeedsLayout();

    // With a content layer, a host and an anchor plot point: the plot space maps the point into its
    // plot area, which is converted into the host; without a plot area the point is (0, 0). Then the
    // common placement (displacement, anchor point, rotation, pixel alignment). The point's count must
    // match the plot space's (its parameter assertion).
    void positionContentLayer() override;

    // The base keys, then "ChartPlotSpaceAnnotation.anchorPlotPoint" and
    // "ChartPlotSpaceAnnotation.plotSpace" (conditional). Decoding calls no setter and observes nothing.
    std::string classForCoder() const override { return "ChartPlotSpaceAnnotation"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    // The object the unarchiver makes before initWithCoder.
    struct Decoding {};
    explicit ChartPlotSpaceAnnotation(Decoding) {}
    friend struct ChartPlotSpaceAnnotationRegistration;

    PlotPoint anchorPlotPoint_;
    std::shared_ptr<ChartPlotSpace> plotSpace_;
    // The centre this annotation observes, so that it leaves the right one when it goes.
    std::weak_ptr<NSNotificationCenter> observedCenter_;
};
