/*
 * Checks the text stack from fonts to drawn pixels: which fonts the bundle provides and how
 * fontconfig is set to them, how NSStringDrawing and TextLayout measure, wrap and truncate, how
 * attributed strings keep attribute runs by UTF-16 index and survive keyed archiving, and how
 * drawn text compares with a reference image. Every test derives from TrxTest and builds its
 * attributes through withFont. FontsFollowTheBundleFolder switches the bundle folder and sets the
 * shipped folder back before it ends, checking that measurements return to what they were.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/TestSupport.h"

namespace {

class Text : public TrxTest {};

// Gives each call its own new paragraph style holding the break mode and alignment, so changing
// one result's style never touches another's; the defaults are word wrapping and natural
// alignment.
NSTextAttributes withFont(std::shared_ptr<UIFont> font, NSLineBreakMode mode = NSLineBreakByWordWrapping,
                          NSTextAlignment alignment = NSTextAlignmentNatural)
{
    NSTextAttributes a;
    a.font = std::move(font);
    auto style = std::make_shared<NSMutableParagraphStyle>();
    style->lineBreakMode = mode;
    style->alignment = alignment;
    a.paragraphStyle = style;
    return a;
}

TEST_F(Text, TheSystemFontsAreTheShippedOnesAndMeasureTheSameEverywhere)
{
    auto font = UIFont::systemFontOfSize(17);
    EXPECT_EQ(font->fontName(), "DejaVuSans");
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(UIFont::boldSystemFontOfSize(17)->fontName(), "DejaVuSans-Bold");
    // The bundle ships other fonts beside it (the icon font of the buttons).
    const auto families = UIFont::familyNames();
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());

    // Measurements of the shipped DejaVu Sans without hinting.
    CGSize size = NSStringDrawing::sizeWithAttributes("Hello, world", withFont(font));
    // The tolerance of 0.01 allows only rounding, so these numbers hold only for the unhinted
    // shipped face at 17 points; another face or hinting makes them fail.
    EXPECT_NEAR(size.width, 100.709, 0.01);
    EXPECT_NEAR(size.height, 19.789, 0.01);
    // A single line is exactly one line height tall, so the measured height must equal lineHeight
    // within 1e-9.
    EXPECT_NEAR(font->lineHeight(), size.height, 1e-9);
    EXPECT_NEAR(font->ascender(), 15.780, 0.01);
    EXPECT_LT(font->descender(), 0);

    CGSize bold = NSStringDrawing::sizeWithAttributes("Hello, world", withFont(UIFont::boldSystemFontOfSize(17)));
    EXPECT_GT(bold.width, size.width);
    // Without a font the platform's default, Helvetica 12, is used.
    CGSize plain = NSStringDrawing::sizeWithAttributes("Hello, world", {});
    // Width scales with point size: 100.709 × 12 / 17 ≈ 71.09, which holds only if the default
    // font resolves to the same face as the system font.
    EXPECT_NEAR(plain.width, 100.709 * 12 / 17, 0.05);
    // An empty string measures zero by zero, not the height of one empty line.
    EXPECT_EQ(NSStringDrawing::sizeWithAttributes("", withFont(font)), CGSizeZero);
}

// fontconfig's current configuration is the shipped fonts' own: nothing (pango's font map among them)
// has the machine's configuration files and font caches read, which only slows the start.
TEST_F(Text, TheShippedFontsAreFontconfigsCurrentConfiguration)
{
    // Asking for the system font first makes sure the font setup has run before fontconfig's
    // current configuration is read.
    EXPECT_EQ(UIFont::systemFontOfSize(17)->fontName(), "DejaVuSans");
    FcConfig* current = FcConfigGetCurrent();
    FcStrList* folders = FcConfigGetFontDirs(current);
    // FcStrListNext gives null at once only when no font folders are in the configuration at all.
    EXPECT_EQ(FcStrListNext(folders), nullptr) << "the machine's font folders are configured";
    FcStrListDone(folders);
    // FcSetApplication holds the fonts the application added itself, so the shipped fonts must
    // number at least three there.
    const FcFontSet* shipped = FcConfigGetFonts(current, FcSetApplication);
    ASSERT_NE(shipped, nullptr);
    EXPECT_GE(shipped->nfont, 3);
}

TEST_F(Text, FontsFollowTheBundleFolder)
{
    // The shipped folder is kept for restoring at the end, and the wrapped rectangle measured now
    // is the one compared against afterwards.
    const std::filesystem::path shipped = Environment::bundleFolder();
    const std::string text = "A text long enough to wrap at least once";
    const CGRect before = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), NSStringDrawingUsesLineFragmentOrigin,
                                                                withFont(UIFont::systemFontOfSize(17)));

    // A bundle of its own has its own fonts only.
    const std::filesystem::path own = dataFolder() / "own";
    // The own bundle gets only the icon font, so after switching to it the family list must shrink
    // to exactly that one family.
    std::filesystem::create_directories(own / "fonts");
    std::filesystem::copy_file(shipped / "fonts" / "IconFont.ttf", own / "fonts" / "IconFont.ttf");
    Environment::setBundleFolder(own);
    const auto families = UIFont::familyNames();
    ASSERT_EQ(families.size(), 1u);
    EXPECT_NE(families[0], "DejaVu Sans");

    // A bundle without fonts still measures lines of a sensible height with the machine's fonts.
    Environment::setBundleFolder(dataFolder() / "bare");
    // The bare folder has no fonts, so the measurement falls back to the machine's fonts; the
    // height must lie between 17 and 272 (17 × 2 × 8) points and the width stay within 100.
    const CGRect bare = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), NSStringDrawingUsesLineFragmentOrigin,
                                                              withFont(UIFont::systemFontOfSize(17)));
    EXPECT_GT(bare.size.height, 17);
    EXPECT_LT(bare.size.height, 17 * 2 * 8);
    EXPECT_LE(bare.size.width, 100);

    // Back in the shipped bundle, text measures as it did before.
    Environment::setBundleFolder(shipped);
    const CGRect after = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(100, 1e9), NSStringDrawingUsesLineFragmentOrigin,
                                                               withFont(UIFont::systemFontOfSize(17)));
    // Exact equality shows that switching back restores the same fonts with identical metrics, not
    // merely similar ones.
    EXPECT_EQ(after, before);
    EXPECT_EQ(UIFont::systemFontOfSize(17)->fontName(), "DejaVuSans");
}

TEST_F(Text, FontsAreFoundByTheirNamesAndTheClassicNames)
{
    // Weight is only checked when known is true; the empty name and an unknown name must both give
    // no font.
    struct Case {
        const char* name;
        bool known;
        int weight;
    } cases[] = {
        {"Helvetica", true, 400},    {"Helvetica-Bold", true, 700}, {"HelveticaNeue", true, 400},
        {"DejaVuSans-Bold", true, 700}, {"DejaVu Sans", true, 400},  {"NoSuchFont", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        auto font = UIFont::fontWithName(c.name, 13);
        EXPECT_EQ(bool(font), c.known) << c.name;
        if (!font) continue;
        EXPECT_EQ(font->fontName(), c.name);   // the name asked for is the font's name
        EXPECT_EQ(font->weight(), c.weight) << c.name;
        EXPECT_EQ(font->pointSize(), 13);
    }
    // A file that does not exist is reported as a failure.
    EXPECT_FALSE(UIFont::registerFontFile(dataFolder() / "missing.ttf"));
}

TEST_F(Text, WrappingTruncationAndHeightLimits)
{
    auto font = UIFont::systemFontOfSize(14);
    // Heights below are checked as whole multiples of this line height.
    const CGFloat line = font->lineHeight();
    const std::string text = "The quick brown fox jumps over the lazy dog";
    CGSize oneLine = NSStringDrawing::sizeWithAttributes(text, withFont(font));

    CGRect wrapped = NSStringDrawing::boundingRectWithSize(text, {120, 10000}, NSStringDrawingUsesLineFragmentOrigin, withFont(font));
    EXPECT_EQ(wrapped.origin, CGPointZero);
    EXPECT_LE(wrapped.size.width, 120);
    // The line count comes from rounding height over line height; the height must then be a whole
    // number of lines, within 0.01.
    int lines = int(std::lround(wrapped.size.height / line));
    EXPECT_GE(lines, 3);
    EXPECT_NEAR(wrapped.size.height, lines * line, 0.01);

    // Limited to two lines' height with the last line truncated.
    CGRect limited = NSStringDrawing::boundingRectWithSize(text, {120, 2.5 * line},
                                                           NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
                                                           withFont(font));
    // A height of 2.5 lines fits only two whole lines, so the third is dropped and the result is
    // exactly two line heights.
    EXPECT_NEAR(limited.size.height, 2 * line, 0.01);

    // Truncating modes keep one line, cut to the width.
    CGRect tail = NSStringDrawing::boundingRectWithSize(text, {120, 10000}, NSStringDrawingUsesLineFragmentOrigin,
                                                        withFont(font, NSLineBreakByTruncatingTail));
    // Tail truncation keeps a single line even though the box allows 10000 points of height.
    EXPECT_NEAR(tail.size.height, line, 0.01);
    EXPECT_LE(tail.size.width, 120);

    // Without the line-fragment origin the rectangle starts at the baseline.
    CGRect baseline = NSStringDrawing::boundingRectWithSize(text, {120, 10000}, 0, withFont(font));
    // Without NSStringDrawingUsesLineFragmentOrigin the origin is the baseline, so the rectangle's
    // top sits one ascender above it; the 120-point width is not used for wrapping, and the width
    // equals the unwrapped line's.
    EXPECT_NEAR(baseline.origin.y, -font->ascender(), 0.01);
    EXPECT_NEAR(baseline.size.width, oneLine.width, 1e-9);

    // Line ends break lines even without a width.
    CGSize twoParagraphs = NSStringDrawing::sizeWithAttributes("one\ntwo", withFont(font));
    // The line end makes a second line even with no width limit, giving two line heights.
    EXPECT_NEAR(twoParagraphs.height, 2 * line, 0.01);
}

// A word longer than the line is broken where the room ends and nothing is added to it: every glyph
// drawn is one of the text's own characters, so a path reads as it is written.
TEST_F(Text, AWordLongerThanItsLineIsBrokenWithoutAHyphen)
{
    const std::string path = "/home/maria/.local/share/trevanolix/Preferences/com.trevanolix.Trevanolix.plist.corrupt";
    // Every width from 40 to 200 in steps of 8 must still break the path into at least three
    // lines.
    for (CGFloat width = 40; width <= 200; width += 8) {
        const TextLayout layout(NSAttributedString(path, withFont(UIFont::systemFontOfSize(14))), width, 0, false);
        ASSERT_GE(layout.lines().size(), 3u) << width;
        // Summing glyphs over every run of every Pango line must give the text's byte count; the
        // path is ASCII, so one glyph per byte, and any added hyphen would make the sum one
        // larger.
        int glyphs = 0;
        for (const TextLayout::Line& line : layout.lines())
            for (GSList* run = line.line->runs; run; run = run->next)
                glyphs += static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs;
        EXPECT_EQ(glyphs, int(path.size())) << "at a width of " << width;
    }
}

// Font sizes out of any sensible range (as an archive may carry) are laid out within it: no leaked fonts
// (the sanitizer's leak check at exit sees them), no NaN sizes.
TEST_F(Text, FontSizesBeyondTheDrawableRangeAreMeasuredAtItsEdges)
{
    // Any size above 10000, infinity included, must measure exactly as 10000 does, so the size is
    // clamped before layout.
    const CGSize largest = NSStringDrawing::sizeWithAttributes("Ag", withFont(UIFont::systemFontOfSize(10000)));
    EXPECT_GT(largest.height, 5000);
    for (const CGFloat size : {1e5, 786432.0, 1e12, double(INFINITY)}) {
        const CGSize measured = NSStringDrawing::sizeWithAttributes("Ag", withFont(UIFont::systemFontOfSize(size)));
        EXPECT_EQ(measured, largest) << "size " << size;
    }
    // Zero, negative and NaN sizes must still give finite sizes under one point tall instead of
    // NaN.
    for (const CGFloat size : {0.0, -3.0, double(NAN)}) {
        const CGSize measured = NSStringDrawing::sizeWithAttributes("Ag", withFont(UIFont::systemFontOfSize(size)));
        EXPECT_TRUE(std::isfinite(measured.width) && std::isfinite(measured.height)) << "size " << size;
        EXPECT_LT(measured.height, 1) << "size " << size;
    }
}

TEST_F(Text, AttributedStringsKeepRunsByUTF16Index)
{
    auto red = UIColor::redColor();
    NSTextAttributes bold = withFont(UIFont::boldSystemFontOfSize(12));
    NSMutableAttributedString s("a\xF0\x9F\x98\x80" "bc", bold);   // "a😀bc": 5 UTF-16 units
    EXPECT_EQ(s.length(), 5u);
    NSTextAttributes colour;
    colour.foregroundColor = red;
    s.addAttributes(colour, 3, 2);   // "bc"
    // Colouring units 3 and 4 splits the single bold run in two; the first run holds 'a' and the
    // four-byte character, which fills UTF-16 units 1 and 2.
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.runs()[0].text, "a\xF0\x9F\x98\x80");
    // Index 1 lies inside the surrogate pair and so in the uncoloured run; index 4 is 'c',
    // coloured and still bold, because addAttributes merges with the attributes already there.
    EXPECT_FALSE(s.attributesAtIndex(1).foregroundColor);
    EXPECT_TRUE(s.attributesAtIndex(4).foregroundColor);
    EXPECT_EQ(s.attributesAtIndex(4).font->fontName(), "DejaVuSans-Bold");
    // Index 5 equals the length, one past the end, so no run covers it and the attributes are
    // empty.
    EXPECT_TRUE(s.attributesAtIndex(5).empty());
    // Setting bold alone over all five units drops the colour, so both runs become equal and merge
    // into one.
    s.setAttributes(bold, 0, 5);
    EXPECT_EQ(s.runs().size(), 1u);
    s.appendString("!", colour);
    EXPECT_EQ(s.string(), "a\xF0\x9F\x98\x80" "bc!");
    // The extra '!' and the four-byte character make the string wider than plain "abc" in the same
    // font.
    EXPECT_GT(s.size().width, NSAttributedString("abc", bold).size().width);
}

TEST_F(Text, AttributedStringsArchiveTheirRuns)
{
    NSMutableAttributedString s("Reps ", withFont(UIFont::fontWithName("DejaVuSans-Bold", 14)));
    NSTextAttributes tail;
    tail.foregroundColor = UIColor::colorWithRed(0.2, 0.4, 0.6, 1);
    auto centred = std::make_shared<NSParagraphStyle>();
    centred->alignment = NSTextAlignmentCenter;
    tail.paragraphStyle = centred;
    s.appendString("42", tail);
    s.appendString("!", withFont(UIFont::systemFontOfSize(9)));
    // Archiving a copy and decoding it must keep every run's font, colour and paragraph style,
    // checked as a whole by isEqualToAttributedString.
    const Value archive = NSKeyedArchiver::archivedPropertyListWithRootObject(std::make_shared<NSMutableAttributedString>(s));
    auto decoded = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<NSMutableAttributedString>(archive);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqualToAttributedString(s));
    // Index 5 is the first unit of "42", just after the five units of "Reps ", so it carries the
    // centred style.
    EXPECT_EQ(decoded->attributesAtIndex(5).paragraphStyle->alignment, NSTextAlignmentCenter);

    // A run where every member but the colour is null, with a grey, partly transparent colour,
    // must also come back equal.
    auto gray = std::make_shared<NSAttributedString>("x", NSTextAttributes{nullptr, UIColor::colorWithWhite(0.5, 0.25), nullptr});
    auto decodedGray = NSKeyedUnarchiver::unarchivedObjectOfClassFromPropertyList<NSAttributedString>(
        NSKeyedArchiver::archivedPropertyListWithRootObject(gray));
    ASSERT_TRUE(decodedGray);
    EXPECT_TRUE(decodedGray->isEqualToAttributedString(*gray));
}

TEST_F(Text, DrawnTextMatchesTheReference)
{
    // A 160 by 90 point context at scale 2 gives a 320 by 180 pixel image, filled white so the
    // reference has no transparent background.
    UIGraphicsBeginImageContextWithOptions({160, 90}, false, 2);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 160, 90));

    NSTextAttributes centred = withFont(UIFont::systemFontOfSize(13), NSLineBreakByWordWrapping, NSTextAlignmentCenter);
    centred.foregroundColor = UIColor::colorWithRed(0.1, 0.3, 0.7, 1);
    // The 150 by 40 box is wide enough for only part of the sentence, so it wraps onto two centred
    // 13-point lines.
    NSStringDrawing::drawInRect("Centred text that wraps onto two lines", CGRectMake(5, 4, 150, 40), centred);

    NSMutableAttributedString mixed("Bold ", withFont(UIFont::boldSystemFontOfSize(15)));
    NSTextAttributes redRun = withFont(UIFont::systemFontOfSize(15));
    redRun.foregroundColor = UIColor::redColor();
    mixed.appendString("and red", redRun);
    // drawAtPoint lays the bold and the red run on one line starting at (5, 44), with no box to
    // wrap in.
    mixed.drawAtPoint({5, 44});

    NSTextAttributes right = withFont(UIFont::systemFontOfSize(12), NSLineBreakByTruncatingTail, NSTextAlignmentRight);
    // The 18-point box fits one 12-point line, which tail truncation cuts to 150 points and aligns
    // right.
    NSStringDrawing::drawInRect("A line far too long for its box", CGRectMake(5, 68, 150, 18), right);

    CGImageRef image = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    EXPECT_TRUE(matchesReferenceImage(image, "platform/graphics/text.png", 16, 0.01));
}

// Text laid out once is kept for the next time it is measured or drawn: each of these differs from the
// first text in one thing only, and must draw differently from it, however recently that was drawn.
TEST_F(Text, TextLaidOutAgainFollowsEveryAttribute)
{
    const std::string words = "Some words to wrap";
    // Each draw uses a fresh 200 by 60 context at scale 1 and copies its whole bitmap, bytes per
    // row times height, so the pixels outlive the context.
    auto draw = [](const std::string& text, CGRect box, const NSTextAttributes& attributes) {
        UIGraphicsBeginImageContextWithOptions({200, 60}, false, 1);
        NSStringDrawing::drawInRect(text, box, attributes);
        CGContextRef c = UIGraphicsGetCurrentContext();
        const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(c));
        std::vector<uint8_t> pixels(data, data + CGBitmapContextGetBytesPerRow(c) * CGBitmapContextGetHeight(c));
        UIGraphicsEndImageContext();
        return pixels;
    };
    const CGRect box = CGRectMake(0, 0, 200, 60);
    const NSTextAttributes base = withFont(UIFont::systemFontOfSize(14));
    const std::vector<uint8_t> first = draw(words, box, base);
    // Drawing the same text twice must give identical pixels, or the comparisons below would mean
    // nothing.
    EXPECT_EQ(draw(words, box, base), first);

    // Copies the base attributes and applies one change, so each case differs from the base in
    // that single field.
    auto changed = [&](auto change) {
        NSTextAttributes a = base;
        change(a);
        return a;
    };
    struct Case {
        const char* name;
        std::string text;
        CGRect box;
        NSTextAttributes attributes;
    };
    const Case cases[] = {
        {"colour", words, box, changed([](NSTextAttributes& a) { a.foregroundColor = UIColor::redColor(); })},
        {"alpha", words, box, changed([](NSTextAttributes& a) { a.foregroundColor = UIColor::colorWithWhite(0, 0.5); })},
        {"size", words, box, changed([](NSTextAttributes& a) { a.font = UIFont::systemFontOfSize(15); })},
        {"weight", words, box, changed([](NSTextAttributes& a) { a.font = UIFont::boldSystemFontOfSize(14); })},
        {"alignment", words, box, withFont(UIFont::systemFontOfSize(14), NSLineBreakByWordWrapping, NSTextAlignmentRight)},
        {"line breaks", words, CGRectMake(0, 0, 70, 60), withFont(UIFont::systemFontOfSize(14), NSLineBreakByTruncatingTail)},
        {"width", words, CGRectMake(0, 0, 70, 60), base},
        {"height", words, CGRectMake(0, 0, 70, 18), base},
        {"text", "Some words to wrap.", box, base},
    };
    // Each case is drawn once, then drawn again so the second draw can come from kept layout; it
    // must still differ from the base.
    for (const Case& c : cases) {
        (void)draw(c.text, c.box, c.attributes);
        EXPECT_NE(draw(c.text, c.box, c.attributes), first) << "case " << c.name;
        // Redrawing the base right after each case must match the first drawing, so kept layout is
        // never reused for a text, box or attributes it was not made for.
        EXPECT_EQ(draw(words, box, base), first) << "case " << c.name;
    }
}

}  // namespace
