#pragma once
// ChartPlotCacheEntry: one entry of a plot's per-record arrays (ChartPlot::cachedArrayForKey): the
// fills, line styles, symbols and label layers that data sources give record by record, and the two
// markers for a record without its own object -- the null entry (nothing given, or "show nothing")
// and the nil-data entry (the data source was asked and answered nil: the plot uses its default).
//
// A default-made entry is the null entry, so an array of n fresh entries holds n null entries. An
// entry holding an empty pointer counts as the null entry. Objects are shared, not copied.

#include <memory>
#include <variant>

class ChartFill;
class ChartLayer;
class ChartLineStyle;
class ChartPlotSymbol;

struct ChartNullEntry {
    friend bool operator==(ChartNullEntry, ChartNullEntry) = default;
};
struct ChartNilDataEntry {
    friend bool operator==(ChartNilDataEntry, ChartNilDataEntry) = default;
};

using ChartPlotCacheEntry = std::variant<ChartNullEntry, ChartNilDataEntry, std::shared_ptr<ChartFill>,
                                         std::shared_ptr<ChartLineStyle>, std::shared_ptr<ChartPlotSymbol>,
                                         std::shared_ptr<ChartLayer>>;

// The null entry, or an object entry whose pointer is empty.
bool ChartCacheEntryIsNull(const ChartPlotCacheEntry& entry);
// The nil-data placeholder.
inline bool ChartCacheEntryIsNilData(const ChartPlotCacheEntry& entry)
{
    return std::holds_alternative<ChartNilDataEntry>(entry);
}
// The object of kind T held by the entry; null for a marker or an object of another kind.
template <class T>
std::shared_ptr<T> ChartCacheEntryObject(const ChartPlotCacheEntry& entry)
{
    if (const auto* object = std::get_if<std::shared_ptr<T>>(&entry)) return *object;
    return nullptr;
}
