#include "widgets/NSString+IconFont.h"

#include "platform/foundation/NSString.h"

namespace IconFont {

std::string trimWhitespace(std::string_view text)
{
    return NSString::trimWhitespaceAndNewlines(text);
}

bool isEmpty(std::string_view text)
{
    return trimWhitespace(text).empty();
}

}  // namespace IconFont
