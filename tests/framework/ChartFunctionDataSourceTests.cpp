// The function data source: how many samples a plot's width asks for, where they lie, how scrolling
// adds only the new ones, the data range, and following the plot's bounds and plot space.

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/Source/ChartFunctionDataSource.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartScatterPlot.h"
#include "framework/Source/ChartUtilities.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSException.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using chart_test::cachedText;

// Location and length pass through decimals, so the range covers location to location + length.
std::shared_ptr<ChartPlotRange> functionRange(double location, double length)
{
    return ChartPlotRange::plotRangeWithLocation(ChartDecimalFromDouble(location), ChartDecimalFromDouble(length));
}

class ChartFunctionDataSourceTest : public TrxTest {
protected:
    // A plot `width` points wide over x `location` .. `location + length`, sampled from f(x) = 2x.
    void make(double width, double location, double length)
    {
        // Each call replaces the space, plot and source, so every row of a looped test starts from
        // nothing.
        space = std::make_shared<ChartXYPlotSpace>();
        space->setXRange(functionRange(location, length));
        plot = std::make_shared<ChartScatterPlot>(CGRectMake(0, 0, width, 50));
        plot->setPlotSpace(space);
        // The lambda counts its calls so tests can tell how many samples were computed. It
        // captures this, so it reads the fixture's counter.
        source = ChartFunctionDataSource::dataSourceForPlot(plot, [this](double x) {
            ++calls;
            return 2.0 * x;
        });
    }

    std::shared_ptr<ChartXYPlotSpace> space;
    std::shared_ptr<ChartScatterPlot> plot;
    std::shared_ptr<ChartFunctionDataSource> source;
    // make never resets this counter, so tests zero it themselves before each measurement.
    int calls = 0;
};

TEST_F(ChartFunctionDataSourceTest, TheWidthAndResolutionSetTheNumberOfSamples)
{
    struct Case {
        const char* name;
        double width, resolution;
        uint64_t records;
    };
    // The counts fit ceil(width / resolution) + 1. For example, 95 / 10 = 9.5 rounds up to 10,
    // giving 11, and a zero width gives no samples at all.
    const Case cases[] = {{"100 points, resolution 1", 100, 1, 101},
                          {"100 points, resolution 10", 100, 10, 11},
                          {"95 points, resolution 10", 95, 10, 11},
                          {"no width", 0, 1, 0}};
    for (const Case& c : cases) {
        make(c.width, 0, 10);
        source->setResolution(c.resolution);
        EXPECT_EQ(plot->cachedDataCount(), c.records) << "case " << c.name;
        EXPECT_EQ(source->numberOfRecordsForPlot(plot.get()), c.records) << "case " << c.name;
    }
    ChartScatterPlot other;
    // A plot the source was not made for is given zero records.
    EXPECT_EQ(source->numberOfRecordsForPlot(&other), 0u);
    EXPECT_EQ(plot->cachePrecision(), ChartPlotCachePrecisionDouble);
}

TEST_F(ChartFunctionDataSourceTest, SamplesSpanTheVisibleRangeEndToEnd)
{
    make(10, 0, 10);
    // Eleven samples run from 0 to 10 with a spacing of 1, yet cachedStep is 10 / 11, the range
    // length over the sample count, and that step sizes the extensions below.
    EXPECT_EQ(cachedText(*plot, 0), "0 1 2 3 4 5 6 7 8 9 10");
    // Field 1 holds f(x) = 2x for each sampled x.
    EXPECT_EQ(cachedText(*plot, 1), "0 2 4 6 8 10 12 14 16 18 20");
    EXPECT_DOUBLE_EQ(source->cachedStep(), 10.0 / 11.0);

    // A data range cuts the samples to its part of the x range.
    make(10, -10, 20);
    // The data range 0..5 clips the visible -10..10, so the eleven samples are spread across it at
    // a spacing of 0.5.
    source->setDataRange(functionRange(0, 5));
    EXPECT_EQ(cachedText(*plot, 0), "0 0.5 1 1.5 2 2.5 3 3.5 4 4.5 5");
    source->setDataRange(functionRange(-20, 40));   // covers the samples: nothing is asked
    const int before = calls;
    // A still wider data range also covers the samples, so the function is not called.
    source->setDataRange(functionRange(-20, 41));
    EXPECT_EQ(calls, before);
}

