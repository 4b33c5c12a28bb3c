#pragma once
// ChartPlotDataSource: the outside object from which a plot (ChartPlot.h) takes its records. A plot
// does not own its data source. Main thread only.
//
// Only the record count is required. Every other operation is optional: its default answers "does not
// answer" (an empty optional), and the plot then asks the next form in its order of preference
// (ChartPlot::numbersFromDataSourceForField). Where a range form and a per-record form exist, the plot
// asks the range form first. Field numbers are the plot kind's own (0 x and 1 y for a scatter plot).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/Source/ChartNumericData.h"
#include "framework/Source/ChartPlotCacheEntry.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRange.h"

class ChartPlot;

// Numbers for one field (or, two-dimensional, for every field) as a data source may give them: nothing
// (nil), a typed buffer (a null pointer is nil too), raw bytes of doubles in host order, or number
// objects, in which a null element is a record without a value.
using ChartPlotNumbers = std::variant<std::monostate, std::shared_ptr<ChartNumericData>, ChartNumericData::Bytes,
                                      ChartNumericData::NumberArray>;

class ChartPlotDataSource {
public:
    virtual ~ChartPlotDataSource() = default;

    // How many records the plot shows.
    virtual uint64_t numberOfRecordsForPlot(ChartPlot* plot) = 0;

    // One field's numbers for the records of the range, one number object per record (null: no value).
    virtual std::optional<ChartNumericData::NumberArray> numbersForPlot(ChartPlot* plot, uint64_t field,
                                                                        NSRange indexRange)
    {
        return std::nullopt;
    }
    // One record's number; a null pointer is nil (the record has no value).
    virtual std::optional<std::shared_ptr<NSNumber>> numberForPlot(ChartPlot* plot, uint64_t field,
                                                                   uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // One double per record of the range. The plot copies them at once; the span need only stay valid
    // for the call. Records the span does not reach (an empty span: all of them) have no value.
    virtual std::optional<std::span<const double>> doublesForPlot(ChartPlot* plot, uint64_t field, NSRange indexRange)
    {
        return std::nullopt;
    }
    // One record's double (NaN: no value).
    virtual std::optional<double> doubleForPlot(ChartPlot* plot, uint64_t field, uint64_t recordIndex)
    {
        return std::nullopt;
    }
    // One field's numbers for the range in any of the forms of ChartPlotNumbers.
    virtual std::optional<ChartPlotNumbers> dataForPlot(ChartPlot* plot, uint64_t field, NSRange indexRange)
    {
        return std::nullopt;
    }
    // Every field at once: a two-dimensional ChartNumericData, one row per record and one column per
    // field. Any other answer makes the plot ask field by field.
    virtual std::optional<ChartPlotNumbers> dataForPlot(ChartPlot* plot, NSRange indexRange)
    {
        return std::nullopt;
    }
    // Label layers for the records of the range: a layer, the nil-data entry (nil: the plot makes its
    // own label) or the null entry (no label).
    virtual std::optional<std::vector<ChartPlotCacheEntry>> dataLabelsForPlot(ChartPlot* plot, NSRange indexRange)
    {
        return std::nullopt;
    }
    // One record's label, as in dataLabelsForPlot; an empty layer pointer is nil.
    virtual std::optional<ChartPlotCacheEntry> dataLabelForPlot(ChartPlot* plot, uint64_t recordIndex)
    {
        return std::nullopt;
    }
};
