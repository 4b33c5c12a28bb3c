/*
 * Tests for the text layer: its bounds follow the text's measured size plus 4 points, plus
 * padding, capped by a maximum size, and a shadow widens only the platform bounds. Other tests
 * cover empty text, setters that resize and redisplay only when a value actually changes, the way
 * attributed and plain text replace each other, and copying, description and archiving. Sizes are
 * compared against measured, which measures text through the same text-style extension the layer
 * is expected to match.
 */
#include "framework/Source/ChartTextLayer.h"

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartMutableShadow.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/NSStringExtensions.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/UIFont.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartTextLayerTest : public ChartStyleTest {};

// The size the layer's text needs, as the text style measures it.
CGSize measured(const std::string& text, const ChartTextStyle& style)
{
    return ChartTextStyleExtensions::sizeWithTextStyle(text, &style);
}

// Bold font and red colour let the tests check that a layer built from this string derives its
// text style from the string's font name and size.
std::shared_ptr<const NSAttributedString> attributed(const std::string& text, CGFloat fontSize)
{
    NSTextAttributes attributes;
    attributes.font = UIFont::fontWithName("DejaVuSans-Bold", fontSize);
    attributes.foregroundColor = UIColor::redColor();
    return std::make_shared<const NSAttributedString>(text, attributes);
}

TEST_F(ChartTextLayerTest, TheLayerFitsItsTextPlusMarginAndPadding)
{
    auto style = std::make_shared<ChartTextStyle>();
    const CGSize text = measured("Squats 25", *style);
    struct Case {
        const char* name;
        CGFloat left, top, right, bottom;
        CGSize maximum;
        CGSize expected;
    };
    // Worked case: padding left 1.5 plus right 3 adds 4.5 to the width, which is then rounded up
    // with ceil; top 2 plus bottom 4 adds 6 to the height. A height limit of 10.5 gives a height
    // of 11. A zero in either dimension of the maximum means that dimension has no limit.
    const Case cases[] = {
        {"text plus 4 each way", 0, 0, 0, 0, {0, 0}, {text.width + 4, text.height + 4}},
        {"with padding", 1.5, 2, 3, 4, {0, 0}, {std::ceil(text.width + 4 + 4.5), text.height + 4 + 6}},
        {"a width limit leaves the height", 0, 0, 0, 0, {20, 0}, {20, text.height + 4}},
        {"a height limit leaves the width", 0, 0, 0, 0, {0, 10.5}, {text.width + 4, 11}},
        {"a limit above the need does nothing", 0, 0, 0, 0, {500, 500}, {text.width + 4, text.height + 4}},
    };
    for (const Case& c : cases) {
        auto layer = std::make_shared<ChartTextLayer>("Squats 25", style);
        // A fresh layer with no padding and no limit must size itself to the text plus 4 before
        // the setters below change anything.
        EXPECT_EQ(layer->sizeThatFits(), CGSizeMake(text.width + 4, text.height + 4)) << "case " << c.name;
        layer->setPaddingLeft(c.left);
        layer->setPaddingTop(c.top);
        layer->setPaddingRight(c.right);
        layer->setPaddingBottom(c.bottom);
        layer->setMaximumSize(c.maximum);
        // The bounds are read after the setters with no explicit layout call, so each setter must
        // resize the layer itself.
        EXPECT_EQ(layer->bounds().size, c.expected) << "case " << c.name;
        EXPECT_EQ(layer->bounds().origin, CGPointZero) << "case " << c.name;
    }

    // A shadow keeps the bounds at the text's size; the platform's grow around them.
    auto shadowed = std::make_shared<ChartTextLayer>("Squats 25", style);
    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset({2, -2});
    shadowed->setShadow(shadow);
    EXPECT_EQ(shadowed->bounds().size, CGSizeMake(text.width + 4, text.height + 4));
    // With an offset of (2, -2), the platform bounds read through CALayer are 4 points larger in
    // each dimension than the layer's own bounds.
    EXPECT_EQ(shadowed->CALayer::bounds().size, CGSizeMake(text.width + 8, text.height + 8));
}

TEST_F(ChartTextLayerTest, WithoutTextTheLayerKeepsItsBoundsAndDrawsNothing)
{
    auto empty = std::make_shared<ChartTextLayer>("", std::make_shared<ChartTextStyle>());
    EXPECT_EQ(empty->bounds(), CGRectZero);
    EXPECT_EQ(empty->sizeThatFits(), CGSizeZero);
    empty->setBounds(CGRectMake(0, 0, 20, 10));
    empty->setFill(ChartFill::fillWithColor(ChartColor::redColor()));
    empty->setPaddingLeft(5);
    // With no text, neither the explicit bounds nor the padding change triggers a resize.
    EXPECT_EQ(empty->bounds(), CGRectMake(0, 0, 20, 10));
    CGContextRef context = bitmap(20, 10);
    empty->recursivelyRenderInContext(context);
    EXPECT_EQ(pixelAt(context, 10, 5), CGPixel{});   // not even the fill

    // The frame is not used as the bounds, and no text or style is created.
    auto framed = std::make_shared<ChartTextLayer>(CGRectMake(1, 2, 30, 40));
    EXPECT_EQ(framed->bounds(), CGRectZero);
    EXPECT_FALSE(framed->text());
    EXPECT_FALSE(framed->textStyle());
    EXPECT_FALSE(framed->needsDisplayOnBoundsChange());
    EXPECT_FALSE(std::make_shared<ChartTextLayer>()->text());
}

