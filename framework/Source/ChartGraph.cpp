#include "framework/Source/ChartGraph.h"

namespace {

const NSCodingRegistrar<ChartGraph> registrar("ChartGraph");

}  // namespace

std::string ChartGraph::classForCoder() const { return "ChartGraph"; }
