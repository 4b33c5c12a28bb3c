/*
 * Prints the system font's measured size, ascender and descender and every font family name, then
 * draws a line of text over a pale fill and writes the image to a PNG file; it asserts nothing.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/TestSupport.h"

class Scratch : public TrxTest {};
TEST_F(Scratch, Text)
{
    NSTextAttributes a;
    a.font = UIFont::systemFontOfSize(17);
    CGSize s = NSStringDrawing::sizeWithAttributes("Hello, world", a);
    std::printf("size %f %f asc %f desc %f\n", s.width, s.height, a.font->ascender(), a.font->descender());
    for (auto& f : UIFont::familyNames()) std::printf("family %s\n", f.c_str());
    // At scale 2 the 120 by 40 point context is a 240 by 80 pixel bitmap.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(120, 40), false, 2);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 1, 1, 0.8, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 120, 40));
    NSStringDrawing::drawInRect("Hello, world", CGRectMake(5, 5, 110, 30), a);
    auto img = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    CGImageWritePNGToFile(img->CGImage(), "/tmp/scratch_text.png");
}
