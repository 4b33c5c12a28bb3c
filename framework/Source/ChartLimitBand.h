#pragma once
// ChartLimitBand: a plot range painted with a fill. An axis keeps a list of them and paints each as a
// band across the plot area, behind the plots, on its next drawing pass.
//
// Both the range and the fill are held as given (not copied); copy() gives a band of copies.

#include <memory>
#include <string>

#include "platform/foundation/NSCoding.h"

class ChartFill;
class ChartPlotRange;

class ChartLimitBand : public NSCoding {
public:
    // initWithRange:fill: -- either may be null.
    ChartLimitBand(std::shared_ptr<ChartPlotRange> newRange, std::shared_ptr<ChartFill> newFill);
    // initWithCoder: -- "ChartLimitBand.range" and "ChartLimitBand.fill".
    explicit ChartLimitBand(NSCoder& coder);

    static std::shared_ptr<ChartLimitBand> limitBandWithRange(std::shared_ptr<ChartPlotRange> newRange,
                                                               std::shared_ptr<ChartFill> newFill);

    // The band's extent along the axis coordinate.
    const std::shared_ptr<ChartPlotRange>& range() const { return range_; }
    void setRange(std::shared_ptr<ChartPlotRange> newRange) { range_ = std::move(newRange); }
    const std::shared_ptr<ChartFill>& fill() const { return fill_; }
    void setFill(std::shared_ptr<ChartFill> newFill) { fill_ = std::move(newFill); }

    // A new band holding copies of the range and the fill.
    std::shared_ptr<ChartLimitBand> copy() const;

    // "<<ChartLimitBand: 0x...> with range: <range> and fill: <fill>>", "(null)" for a missing part.
    std::string description() const;

    std::string classForCoder() const override { return "ChartLimitBand"; }
    void encodeWithCoder(NSCoder& coder) const override;

private:
    std::shared_ptr<ChartPlotRange> range_;
    std::shared_ptr<ChartFill> fill_;
};
