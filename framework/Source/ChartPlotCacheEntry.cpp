/*
 * Tells whether a plot cache entry is empty: the null marker, or an object alternative holding a
 * null pointer.
 */
#include "framework/Source/ChartPlotCacheEntry.h"

bool ChartCacheEntryIsNull(const ChartPlotCacheEntry& entry)
{
    return std::visit(
        [](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            // The nil-data marker counts as given, not null.
            if constexpr (std::is_same_v<Held, ChartNullEntry>) return true;
            else if constexpr (std::is_same_v<Held, ChartNilDataEntry>) return false;
            else return held == nullptr;
        },
        entry);
}
