#pragma once
// ChartAxisDelegate: what an axis asks and tells its layer delegate (CALayer::setDelegate). Every message
// is optional: the vetoes answer "does not answer" (an empty optional) by default, and the selection
// messages are sent only when the matching respondsTo... answers true. The axis does not own its
// delegate. Main thread only.

#include <optional>

#include "framework/Source/ChartAxisLabelSet.h"
#include "platform/graphics/CALayer.h"

class ChartAxis;
class ChartAxisLabel;
class UIEvent;

class ChartAxisDelegate : public CALayerDelegate {
public:
    // False cancels a relabel; the axis is then no longer marked.
    virtual std::optional<bool> axisShouldRelabel(ChartAxis* axis) { return std::nullopt; }
    // After a relabel finished.
    virtual void axisDidRelabel(ChartAxis* axis) {}
    // False leaves the major (minor) labels as they are.
    virtual std::optional<bool> axisShouldUpdateAxisLabelsAtLocations(ChartAxis* axis, const ChartTickLocationSet& locations)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> axisShouldUpdateMinorAxisLabelsAtLocations(ChartAxis* axis,
                                                                          const ChartTickLocationSet& locations)
    {
        return std::nullopt;
    }

    // A touch went down on a shown major (minor) label; the plain message comes first.
    virtual bool respondsToAxisLabelWasSelected() const { return false; }
    virtual bool respondsToAxisLabelWasSelectedWithEvent() const { return false; }
    virtual bool respondsToAxisMinorTickLabelWasSelected() const { return false; }
    virtual bool respondsToAxisMinorTickLabelWasSelectedWithEvent() const { return false; }
    virtual void axisLabelWasSelected(ChartAxis* axis, ChartAxisLabel* label) {}
    virtual void axisLabelWasSelectedWithEvent(ChartAxis* axis, ChartAxisLabel* label, UIEvent* event) {}
    virtual void axisMinorTickLabelWasSelected(ChartAxis* axis, ChartAxisLabel* label) {}
    virtual void axisMinorTickLabelWasSelectedWithEvent(ChartAxis* axis, ChartAxisLabel* label, UIEvent* event) {}
};
