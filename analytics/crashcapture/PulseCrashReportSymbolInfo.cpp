/*
 * Builds the immutable symbol record, moving the name in and storing both addresses as given.
 */
#include "analytics/crashcapture/PulseCrashReportSymbolInfo.h"

#include <utility>

PulseCrashReportSymbolInfo::PulseCrashReportSymbolInfo(std::string symbolName, uint64_t startAddress, uint64_t endAddress)
    : symbolName_(std::move(symbolName))
    , startAddress_(startAddress)
    , endAddress_(endAddress)
{
}
