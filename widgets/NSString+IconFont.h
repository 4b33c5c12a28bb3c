#pragma once
// The icon-font category on texts: the glyph table of the icon font "IconFont" and two text helpers.

#include <cstdint>
#include <string>
#include <string_view>

namespace IconFont {

// The number of icons in the glyph table: valid icon numbers are 0 ... kIconCount - 1.
inline constexpr int32_t kIconCount = 301;

// The one-character text (UTF-8) that shows icon `icon` in the font "IconFont": a private-use code
// point from U+F000 (icon 0) to U+F14D (icon 300). An icon number outside the table gives the empty
// text.
std::string stringFromAwesomeIcon(int32_t icon);

// The text without leading and trailing white space and line breaks.
std::string trimWhitespace(std::string_view text);
// YES when trimWhitespace gives the empty text.
bool isEmpty(std::string_view text);

}  // namespace IconFont
