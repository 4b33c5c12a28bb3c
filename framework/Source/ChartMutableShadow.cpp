/*
 * Registers the mutable shadow under its archive name, builds empty ones, and archives them under
 * that same name.
 */
#include "framework/Source/ChartMutableShadow.h"

namespace {

const NSCodingRegistrar<ChartMutableShadow> registrarOfChartMutableShadow("ChartMutableShadow");

}  // namespace

std::shared_ptr<ChartMutableShadow> ChartMutableShadow::shadow() { return std::make_shared<ChartMutableShadow>(); }

std::string ChartMutableShadow::classForCoder() const { return "ChartMutableShadow"; }
