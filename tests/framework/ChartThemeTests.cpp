// Themes: the registry of built-in themes, the graphs they build, their styling of frame and axes, and
// their archives.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartAxisSet.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFunctionDataSource.h"
#include "framework/Source/ChartLayer.h"
#include "framework/Source/ChartLineStyle.h"
#include "framework/Source/ChartPlotAreaFrame.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartScatterPlot.h"
#include "framework/Source/ChartTextStyle.h"
#include "framework/Source/ChartTheme.h"
#include "framework/Source/ChartXYAxis.h"
#include "framework/Source/ChartXYAxisSet.h"
#include "framework/Source/ChartXYGraph.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSException.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/support/ReferenceImage.h"
#include "platform/graphics/MainScreen.h"
#include "platform/graphics/UIImage.h"

namespace {

using chart_test::archivedAndDecoded;
using chart_test::archiveOf;
using chart_test::decoded;
using chart_test::nearColor;
using chart_test::rootEntries;

// The expected registry order, sorted by name; lookups must match these strings exactly.
const std::vector<std::string> kThemeNames = {"Dark Gradients", "Plain Black", "Plain White", "Slate", "Stocks"};

// Adds nothing to ChartStyleTest; the tests share its setup under their own suite name.
class ChartThemeTest : public ChartStyleTest {};

// Raises ChartException with the reason; the reason is returned for the caller's checks.
template <class F>
std::string chartExceptionReason(F&& f)
{
    try {
        f();
    } catch (const NSException& e) {
        // An NSException of any other name is reported as a failure, but its reason is still
        // returned.
        EXPECT_EQ(e.name(), ChartException);
        return e.reason();
    }
    // Reached only when f returns normally; this text can never equal an expected reason, so the
    // caller's comparison fails and shows it.
    return "(nothing raised)";
}

TEST_F(ChartThemeTest, TheRegistryHoldsTheFiveBuiltInThemesOrderedByNameAndMatchesNamesExactly)
{
    std::vector<std::string> names;
    // Names are collected in the registry's own order, so the comparison checks the order as well
    // as the members.
    for (const ChartThemeClass& c : ChartTheme::themeClasses()) names.push_back(c.name);
    EXPECT_EQ(names, kThemeNames);

    for (const std::string& name : kThemeNames) {
        const auto theme = ChartTheme::themeNamed(name);
        ASSERT_TRUE(theme) << "case " << name;
        EXPECT_EQ(theme->name(), name);
        // Compares pointers: each lookup must create a new theme object.
        EXPECT_NE(theme, ChartTheme::themeNamed(name)) << "case " << name << ": a new theme each time";
    }
    // Lookup is case-sensitive: the lowercase form of a registered name finds nothing.
    EXPECT_FALSE(ChartTheme::themeNamed("slate"));
    EXPECT_FALSE(ChartTheme::themeNamed("Unknown"));

    // Index 3 is Slate in the sorted order; registering it again must raise and leave the count
    // unchanged, as the last check shows.
    const ChartThemeClass slate = ChartTheme::themeClasses()[3];
    EXPECT_EQ(chartExceptionReason([&] { ChartTheme::registerTheme(slate); }),
              "Theme class already registered: ChartSlateTheme");
    EXPECT_EQ(ChartTheme::themeClasses().size(), kThemeNames.size());
}

TEST_F(ChartThemeTest, EveryBuiltInThemeBuildsAStyledXYGraph)
{
    for (const std::string& name : kThemeNames) {
        const std::shared_ptr<ChartGraph> graph = ChartTheme::themeNamed(name)->newGraph();
        ASSERT_TRUE(std::dynamic_pointer_cast<ChartXYGraph>(graph)) << "case " << name;
        // Every built-in theme gives the same 200 by 200 bounds and 60 points of padding on each
        // side.
        EXPECT_TRUE(CGRectEqualToRect(graph->bounds(), CGRectMake(0, 0, 200, 200))) << "case " << name;
        EXPECT_EQ(graph->paddingLeft(), 60.0);
        EXPECT_EQ(graph->paddingTop(), 60.0);
        EXPECT_EQ(graph->paddingRight(), 60.0);
        EXPECT_EQ(graph->paddingBottom(), 60.0);
        auto space = std::dynamic_pointer_cast<ChartXYPlotSpace>(graph->defaultPlotSpace());
        ASSERT_TRUE(space);
        // Both ranges start at -1 and end at 0, so each has length 1.
        for (const auto& range : {space->xRange(), space->yRange()}) {
            EXPECT_EQ(range->locationDouble(), -1.0) << "case " << name;
            EXPECT_EQ(range->endDouble(), 0.0) << "case " << name;
        }
        // The graph and its plot area frame each get a fill from every theme.
        EXPECT_TRUE(graph->fill()) << "case " << name;
        EXPECT_TRUE(graph->plotAreaFrame()->fill()) << "case " << name;
    }
}

TEST_F(ChartThemeTest, ThemesStyleFrameAndAxesAsTheirTableSays)
{
    // One row per theme, holding only the values that differ between themes.
    struct Case {
        std::string name;
        CGFloat cornerRadius;
        ChartRGBAColor border;
        CGFloat borderWidth;
        CGLineCap majorCap;
        ChartRGBAColor major;
        CGFloat majorWidth;
        ChartRGBAColor minor;
        CGFloat minorWidth;
        ChartRGBAColor text;
        CGFloat xMinorLabelSize;   // the y axis always takes the 12-point style
    };
    const ChartRGBAColor white{1, 1, 1, 1}, black{0, 0, 0, 1}, gray2{0.2, 0.2, 0.2, 1}, gray5{0.5, 0.5, 0.5, 1};
    // darkGray has all three components at one third.
    const ChartRGBAColor slateBlue{0.0, 0.25, 0.5, 1}, darkGray{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
    // The rows do not follow kThemeNames order; each is looked up by name.
    const Case cases[] = {
        {"Plain Black", 0, white, 1, kCGLineCapRound, white, 3, white, 3, white, 14},
        {"Plain White", 0, black, 1, kCGLineCapButt, gray5, 1, black, 1, black, 14},
        {"Stocks", 14, gray2, 0, kCGLineCapRound, white, 3, white, 3, white, 12},
        {"Slate", 5, gray2, 1, kCGLineCapSquare, slateBlue, 2, black, 1, black, 12},
        {"Dark Gradients", 10, gray2, 4, kCGLineCapSquare, gray5, 2, darkGray, 1, white, 12},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<ChartGraph> graph = ChartTheme::themeNamed(c.name)->newGraph();
        const auto& frame = graph->plotAreaFrame();
        EXPECT_EQ(frame->cornerRadius(), c.cornerRadius) << "case " << c.name;
        // Colours are compared component by component within 1e-6, so values such as one third
        // need not match exactly.
        EXPECT_TRUE(nearColor(frame->borderLineStyle()->lineColor()->cgColor(), c.border, 1e-6)) << "case " << c.name;
        EXPECT_EQ(frame->borderLineStyle()->lineWidth(), c.borderWidth) << "case " << c.name;

        auto axisSet = std::dynamic_pointer_cast<ChartXYAxisSet>(graph->axisSet());
        for (const auto& axis : {axisSet->xAxis(), axisSet->yAxis()}) {
            // The two axes are told apart by pointer identity with the axis set's x axis.
            const bool isX = axis == axisSet->xAxis();
            EXPECT_EQ(axis->labelingPolicy(), ChartAxisLabelingPolicyFixedInterval) << "case " << c.name;
            // Decimal values are compared through their text from chart_test::S.
            EXPECT_EQ(chart_test::S(axis->majorIntervalLength()), "0.5") << "case " << c.name;
            EXPECT_EQ(chart_test::S(axis->orthogonalCoordinateDecimal()), "0") << "case " << c.name;
            EXPECT_EQ(axis->tickDirection(), ChartSignNone);
            EXPECT_EQ(axis->minorTicksPerInterval(), 4u);
            EXPECT_EQ(axis->majorTickLength(), 7.0);
            EXPECT_EQ(axis->minorTickLength(), 5.0);
            // The axis line and the major ticks share one width in every row.
            EXPECT_EQ(axis->axisLineStyle()->lineWidth(), c.majorWidth) << "case " << c.name;
            const auto& major = axis->majorTickLineStyle();
            EXPECT_EQ(major->lineCap(), c.majorCap) << "case " << c.name;
            EXPECT_EQ(major->lineWidth(), c.majorWidth) << "case " << c.name;
            EXPECT_TRUE(nearColor(major->lineColor()->cgColor(), c.major, 1e-6)) << "case " << c.name;
            EXPECT_EQ(axis->minorTickLineStyle()->lineWidth(), c.minorWidth) << "case " << c.name;
            EXPECT_TRUE(nearColor(axis->minorTickLineStyle()->lineColor()->cgColor(), c.minor, 1e-6)) << "case " << c.name;
            // Label and title sizes are 14 for every theme, so they are not in the table.
            EXPECT_EQ(axis->labelTextStyle()->fontSize(), 14.0) << "case " << c.name;
            EXPECT_EQ(axis->titleTextStyle()->fontSize(), 14.0) << "case " << c.name;
            EXPECT_TRUE(nearColor(axis->labelTextStyle()->color()->cgColor(), c.text, 1e-6)) << "case " << c.name;
            // Only the x axis's minor tick labels vary by theme; the y axis's are 12 in every row.
            EXPECT_EQ(axis->minorTickLabelTextStyle()->fontSize(), isX ? c.xMinorLabelSize : 12.0) << "case " << c.name;
        }
    }
}

TEST_F(ChartThemeTest, SlateStylesEveryAxisWhilePlainBlackStylesOnlyXAndY)
{
    struct Case {
        const char* name;
        bool thirdAxisStyled;
    };
    for (const Case c : {Case{"Slate", true}, Case{"Plain Black", false}}) {
        // The graph is built directly, not through newGraph, so a third axis can be added before
        // the theme is applied.
        auto graph = ChartGraph::create<ChartXYGraph>(CGRectMake(0, 0, 200, 200));
        auto axisSet = std::dynamic_pointer_cast<ChartXYAxisSet>(graph->axisSet());
        auto third = std::make_shared<ChartXYAxis>();
        axisSet->setAxes({axisSet->xAxis(), axisSet->yAxis(), third});
        graph->applyTheme(*ChartTheme::themeNamed(c.name));
        EXPECT_EQ(axisSet->xAxis()->majorTickLength(), 7.0) << "case " << c.name;
        EXPECT_EQ(axisSet->yAxis()->majorTickLength(), 7.0) << "case " << c.name;
        // Compared as a bool: for Slate the third axis must have the themed values, for Plain
        // Black it must not.
        EXPECT_EQ(third->majorTickLength() == 7.0, c.thirdAxisStyled) << "case " << c.name;
        EXPECT_EQ(third->minorTicksPerInterval() == 4u, c.thirdAxisStyled) << "case " << c.name;
    }
}

TEST_F(ChartThemeTest, OnlyARegisteredGraphClassCanBeSet)
{
    auto theme = ChartTheme::themeNamed("Slate");
    EXPECT_EQ(theme->graphClass(), "ChartXYGraph");
    // Setting the class the theme already has must not raise.
    theme->setGraphClass("ChartXYGraph");   // the same class: nothing happens
    // A graph base class, a class that is not a graph, and no class at all are each refused with
    // the same reason.
    for (const std::optional<std::string>& invalid : {std::optional<std::string>("ChartGraph"),
                                                      std::optional<std::string>("ChartXYAxis"),
                                                      std::optional<std::string>()}) {
        EXPECT_EQ(chartExceptionReason([&] { theme->setGraphClass(invalid); }),
                  "Invalid graph class for theme; must be a subclass of ChartGraph")
            << "case " << invalid.value_or("none");
        // A refused class leaves the previous graph class in place.
        EXPECT_EQ(theme->graphClass(), "ChartXYGraph");
    }

    // The base theme is named after its class, has no graph class and builds no graph.
    ChartTheme base;
    EXPECT_EQ(base.name(), "ChartTheme");
    EXPECT_FALSE(base.graphClass());
    EXPECT_FALSE(base.newGraph());
}

TEST_F(ChartThemeTest, ArchivesNameTheThemeAndDecodeAsANewThemeOfThatClass)
{
    for (const std::string& name : kThemeNames) {
        auto theme = ChartTheme::themeNamed(name);
        Value archive = archiveOf(theme);
        // Every built-in theme is archived under the class name ChartTheme; the name entry decides
        // which theme is decoded.
        EXPECT_EQ(*rootEntries(archive).get("$class")->asString(), "ChartTheme")
            << "case " << name << ": archived as the public class";
        const auto back = decoded<ChartTheme>(archive);
        ASSERT_TRUE(back) << "case " << name;
        // Decoding builds a new theme object rather than giving back the archived one.
        EXPECT_NE(back, theme);
        EXPECT_EQ(back->name(), name);
        EXPECT_EQ(back->graphClass(), "ChartXYGraph");
    }

    // An unknown graph class keeps the theme's own; an unknown theme decodes to nothing.
    Value archive = archiveOf(ChartTheme::themeNamed("Stocks"));
    // An unknown graph class in the archive is ignored and the named theme's own class is kept.
    rootEntries(archive).asDictionary()->insert_or_assign("ChartTheme.graphClass", Value("ChartPieGraph"));
    const auto kept = decoded<ChartTheme>(archive);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name(), "Stocks");
    EXPECT_EQ(kept->graphClass(), "ChartXYGraph");
    // An unknown theme name makes decoding give nothing at all.
    rootEntries(archive).asDictionary()->insert_or_assign("ChartTheme.name", Value("Neon"));
    EXPECT_FALSE(decoded<ChartTheme>(archive));
}

TEST_F(ChartThemeTest, TheGraphOfEveryThemeMatchesItsReference)
{
    // Scale 1 makes the rendered image one pixel per point, the size the reference images are
    // compared at.
    MainScreen::setScale(1);
    for (const std::string& name : kThemeNames) {
        const std::shared_ptr<ChartGraph> graph = ChartTheme::themeNamed(name)->newGraph();
        // One scatter plot across the theme's ranges (x and y from -1 to 0), sampled from a function.
        auto plot = std::make_shared<ChartScatterPlot>();
        graph->addPlot(plot);
        auto source = ChartFunctionDataSource::dataSourceForPlot(
            plot, [](double x) { return -0.5 + 0.4 * std::sin(4.0 * std::numbers::pi * x); });
        std::string file = name;
        // The file name is the theme name with spaces as hyphens in lower case: "Dark Gradients"
        // becomes "framework/theme-dark-gradients.png".
        std::replace(file.begin(), file.end(), ' ', '-');
        std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // The graph is rendered to an image through its layer, so padding, fill, frame, axes and
        // the plot all appear in the comparison.
        EXPECT_TRUE(matchesReferenceImage(ChartPlatformSpecificLayerExtensions::imageOfLayer(*graph)->CGImage(),
                                          "framework/theme-" + file + ".png"))
            << "case " << name;
    }
}

}  // namespace
