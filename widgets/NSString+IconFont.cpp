#include "widgets/NSString+IconFont.h"

#include <array>

#include "platform/foundation/NSString.h"

namespace IconFont {

namespace {

// Code points of the font's private-use block that hold no icon; the table skips them.
bool isGap(char32_t cp)
{
    if (cp >= 0xF0B3 && cp <= 0xF0BF) return true;
    switch (cp) {
    case 0xF00F: case 0xF01F: case 0xF020: case 0xF03F: case 0xF04F: case 0xF05F: case 0xF06F:
    case 0xF07F: case 0xF08F: case 0xF09F: case 0xF0AF: case 0xF0CF: case 0xF0DF: case 0xF0EF:
    case 0xF0FF: case 0xF10F: case 0xF113: case 0xF11F: case 0xF12F: case 0xF13F:
        return true;
    default:
        return false;
    }
}

std::string utf8(char32_t cp)
{
    // Every code point of the table lies in U+0800 ... U+FFFF: three bytes.
    return std::string{char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

// Built on first use and kept for the process.
const std::array<std::string, kIconCount>& glyphTable()
{
    static const std::array<std::string, kIconCount> table = [] {
        std::array<std::string, kIconCount> glyphs;
        size_t n = 0;
        for (char32_t cp = 0xF000; n < glyphs.size(); ++cp)
            if (!isGap(cp)) glyphs[n++] = utf8(cp);
        return glyphs;
    }();
    return table;
}

}  // namespace

std::string stringFromAwesomeIcon(int32_t icon)
{
    // Numbers outside the table would read past its end; they get no glyph.
    if (icon < 0 || icon >= kIconCount) return {};
    return glyphTable()[size_t(icon)];
}

std::string trimWhitespace(std::string_view text)
{
    return NSString::trimWhitespaceAndNewlines(text);
}

bool isEmpty(std::string_view text)
{
    return trimWhitespace(text).empty();
}

}  // namespace IconFont
