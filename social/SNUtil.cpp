#include "social/SNUtil.h"

#include <vector>

#include "platform/foundation/NSString.h"

std::map<std::string, std::string> SNUtil::explodeQueryString(std::string_view text)
{
    std::map<std::string, std::string> pairs;
    for (const std::string& piece : NSString::componentsSeparatedByString(text, "&")) {
        const std::vector<std::string> parts = NSString::componentsSeparatedByString(piece, "=");
        if (parts.size() < 2) continue;
        pairs[parts[0]] = parts[1];
    }
    return pairs;
}
