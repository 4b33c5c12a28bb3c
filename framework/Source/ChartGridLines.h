#pragma once
// ChartGridLines: draws one axis's major or minor grid lines, for an axis that keeps separate layers.
// The axis makes it and puts it into the plot area's grid-line group of its kind; the group owns it.
// The axis is not owned: a layer whose axis is gone draws nothing. Main thread only.

#include <memory>

#include "framework/Source/ChartLayer.h"

class ChartAxis;

class ChartGridLines : public ChartLayer {
public:
    ChartGridLines() : ChartGridLines(CGRectZero) {}
    // No axis, minor; redraws when its bounds change.
    explicit ChartGridLines(CGRect newFrame);
    ChartGridLines(const ChartGridLines& layer, InitWithLayer tag);

    // Null when none or gone.
    std::shared_ptr<ChartAxis> axis() const { return axis_.lock(); }
    // A changed axis is stored and the layer redisplays.
    void setAxis(const std::shared_ptr<ChartAxis>& newAxis);
    bool isMajor() const { return major_; }
    void setMajor(bool flag) { major_ = flag; }

    // Nothing while hidden or without an axis; otherwise the axis draws its grid lines of this kind.
    void renderAsVectorInContext(const CGContextRef& context) override;

    // "ChartGridLines.axis" (conditional) and "ChartGridLines.major" after the base keys.
    std::string classForCoder() const override { return "ChartGridLines"; }
    void encodeWithCoder(NSCoder& coder) const override;
    void initWithCoder(NSCoder& coder) override;

private:
    std::weak_ptr<ChartAxis> axis_;
    bool major_ = false;
};
