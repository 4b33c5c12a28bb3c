#include "framework/Source/ChartLegend.h"

#include "platform/foundation/NSCoder.h"

namespace {

const NSCodingRegistrar<ChartLegend> registrar("ChartLegend");

}  // namespace

ChartLegend::ChartLegend(CGRect newFrame) : ChartBorderedLayer(newFrame) {}
