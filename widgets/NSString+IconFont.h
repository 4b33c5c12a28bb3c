#pragma once
// Text helpers of the icon-font category on texts.

#include <string>
#include <string_view>

namespace IconFont {

// The text without leading and trailing white space and line breaks.
std::string trimWhitespace(std::string_view text);
// YES when trimWhitespace gives the empty text.
bool isEmpty(std::string_view text);

}  // namespace IconFont
