/*
 * Registers the mutable line style under its archive class name and makes fresh mutable styles
 * that start with the ChartLineStyle defaults.
 */
#include "framework/Source/ChartMutableLineStyle.h"

namespace {

const NSCodingRegistrar<ChartMutableLineStyle> registrarOfChartMutableLineStyle("ChartMutableLineStyle");

}  // namespace

std::shared_ptr<ChartMutableLineStyle> ChartMutableLineStyle::lineStyle() { return std::make_shared<ChartMutableLineStyle>(); }

std::string ChartMutableLineStyle::classForCoder() const { return "ChartMutableLineStyle"; }
