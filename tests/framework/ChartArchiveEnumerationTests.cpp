// A number that a chart archive holds for an enumeration is checked before it becomes one: a number that
// names no case fails the decoding as a damaged archive does, rather than reaching the drawing code.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPieChart.h"
#include "framework/Source/ChartTradingRangePlot.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartArchiveEnumerationTest : public TrxTest {};

TEST_F(ChartArchiveEnumerationTest, ANumberThatNamesNoCaseFailsTheDecoding)
{
    // Each case names the archive key to overwrite, a number that names no case for it, a builder
    // for a fresh object and a decoder into the object's type.
    struct Case {
        const char* key;
        int64_t unknown;
        std::function<std::shared_ptr<NSCoding>()> make;
        std::function<bool(const Value&, NSError*)> decodes;
    };
    // The null pointer passed in only carries its type. The returned function reports whether
    // decoded<T> produced an object.
    auto as = [](auto typed) {
        using T = typename decltype(typed)::element_type;
        return std::function<bool(const Value&, NSError*)>([](const Value& archive, NSError* error) { return decoded<T>(archive, error) != nullptr; });
    };
    const auto lineStyle = [] { return ChartLineStyle::lineStyle(); };
    const auto plotSpace = [] { return std::make_shared<ChartXYPlotSpace>(); };
    const auto axis = [] { return std::make_shared<ChartXYAxis>(); };
    // The numbers include values just past the last case, negatives, and one above the largest
    // 32-bit signed value.
    const Case cases[] = {
        {"ChartLineStyle.lineCap", 3, lineStyle, as(std::shared_ptr<ChartLineStyle>())},
        {"ChartLineStyle.lineJoin", -1, lineStyle, as(std::shared_ptr<ChartLineStyle>())},
        {"ChartXYPlotSpace.xScaleType", 2, plotSpace, as(std::shared_ptr<ChartXYPlotSpace>())},
        {"ChartXYPlotSpace.bounceAnimationCurve", 32, plotSpace, as(std::shared_ptr<ChartXYPlotSpace>())},
        {"ChartAxis.coordinate", 2, axis, as(std::shared_ptr<ChartXYAxis>())},
        {"ChartAxis.tickDirection", -2, axis, as(std::shared_ptr<ChartXYAxis>())},
        {"ChartAxis.labelingPolicy", 3541320848, axis, as(std::shared_ptr<ChartXYAxis>())},
        {"ChartPieChart.sliceDirection", 2, [] { return std::make_shared<ChartPieChart>(); }, as(std::shared_ptr<ChartPieChart>())},
        {"ChartTradingRangePlot.plotStyle", 2, [] { return std::make_shared<ChartTradingRangePlot>(); },
         as(std::shared_ptr<ChartTradingRangePlot>())},
    };
    for (const Case& c : cases) {
        // Each case archives a fresh object with its default settings.
        Value archive = archiveOf(c.make());
        // Decoding must succeed before the change, so any failure afterwards comes from the
        // replaced number alone.
        ASSERT_TRUE(c.decodes(archive, nullptr)) << "case " << c.key << ": the archive as written decodes";
        // The key must already be written, so the assignment below replaces a value the decoder
        // reads.
        ASSERT_TRUE(rootEntries(archive).get(c.key)) << "case " << c.key;
        rootEntries(archive)[c.key] = Value(static_cast<long long>(c.unknown));
        NSError error;
        EXPECT_FALSE(c.decodes(archive, &error)) << "case " << c.key;
        // The failure is the same read-corrupt error a damaged archive gives.
        EXPECT_EQ(error.code, NSCoderReadCorruptError) << "case " << c.key;
    }
}

}  // namespace