TEST_F(ChartTextLayerTest, SettersResizeOnlyOnChange)
{
    auto layer = std::make_shared<ChartTextLayer>("Dips");
    ASSERT_TRUE(layer->textStyle());
    // Flushing layout and display first ensures needsDisplay starts false, so the check at 212
    // shows that the no-op setters did not request a redraw.
    layer->layoutIfNeeded();
    layer->displayIfNeeded();
    // Counts bounds-change notifications posted by this layer only.
    NotificationCounter resized(ChartLayerBoundsDidChangeNotification, static_cast<const ChartLayer*>(layer.get()));
    // Each of these four setters receives the value the layer already holds, so none of them may
    // resize.
    layer->setText(std::string("Dips"));
    layer->setTextStyle(layer->textStyle());
    layer->setMaximumSize({0, 0});
    layer->setPaddingTop(0);
    EXPECT_EQ(resized.count, 0);
    EXPECT_FALSE(layer->needsDisplay());

    layer->setText(std::string("Pull-ups"));
    EXPECT_EQ(resized.count, 1);
    EXPECT_TRUE(layer->needsDisplay());
    auto bigger = ChartMutableTextStyle::textStyle();
    bigger->setFontSize(24);
    layer->setTextStyle(bigger);
    EXPECT_EQ(resized.count, 2);
    // Pointer equality: the layer holds the given mutable style itself, so later edits to that
    // style would reach the layer.
    EXPECT_EQ(layer->textStyle(), bigger);   // kept, not copied
    EXPECT_EQ(layer->bounds().size.height, measured("Pull-ups", *bigger).height + 4);
}

TEST_F(ChartTextLayerTest, AnAttributedStringLeadsUntilPlainTextReplacesIt)
{
    auto text = attributed("Sit-ups", 20);
    // Building from an attributed string sets the plain text from its characters and derives a
    // text style from its font.
    auto layer = std::make_shared<ChartTextLayer>(*text);
    EXPECT_EQ(layer->text(), "Sit-ups");
    ASSERT_TRUE(layer->attributedText());
    EXPECT_NE(layer->attributedText(), text);   // a copy
    EXPECT_TRUE(layer->attributedText()->isEqualToAttributedString(*text));
    ASSERT_TRUE(layer->textStyle());
    EXPECT_EQ(layer->textStyle()->fontSize(), 20);
    EXPECT_EQ(layer->textStyle()->fontName(), "DejaVuSans-Bold");
    // The attributed string's own size plus 4, rounded up in each dimension.
    EXPECT_EQ(layer->bounds().size, CGSizeMake(std::ceil(text->size().width + 4), std::ceil(text->size().height + 4)));

    layer->setText(std::string("Squats"));
    EXPECT_FALSE(layer->attributedText());
    EXPECT_EQ(layer->textStyle()->fontSize(), 20);   // the style stays, the string goes
    EXPECT_EQ(layer->bounds().size.width, measured("Squats", *layer->textStyle()).width + 4);

    // An empty attributed string clears both the text and the style.
    layer->setAttributedText(std::make_shared<const NSAttributedString>());
    EXPECT_FALSE(layer->text());
    EXPECT_FALSE(layer->textStyle());
    layer->setAttributedText(text);
    // Setting a style drops the attributed string, just as setting plain text does at 238.
    layer->setTextStyle(std::make_shared<ChartTextStyle>());
    EXPECT_FALSE(layer->attributedText());
}

TEST_F(ChartTextLayerTest, CopiesDescriptionsAndArchivesKeepTheText)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setFontSize(15);
    auto layer = std::make_shared<ChartTextLayer>("Push-ups", style);
    layer->setMaximumSize({30, 0});
    EXPECT_TRUE(layer->description().ends_with(" \"Push-ups\">")) << layer->description();
    EXPECT_TRUE(layer->description().starts_with("<<<ChartTextLayer: 0x")) << layer->description();

    // A layer copied this way shares the source's style object rather than copying it.
    ChartTextLayer copy(*layer, CALayer::InitWithLayer{});
    EXPECT_EQ(copy.text(), "Push-ups");
    EXPECT_EQ(copy.textStyle(), style);

    auto decodedLayer = archivedAndDecoded<ChartTextLayer>(layer);
    ASSERT_TRUE(decodedLayer);
    EXPECT_EQ(decodedLayer->text(), "Push-ups");
    ASSERT_TRUE(decodedLayer->textStyle());
    EXPECT_EQ(decodedLayer->textStyle()->fontSize(), 15);
    EXPECT_FALSE(decodedLayer->attributedText());
    EXPECT_EQ(decodedLayer->maximumSize(), CGSizeZero);   // not archived
    // The bounds match the original's, which were sized under the 30-point width limit, even
    // though the decoded maximum size is zero.
    EXPECT_EQ(decodedLayer->bounds(), layer->bounds());

    auto text = attributed("Sit-ups", 20);
    auto fancy = archivedAndDecoded<ChartTextLayer>(std::make_shared<ChartTextLayer>(*text));
    ASSERT_TRUE(fancy);
    ASSERT_TRUE(fancy->attributedText());
    EXPECT_TRUE(fancy->attributedText()->isEqualToAttributedString(*text));

    // A layer with neither text nor style survives the round trip with both still absent.
    auto nothing = archivedAndDecoded<ChartTextLayer>(std::make_shared<ChartTextLayer>(CGRectZero));
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->text());
    EXPECT_FALSE(nothing->textStyle());
}

}  // namespace
