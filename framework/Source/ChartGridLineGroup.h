#pragma once
// ChartGridLineGroup: the plot area's shared layer for one kind of grid line (major or minor). It draws
// the grid lines of every axis of the plot area's axis set that does not keep separate layers, and holds
// the ChartGridLines layers of the axes that do. The plot area owns it and is not owned by it. Main
// thread only.

#include <memory>

#include "framework/Source/ChartLayer.h"

class ChartPlotArea;

class ChartGridLineGroup : public ChartLayer {
public:
    ChartGridLineGroup() : ChartGridLineGroup(CGRectZero) {}
    // No plot area, minor; redraws when its bounds change.
    explicit ChartGridLineGroup(CGRect newFrame);
    ChartGridLineGroup(const ChartGridLineGroup& layer, InitWithLayer tag);

    // Null when none or gone.
    std::shared_ptr<ChartPlotArea> plotArea() const { return plotArea_.lock(); }
    // A changed plot area is stored; a new one (not null) redisplays the group.
    void setPlotArea(const std::shared_ptr<ChartPlotArea>& newPlotArea);
    bool isMajor() const { return major_; }
    void setMajor(bool flag) { major_ = flag; }

    // Nothing while hidden; otherwise each axis of the plot area's axis set without separate layers,
    // in order, draws its grid lines of this kind.
    void renderAsVectorInContext(const CGContextRef& context) override;

    // "ChartGridLineGroup.plotArea" (conditional) and "ChartGridLineGroup.major" after the base keys.
    std::string classForCoder() const override { return "ChartGridLineGroup"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    std::weak_ptr<ChartPlotArea> plotArea_;
    bool major_ = false;
};
