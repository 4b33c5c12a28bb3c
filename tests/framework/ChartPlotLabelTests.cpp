/*
 * Tests how a plot builds, formats, places, archives and hit-tests its data labels, and how its
 * title reaches a legend. The fixture wires a scripted data source whose field 0 answers the
 * record index and field 1 a stored value, points the label field at field 1 and reloads, so each
 * test drives labels through the same reload-then-relabel path. Labels only appear once a text
 * style is set. The tests then read labelAnnotations, one entry per record with null where a
 * record has no label, and compare its non-null count with the plot's own annotations list.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartGraph.h"
#include "framework/Source/ChartLegend.h"
#include "framework/Source/ChartLegendDelegate.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartPlot.h"
#include "framework/Source/ChartPlotDelegate.h"
#include "framework/Source/ChartPlotRange.h"
#include "framework/Source/ChartPlotSpaceAnnotation.h"
#include "framework/Source/ChartShadow.h"
#include "framework/Source/ChartTextLayer.h"
#include "framework/Source/ChartXYPlotSpace.h"
#include "platform/foundation/NSFormatter.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/NSAttributedString.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartPlotSupport.h"
#include "tests/support/ReferenceImage.h"

namespace {

using namespace chart_test;

// Each test starts from a 100 by 80 plot with an XY plot space; a test that replaces `plot` must
// give the new one a plot space again, as the case loop further down does.
class ChartPlotLabelTest : public ChartStyleTest {
protected:
    void SetUp() override
    {
        ChartStyleTest::SetUp();
        // Runs after the base SetUp, and the member initializer has already built `plot`, so the
        // plot space is in place before any test lays the plot out.
        plot->setPlotSpace(std::make_shared<ChartXYPlotSpace>());
    }

    // `values` in field 1 (the label field here), the record index in field 0; labels as `label` says.
    void answer(std::vector<double> values)
    {
        // Kept in the fixture because the lambda below reads it through `this` on every fetch,
        // which lets a test assign new values and reload without calling answer again.
        recordValues = std::move(values);
        // The record count is set to the vector's size, so every index the plot fetches stays
        // within recordValues.
        source->records = recordValues.size();
        // Record 2 answers x = 2 from field 0 and recordValues[2] from field 1; only the field-1
        // value is what a label shows.
        source->oneDouble = [this](uint64_t field, uint64_t index) { return field == 0 ? double(index) : recordValues[index]; };
        plot->setDataSource(source);
        // Field 1 is the stored value, so labels show the values rather than the indices.
        plot->setLabelField(1);
        // Only reloads; the caller still has to relabel or lay out before labels exist.
        plot->reloadData();
    }

    // The text of each record's label, "-" where it has none.
    std::vector<std::string> labelTexts() const
    {
        std::vector<std::string> texts;
        // An empty result means the plot has no label array at all, which tells "no labels yet"
        // apart from "every record unlabelled" (all "-").
        if (!plot->labelAnnotations()) return texts;
        for (const auto& annotation : *plot->labelAnnotations()) {
            auto layer = annotation ? std::dynamic_pointer_cast<ChartTextLayer>(annotation->contentLayer()) : nullptr;
            // "(layer)" marks a content layer that is not a text layer or has no text, so an
            // unexpected layer fails the comparison visibly instead of matching "-".
            texts.push_back(!annotation ? "-" : layer && layer->text() ? *layer->text() : "(layer)");
        }
        return texts;
    }

    std::shared_ptr<TwoFieldPlot> plot = std::make_shared<TwoFieldPlot>(CGRectMake(0, 0, 100, 80));
    std::shared_ptr<ScriptedDataSource> source = std::make_shared<ScriptedDataSource>();
    std::vector<double> recordValues;
};

using Texts = std::vector<std::string>;

// Without a text style relabel builds nothing; setting a style installs a formatter and marks the
// plot, and layoutSublayers then does the relabel and clears the mark.
TEST_F(ChartPlotLabelTest, ATextStyleInstallsAFormatterWithOneFractionDigit)
{
    answer({3, 2.25, -1});
    plot->relabel();
    EXPECT_FALSE(plot->labelAnnotations()) << "no style, no formatter, no labels";

    plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    ASSERT_TRUE(plot->labelFormatter());
    EXPECT_TRUE(plot->needsRelabel());
    plot->layoutSublayers();
    // One fraction digit: 3 shows as "3.0" and 2.25 as "2.2", not "2.3".
    EXPECT_EQ(labelTexts(), (Texts{"3.0", "2.2", "-1.0"}));
    EXPECT_EQ(plot->annotations().size(), 3u);
    EXPECT_FALSE(plot->needsRelabel());

    // A formatter of the caller's stays; labels off drop every annotation.
    auto formatter = plot->labelFormatter();
    // Clearing the style and setting a new one must keep the formatter object already installed,
    // as the pointer comparison below expects.
    plot->setLabelTextStyle(nullptr);
    plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    EXPECT_EQ(plot->labelFormatter(), formatter);
    // With labels switched off, relabel drops the label array and removes every annotation from
    // the plot.
    plot->setShowLabels(false);
    plot->relabel();
    EXPECT_FALSE(plot->labelAnnotations());
    EXPECT_TRUE(plot->annotations().empty());
}

TEST_F(ChartPlotLabelTest, EachRecordGetsTheLabelItsValueAndItsSourceCallFor)
{
    auto own = std::make_shared<ChartTextLayer>(std::optional<std::string>("own"));
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<double> values;
        std::function<ChartPlotCacheEntry(uint64_t)> label;   // null: the source gives no labels
        bool style;
        Texts texts;
    };
    // The rules checked: a NaN value never gets a label, even when the source offers a layer; a
    // layer from the source is used as it stands; an empty layer pointer falls back to the
    // formatted value only when a style exists; ChartNullEntry suppresses the label outright.
    const Case cases[] = {
        {"formatted values, NaN without label", {1, nan, 3}, nullptr, true, {"1.0", "-", "3.0"}},
        {"the source's own layer wins", {1, 2}, [own](uint64_t i) -> ChartPlotCacheEntry {
             if (i == 0) return std::shared_ptr<ChartLayer>(own);
             return std::shared_ptr<ChartLayer>();
         }, true, {"own", "2.0"}},
        {"nil without a style: no label", {1, 2}, [own](uint64_t i) -> ChartPlotCacheEntry {
             if (i == 0) return std::shared_ptr<ChartLayer>(own);
             return std::shared_ptr<ChartLayer>();
         }, false, {"own", "-"}},
        {"the null entry suppresses the label", {1, 2}, [](uint64_t i) -> ChartPlotCacheEntry {
             if (i == 0) return ChartNullEntry{};
             return std::shared_ptr<ChartLayer>();
         }, true, {"-", "2.0"}},
        {"NaN hides even the source's layer", {nan}, [own](uint64_t) { return ChartPlotCacheEntry(std::shared_ptr<ChartLayer>(own)); },
         true, {"-"}},
    };
    // Each case builds a fresh plot and source, because the source's label callback and the style
    // must both be set before answer reloads.
    for (const Case& c : cases) {
        plot = std::make_shared<TwoFieldPlot>(CGRectMake(0, 0, 100, 80));
        plot->setPlotSpace(std::make_shared<ChartXYPlotSpace>());
        source = std::make_shared<ScriptedDataSource>();
        source->label = c.label;
        if (c.style) plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
        answer(c.values);
        plot->relabel();
        EXPECT_EQ(labelTexts(), c.texts) << "case " << c.name;
        size_t shown = 0;
        // For {"1.0", "-", "3.0"} this counts 2, the number of annotations the plot should hold.
        for (const auto& text : c.texts) shown += text != "-";
        EXPECT_EQ(plot->annotations().size(), shown) << "case " << c.name;
    }
}

TEST_F(ChartPlotLabelTest, RelabellingFollowsTheRecordsAndChangesOfState)
{
    plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    answer({1, 2, 3, 4, 5});
    plot->relabel();
    EXPECT_EQ(labelTexts(), (Texts{"1.0", "2.0", "3.0", "4.0", "5.0"}));

    // A range past the cached records labels nothing there.
    plot->relabelIndexRange(NSMakeRange(3, 6));
    plot->relabel();
    EXPECT_EQ(labelTexts().size(), 5u);

    // Shrinks to three records with NaN last: the two annotations for the dropped records leave
    // the plot and the NaN record gets none, leaving two.
    recordValues = {1, 2, std::nan("")};
    source->records = 3;
    plot->reloadData();
    plot->relabel();
    EXPECT_EQ(labelTexts(), (Texts{"1.0", "2.0", "-"}));
    EXPECT_EQ(plot->annotations().size(), 2u) << "the extra annotations left the plot";

    // Hiding and showing relabels every record; the same state again does nothing.
    const struct {
        const char* name;
        bool hidden;
        bool relabels;
    } steps[] = {{"hide", true, true}, {"hide again", true, false}, {"show", false, true}};
    for (const auto& step : steps) {
        // The range and the flag are cleared first so that only setHidden can set them; a real
        // change of hidden must mark the plot and ask for all three records, while the same value
        // again leaves both untouched.
        plot->setLabelIndexRange(NSMakeRange(0, 0));
        plot->setNeedsRelabel(false);
        plot->setHidden(step.hidden);
        EXPECT_EQ(plot->needsRelabel(), step.relabels) << "case " << step.name;
        if (step.relabels) {
            EXPECT_EQ(plot->labelIndexRange(), NSMakeRange(0, 3)) << "case " << step.name;
        }
    }
}

TEST_F(ChartPlotLabelTest, LabelSettingsReachEveryAnnotation)
{
    plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    answer({1, 2});
    plot->relabel();
    const auto annotations = *plot->labelAnnotations();

    // `positioned` is reset so the next check counts only the repositioning caused by the new
    // offset, once for each of the two labels.
    plot->positioned = 0;
    plot->setLabelOffset(10);
    EXPECT_EQ(plot->positioned, 2);
    for (const auto& annotation : annotations) {
        // The offset becomes the vertical displacement, and the anchor (0.5, 0) puts the label's
        // bottom centre at the displaced point.
        EXPECT_EQ(annotation->displacement().y, 10.0);
        EXPECT_NEAR(annotation->contentAnchorPoint().x, 0.5, 1e-12);
        EXPECT_EQ(annotation->contentAnchorPoint().y, 0.0) << "the anchor faces the point below";
    }
    plot->setLabelRotation(std::numbers::pi / 2);
    for (const auto& annotation : annotations) EXPECT_EQ(annotation->rotation(), std::numbers::pi / 2);
    auto shadow = std::make_shared<ChartShadow>();
    plot->setLabelShadow(shadow);
    for (const auto& annotation : annotations) EXPECT_TRUE(annotation->contentLayer()->shadow());
    // labelOffset is a key that forces a redraw; title is not.
    EXPECT_TRUE(ChartPlot::needsDisplayForKey("labelOffset") && !ChartPlot::needsDisplayForKey("title"));
}

TEST_F(ChartPlotLabelTest, TheContentAnchorFacesBackAlongTheDisplacement)
{
    struct Case {
        const char* name;
        CGPoint displacement;
        double rotation;
        CGPoint anchor;
    };
    const double pi = std::numbers::pi;
    // Expected anchors follow 0.5 - 0.5 * d / max(|dx|, |dy|) per axis: for (5, 10) that gives x =
    // 0.5 - 0.25 = 0.25 and y = 0. The quarter-turn case expects the displacement to be read in
    // the label's rotated frame, where up turns into right.
    const Case cases[] = {
        {"up", {0, 10}, 0, {0.5, 0}},
        {"right", {10, 0}, 0, {0, 0.5}},
        {"down", {0, -10}, 0, {0.5, 1}},
        {"left", {-10, 0}, 0, {1, 0.5}},
        {"no displacement counts as up", {0, 0}, 0, {0.5, 0}},
        {"up and right", {10, 10}, 0, {0, 0}},
        {"up, rotated a quarter turn", {0, 10}, pi / 2, {0, 0.5}},
        {"steep up-right", {5, 10}, 0, {0.25, 0}},
    };
    auto annotation = std::make_shared<ChartPlotSpaceAnnotation>(plot->plotSpace(), ChartPlotSpaceAnnotation::PlotPoint{});
    for (const Case& c : cases) {
        annotation->setDisplacement(c.displacement);
        annotation->setRotation(c.rotation);
        plot->updateContentAnchorForLabel(annotation.get());
        EXPECT_NEAR(annotation->contentAnchorPoint().x, c.anchor.x, 1e-12) << "case " << c.name;
        EXPECT_NEAR(annotation->contentAnchorPoint().y, c.anchor.y, 1e-12) << "case " << c.name;
    }
    // With adjusting off, the anchor left by the last case, (0.25, 0), must stay as it is even
    // though the displacement now points right.
    plot->setAdjustLabelAnchors(false);
    annotation->setDisplacement(CGPointMake(10, 0));
    plot->updateContentAnchorForLabel(annotation.get());
    EXPECT_NEAR(annotation->contentAnchorPoint().x, 0.25, 1e-12) << "left alone";
    // A null annotation must return without effect.
    plot->updateContentAnchorForLabel(nullptr);
}

TEST_F(ChartPlotLabelTest, TitlesFeedTheLegendAndAnnounceTheirChange)
{
    int layouts = 0;
    // Counts the legend-layout notifications posted for this plot only; `layouts` is captured by
    // reference, so the observer is removed before the test returns.
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        ChartLegendNeedsLayoutForPlotNotification, static_cast<const ChartPlot*>(plot.get()), nullptr,
        [&](const NSNotification&) { ++layouts; });

    EXPECT_FALSE(plot->titleForLegendEntryAtIndex(0));
    plot->setIdentifier(Value(7));
    // A non-string identifier gives no legend title.
    EXPECT_FALSE(plot->titleForLegendEntryAtIndex(0)) << "an identifier that is no text";
    plot->setIdentifier(Value("Reps"));
    EXPECT_EQ(plot->titleForLegendEntryAtIndex(0), "Reps");

    // Setting an attributed title also sets the plain title to its string.
    plot->setAttributedTitle(std::make_shared<NSAttributedString>("Total"));
    EXPECT_EQ(plot->title(), "Total");
    EXPECT_EQ(plot->attributedTitleForLegendEntryAtIndex(0)->string(), "Total");
    // A plain title clears the attributed one.
    plot->setTitle("Sets");
    EXPECT_FALSE(plot->attributedTitle());
    EXPECT_EQ(plot->titleForLegendEntryAtIndex(0), "Sets");
    plot->setTitle("Sets");
    // Two posts in all across the identifier and title changes above; repeating the same title
    // adds none.
    EXPECT_EQ(layouts, 2) << "the same title again posts nothing";
    EXPECT_EQ(plot->numberOfLegendEntries(), 1u);
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}

// Records each call in order and returns `answers` from both forms, so a test can see which
// messages were sent and control whether the touch counts as handled.
class SelectingDelegate : public ChartPlotDelegate {
public:
    bool answers = true;
    std::vector<std::string> calls;
    bool plotDataLabelWasSelectedAtRecordIndex(ChartPlot*, uint64_t index) override
    {
        calls.push_back("plain " + std::to_string(index));
        return answers;
    }
    bool plotDataLabelWasSelectedAtRecordIndexWithEvent(ChartPlot*, uint64_t index, UIEvent*) override
    {
        calls.push_back("with event " + std::to_string(index));
        return answers;
    }
};

TEST_F(ChartPlotLabelTest, ATouchOnALabelReachesTheDelegateInBothForms)
{
    auto graph = std::make_shared<ChartGraph>(CGRectMake(0, 0, 100, 80));
    graph->addSublayer(plot);
    plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    // The offset moves the labels off their data points before layoutSublayers places them.
    plot->setLabelOffset(30);
    answer({1, 2});
    plot->layoutSublayers();
    SelectingDelegate delegate;
    plot->setDelegate(&delegate);
    // Both labels sit in the same place, so any point on label 1 also lies on label 0.
    const auto& label = (*plot->labelAnnotations())[1]->contentLayer();
    // Both labels sit at the same place (no plot area maps them apart): the first one in order wins.
    const CGPoint onLabel = label->convertPointToLayer(CGPointMake(1, 1), graph.get());

    // The label is a sublayer of the graph, but without setGraph the touch must not be handled.
    EXPECT_FALSE(plot->pointingDeviceDownEvent(nullptr, onLabel)) << "a plot without its graph";
    plot->setGraph(graph);
    EXPECT_TRUE(plot->pointingDeviceDownEvent(nullptr, onLabel));
    // Record 0 wins, and the plain form is sent before the form with the event.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"plain 0", "with event 0"}));
    delegate.calls.clear();
    EXPECT_FALSE(plot->pointingDeviceDownEvent(nullptr, CGPointMake(-50, -50)));
    EXPECT_TRUE(delegate.calls.empty());
    delegate.answers = false;
    // When the delegate returns false from both forms, the touch is not handled.
    EXPECT_FALSE(plot->pointingDeviceDownEvent(nullptr, onLabel)) << "a delegate that takes neither message";
    plot->setHidden(true);
    delegate.calls.clear();
    // A hidden plot ignores the touch and sends no delegate message.
    EXPECT_FALSE(plot->pointingDeviceDownEvent(nullptr, onLabel));
    EXPECT_TRUE(delegate.calls.empty());
    // The delegate is a stack object, so the plot must drop it before the test returns.
    plot->setDelegate(nullptr);
}

TEST_F(ChartPlotLabelTest, LabelsAndTitlesGoIntoTheArchive)
{
    plot->setLabelTextStyle(std::make_shared<ChartTextStyle>());
    plot->setLabelOffset(4);
    plot->setTitle("Reps");
    answer({1, std::nan(""), 3});
    plot->relabel();

    auto decodedPlot = archivedAndDecoded<ChartPlot>(plot);
    ASSERT_TRUE(decodedPlot);
    EXPECT_EQ(decodedPlot->title(), "Reps");
    EXPECT_EQ(decodedPlot->labelOffset(), 4.0);
    ASSERT_TRUE(decodedPlot->labelTextStyle());
    ASSERT_TRUE(decodedPlot->labelFormatter());
    EXPECT_EQ(decodedPlot->labelFormatter()->stringForObjectValue(NSNumber::numberWithInt(3)), "3.0");
    ASSERT_TRUE(decodedPlot->labelAnnotations());
    ASSERT_EQ(decodedPlot->labelAnnotations()->size(), 3u);
    // The NaN record's null entry survives decoding: entry 0 is present and entry 1 is null.
    EXPECT_TRUE((*decodedPlot->labelAnnotations())[0] && !(*decodedPlot->labelAnnotations())[1]);
}

class SwatchDelegate : public ChartPlotDelegate, public ChartLegendDelegate {
public:
    std::optional<std::shared_ptr<ChartFill>> legendFillForSwatchAtIndexForPlot(ChartLegend*, uint64_t index,
                                                                               ChartPlot*) override
    {
        // Only swatch 1 gets a fill of its own; std::nullopt leaves the choice to the legend.
        if (index == 1) return ChartFill::fillWithColor(ChartColor::greenColor());
        return std::nullopt;
    }
    std::optional<std::shared_ptr<ChartLineStyle>> legendLineStyleForSwatchAtIndexForPlot(ChartLegend*, uint64_t,
                                                                                         ChartPlot*) override
    {
        return std::shared_ptr<ChartLineStyle>();   // no style: the legend's is used
    }
};

TEST_F(ChartPlotLabelTest, TheSwatchTakesTheDelegatesStyleBeforeTheLegends)
{
    CGContextRef context = whiteBitmap(120, 40, 2.0);
    ChartLegend legend;
    // A default legend has no fill and no border, so the pixel stays white.
    plot->drawSwatchForLegend(legend, 0, CGRectMake(5, 5, 30, 30), context);
    EXPECT_EQ(pixelAt(context, 20, 20), (CGPixel{255, 255, 255, 255})) << "no fill and no line style: nothing";

    auto border = ChartMutableLineStyle::lineStyle();
    border->setLineWidth(2);
    border->setLineColor(ChartColor::blueColor());
    legend.setSwatchFill(ChartFill::fillWithGradient(redToBlue()));
    legend.setSwatchBorderLineStyle(border);
    legend.setSwatchCornerRadius(6);
    SwatchDelegate delegate;
    plot->setDelegate(&delegate);
    // Three swatches side by side: the legend's gradient with a rounded blue border, the
    // delegate's green fill, then the border alone with square corners once the fill and radius
    // are cleared.
    plot->drawSwatchForLegend(legend, 0, CGRectMake(5, 5, 30, 30), context);     // the legend's style
    plot->drawSwatchForLegend(legend, 1, CGRectMake(45, 5, 30, 30), context);    // the delegate's fill
    legend.setSwatchFill(nullptr);
    legend.setSwatchCornerRadius(0);
    plot->drawSwatchForLegend(legend, 0, CGRectMake(85, 5, 30, 30), context);    // a border alone
    plot->setDelegate(nullptr);
    // The whole bitmap is compared with the stored reference image.
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/plotswatches.png"));
}

}  // namespace