TEST_F(ChartFunctionDataSourceTest, ScrollingComputesOnlyTheNewSamplesWhileAJumpStartsOver)
{
    make(10, 0, 10);
    ASSERT_EQ(calls, 11);
    calls = 0;
    space->setXRange(functionRange(3, 10));   // 3 beyond the samples: ceil(3 / (10/11)) = 4 more at the end
    EXPECT_EQ(calls, 4);
    // Eleven existing samples plus four new ones make 15 records.
    EXPECT_EQ(plot->cachedDataCount(), 15u);
    EXPECT_EQ(cachedText(*plot, 0).substr(0, 22), "0 1 2 3 4 5 6 7 8 9 10");
    // The range grows by the step as a decimal of six fraction digits.
    EXPECT_NEAR(plot->cachedDoubleForField(0, 14), 10.0 + 4 * 10.0 / 11.0, 1e-5);

    calls = 0;
    space->setXRange(functionRange(-1, 10));   // 1 before: ceil(1 / (10/11)) = 2 more at the start
    EXPECT_EQ(calls, 2);
    // Fifteen samples plus two new ones make 17 records.
    EXPECT_EQ(plot->cachedDataCount(), 17u);
    // The first new sample lies two steps before 0, at -2 × 10/11 = -20/11.
    EXPECT_NEAR(plot->cachedDoubleForField(0, 0), -20.0 / 11.0, 1e-5);
    EXPECT_EQ(plot->cachedDoubleForField(0, 2), 0.0) << "the old first sample moved up, unchanged";

    calls = 0;
    // The range 2..7 lies within the sampled span, which runs from -20/11 to about 13.6.
    space->setXRange(functionRange(2, 5));   // inside the samples: nothing
    EXPECT_EQ(calls, 0);

    // A range that does not touch the samples is sampled anew: 11 calls cover 100..110.
    space->setXRange(functionRange(100, 10));   // far away: sampled again from scratch
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(cachedText(*plot, 0), "100 101 102 103 104 105 106 107 108 109 110");
}

TEST_F(ChartFunctionDataSourceTest, ResolutionChangesResampleAndBadResolutionsFail)
{
    make(10, 0, 10);
    calls = 0;
    source->setResolution(1.0);
    EXPECT_EQ(calls, 0) << "the same resolution does nothing";
    // With a resolution of 5 over 10 points, ceil(10 / 5) + 1 = 3 samples lie at 0, 5 and 10.
    source->setResolution(5.0);
    EXPECT_EQ(plot->cachedDataCount(), 3u);
    EXPECT_EQ(cachedText(*plot, 0), "0 5 10");
    // Zero and negative resolutions raise an exception, and the resolution stays at 5.
    for (double bad : {0.0, -1.0}) {
        try {
            source->setResolution(bad);
            ADD_FAILURE() << "case " << bad << ": nothing raised";
        } catch (const NSException& e) {
            EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: newResolution > ChartFloat(0.0)");
        }
        EXPECT_EQ(source->resolution(), 5.0);
    }
    EXPECT_THROW(ChartFunctionDataSource::dataSourceForPlot(plot, nullptr), NSException);
    try {
        (void)ChartFunctionDataSource::dataSourceForPlot(std::make_shared<chart_test::TwoFieldPlot>(), [](double x) { return x; });
        ADD_FAILURE() << "a plot that is not a scatter plot was taken";
    } catch (const NSException& e) {
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: [plot isKindOfClass:[ChartScatterPlot class]]");
    }
}

TEST_F(ChartFunctionDataSourceTest, ItFollowsTheBoundsAndAReplacedPlotSpaceUntilDestroyed)
{
    make(10, 0, 10);
    // A width of 20 gives ceil(20 / 1) + 1 = 21 samples.
    plot->setBounds(CGRectMake(0, 0, 20, 50));   // wider: more samples
    EXPECT_EQ(plot->cachedDataCount(), 21u);
    plot->setBounds(CGRectMake(0, 0, 5, 50));   // narrower: the samples stay
    EXPECT_EQ(plot->cachedDataCount(), 21u);

    auto replacement = std::make_shared<ChartXYPlotSpace>();
    replacement->setXRange(functionRange(50, 10));
    plot->setPlotSpace(replacement);
    // Switching spaces resamples from the new space's range, so the first x becomes 50.
    EXPECT_EQ(plot->cachedDoubleForField(0, 0), 50.0);
    calls = 0;
    // After the switch, changes to the old space reach no samples.
    space->setXRange(functionRange(-40, 10));   // the old space is no longer followed
    EXPECT_EQ(calls, 0);
    replacement->setXRange(functionRange(52, 10));
    EXPECT_GT(calls, 0);

    // Once the source is destroyed, the plot's data source is empty, and no later range, bounds or
    // space change calls the function.
    source.reset();
    EXPECT_FALSE(plot->dataSource());
    calls = 0;
    replacement->setXRange(functionRange(70, 10));
    plot->setBounds(CGRectMake(0, 0, 40, 50));
    plot->setPlotSpace(space);
    EXPECT_EQ(calls, 0);
}

}  // namespace
