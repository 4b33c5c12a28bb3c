// Drawn references of chart layers: a layer masked to its rounded border, drawn both by the stand-in's
// compositor (as the screen draws it) and by recursive rendering; a text layer with padding, fill and
// border; a shadowed layer.

#include <memory>

#include <gtest/gtest.h>

#include "framework/Source/ChartBorderLayer.h"
#include "framework/Source/ChartBorderedLayer.h"
#include "framework/Source/ChartColor.h"
#include "framework/Source/ChartFill.h"
#include "framework/Source/ChartMutableLineStyle.h"
#include "framework/Source/ChartMutableShadow.h"
#include "framework/Source/ChartMutableTextStyle.h"
#include "framework/Source/ChartTextLayer.h"
#include "tests/framework/ChartDrawingSupport.h"
#include "tests/framework/ChartLayerSupport.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace chart_test;

class ChartLayerDrawingTest : public ChartStyleTest {};

std::shared_ptr<ChartLineStyle> borderLineOf(CGFloat width, std::shared_ptr<ChartColor> color)
{
    auto style = ChartMutableLineStyle::lineStyle();
    style->setLineWidth(width);
    style->setLineColor(std::move(color));
    return style;
}

// A white root of 80 x 60 holding, 10 points in, a bordered layer with a pale fill, a 4-wide dark
// border with rounded corners and masksToBorder on; its red sublayer fills its right half and is
// clipped by the inner border.
std::shared_ptr<ChartLayer> maskedTree()
{
    auto root = std::make_shared<PaintedLayer>(CGRectMake(0, 0, 80, 60), CGColorCreateGenericRGB(1, 1, 1, 1));
    for (auto setPadding : {&ChartLayer::setPaddingLeft, &ChartLayer::setPaddingTop, &ChartLayer::setPaddingRight,
                            &ChartLayer::setPaddingBottom})
        ((*root).*setPadding)(10);
    auto bordered = std::make_shared<ChartBorderedLayer>(CGRectZero);
    root->addSublayer(bordered);
    bordered->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.8, 0.9, 1, 1)));
    bordered->setBorderLineStyle(borderLineOf(4, ChartColor::colorWithComponentRed(0.1, 0.2, 0.5, 1)));
    bordered->setCornerRadius(12);
    bordered->setPaddingLeft(28);
    bordered->setMasksToBorder(true);
    bordered->addSublayer(std::make_shared<PaintedLayer>(CGRectZero, CGColorCreateGenericRGB(0.9, 0.1, 0.1, 1)));
    root->layoutIfNeeded();
    return root;
}

TEST_F(ChartLayerDrawingTest, ALayerMaskedToItsBorderDrawsAlikeOnScreenAndRecursively)
{
    auto root = maskedTree();
    ASSERT_TRUE(std::dynamic_pointer_cast<ChartBorderLayer>(root->sublayers().at(0)));

    // The compositor: backings, the mask layer's alpha.
    CGContextRef screen = bitmap(80, 60);
    root->renderInContext(screen);
    EXPECT_TRUE(matchesReferenceImage(imageOf(screen), "framework/bordered-mask.png"));

    // Recursive rendering: the sublayer masking path.
    CGContextRef recursive = bitmap(80, 60);
    maskedTree()->layoutAndRenderInContext(recursive);
    EXPECT_TRUE(matchesReferenceImage(imageOf(recursive), "framework/bordered-mask.png"));

    // The red sublayer stops at the inner border, square inside and rounded at the corner.
    EXPECT_TRUE(nearPixel(pixelAt(recursive, 60, 30), pixelOf(0.9, 0.1, 0.1), 8));
    EXPECT_TRUE(nearPixel(pixelAt(recursive, 68, 30), pixelOf(0.1, 0.2, 0.5), 8));   // the border
    EXPECT_TRUE(nearPixel(pixelAt(recursive, 65, 15), pixelOf(0.1, 0.2, 0.5), 8));   // the rounded corner: border, no red
    EXPECT_TRUE(nearPixel(pixelAt(recursive, 25, 30), pixelOf(0.8, 0.9, 1), 8));     // the left half
}

TEST_F(ChartLayerDrawingTest, ATextLayerDrawsItsTextInsidePaddingFillAndBorder)
{
    auto style = ChartMutableTextStyle::textStyle();
    style->setFontName("DejaVuSans-Bold");
    style->setFontSize(13);
    style->setColor(ChartColor::colorWithComponentRed(0.1, 0.2, 0.5, 1));
    auto layer = std::make_shared<ChartTextLayer>("Reps 42", style);
    layer->setPaddingLeft(8);
    layer->setPaddingRight(8);
    layer->setPaddingTop(4);
    layer->setPaddingBottom(6);
    layer->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(1, 0.95, 0.7, 1)));
    layer->setBorderLineStyle(borderLineOf(1, ChartColor::blackColor()));
    layer->setCornerRadius(5);

    const CGSize size = layer->bounds().size;
    CGContextRef context = whiteBitmap(size_t(size.width), size_t(size.height));
    layer->recursivelyRenderInContext(context);
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/textlayer.png", 16, 0.01));
}

TEST_F(ChartLayerDrawingTest, AShadowedLayerCastsItsShadowIntoItsMargin)
{
    auto root = std::make_shared<PaintedLayer>(CGRectMake(0, 0, 70, 50), CGColorCreateGenericRGB(1, 1, 1, 1));
    auto layer = std::make_shared<ChartBorderedLayer>(CGRectMake(0, 0, 40, 24));
    auto shadow = ChartMutableShadow::shadow();
    shadow->setShadowOffset({5, -5});
    shadow->setShadowBlurRadius(3);
    shadow->setShadowColor(ChartColor::colorWithComponentRed(0, 0, 0, 0.5));
    layer->setShadow(shadow);
    layer->setBounds(CGRectMake(0, 0, 40, 24));
    layer->setPosition({30, 28});
    layer->setFill(ChartFill::fillWithColor(ChartColor::colorWithComponentRed(0.2, 0.6, 0.3, 1)));
    layer->setCornerRadius(4);
    root->addSublayer(layer);
    // Not laid out: the layer stays where it was put.
    CGContextRef context = bitmap(70, 50);
    root->recursivelyRenderInContext(context);
    EXPECT_TRUE(matchesReferenceImage(imageOf(context), "framework/shadow.png", 16, 0.01));
    // The inner rectangle is where it was put; the shadow falls right and down.
    EXPECT_TRUE(nearPixel(pixelAt(context, 30, 28), pixelOf(0.2, 0.6, 0.3), 8));
    const CGPixel shade = pixelAt(context, 52, 17);
    EXPECT_LT(shade.r, 200);
    EXPECT_TRUE(nearPixel(pixelAt(context, 5, 45), pixelOf(1, 1, 1), 8));
}

}  // namespace
