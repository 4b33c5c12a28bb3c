/*
 * Tests the base plot's data-source bookkeeping, its plot space, and copying and archiving. A
 * counting source reports how often the plot asks for its record count, and a plot subclass logs
 * each index range passed to the reload hook. The first test follows one plot through the
 * following steps: no source, then a new source, a repeated reload, the same source again, a
 * forced reload with a new count, and a source that has been released. The second test releases
 * the outside reference to a plot space and then checks the plot, a layer copy and a decoded
 * archive.
 */
#include "framework/Source/ChartPlot.h"

#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartPlotDataSource.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpace.h"
#include "tests/framework/ChartDrawingSupport.h"

namespace {

using namespace chart_test;

// records is the count handed back to the plot, and asked counts the calls, so a test can tell
// whether a reload reached the source.
class CountingDataSource : public ChartPlotDataSource {
public:
    uint64_t records = 3;
    int asked = 0;
    uint64_t numberOfRecordsForPlot(ChartPlot*) override
    {
        ++asked;
        return records;
    }
};

// Notes the ranges the plot reloads.
class LoadingPlot : public ChartPlot {
public:
    std::vector<NSRange> loaded;

protected:
    void reloadDataInIndexRange(NSRange indexRange) override
    {
        // The base reload runs first so the plot's own reloading still happens, and only then is
        // the range noted.
        ChartPlot::reloadDataInIndexRange(indexRange);
        loaded.push_back(indexRange);
    }
};

class ChartPlotTest : public ChartStyleTest {};

TEST_F(ChartPlotTest, ANewDataSourceMarksTheDataForReloadingAndTheReloadAsksItForItsRecords)
{
    auto plot = std::make_shared<LoadingPlot>();
    // With no source there is nothing pending, so the reload below leaves loaded empty.
    EXPECT_FALSE(plot->dataNeedsReloading());
    plot->reloadDataIfNeeded();
    EXPECT_TRUE(plot->loaded.empty());

    auto source = std::make_shared<CountingDataSource>();
    plot->setDataSource(source);
    EXPECT_EQ(plot->dataSource(), source);
    EXPECT_TRUE(plot->dataNeedsReloading());
    plot->reloadDataIfNeeded();
    // One question to the source, followed by a reload over all three records, which is location 0
    // and length 3.
    EXPECT_EQ(source->asked, 1);
    EXPECT_EQ(plot->loaded, std::vector<NSRange>{NSMakeRange(0, 3)});
    EXPECT_FALSE(plot->dataNeedsReloading());
    plot->reloadDataIfNeeded();
    // The mark was cleared by the first reload, so a second reloadDataIfNeeded does not ask again.
    EXPECT_EQ(source->asked, 1);

    // The same data source again changes nothing; a reload asked for reloads all the same.
    plot->setDataSource(source);
    EXPECT_FALSE(plot->dataNeedsReloading());
    source->records = 5;
    // reloadData ignores the mark and reads the new count, so the range becomes location 0 and
    // length 5.
    plot->reloadData();
    EXPECT_EQ(plot->loaded.back(), NSMakeRange(0, 5));

    // The plot does not hold its data source: once it is gone, a reload finds no records.
    source.reset();
    EXPECT_FALSE(plot->dataSource());
    plot->reloadData();
    // With the source gone the count is taken as zero, which gives the empty range at location 0.
    EXPECT_EQ(plot->loaded.back(), NSMakeRange(0, 0));
}

TEST_F(ChartPlotTest, APlotHoldsItsPlotSpaceAndHasNoSpanOfItsOwn)
{
    auto plot = std::make_shared<ChartPlot>(CGRectMake(0, 0, 10, 10));
    auto space = std::make_shared<ChartPlotSpace>();
    plot->setPlotSpace(space);
    const ChartPlotSpace* held = space.get();
    space.reset();
    // The pointer stays the same after the test drops its own reference, so the plot keeps the
    // space alive.
    EXPECT_EQ(plot->plotSpace().get(), held);
    // A base plot has no data of its own, so it reports no range for either coordinate.
    EXPECT_FALSE(plot->plotRangeForCoordinate(ChartCoordinateX));
    EXPECT_FALSE(plot->plotRangeForCoordinate(ChartCoordinateY));

    plot->setIdentifier(Value("records"));
    // This is the layer-copy constructor, and the copy shares the same plot space object rather
    // than holding a new one.
    ChartPlot copy(*plot, CALayer::InitWithLayer{});
    EXPECT_EQ(copy.plotSpace().get(), held);
    EXPECT_EQ(copy.identifier(), Value("records"));

    auto decodedPlot = archivedAndDecoded<ChartPlot>(plot);
    ASSERT_TRUE(decodedPlot);
    // typeid confirms that decoding rebuilds exactly a ChartPlot.
    EXPECT_EQ(typeid(*decodedPlot), typeid(ChartPlot));
    EXPECT_EQ(decodedPlot->identifier(), Value("records"));
}

}  // namespace
