#pragma once
// SNUtil: small parsing helpers of the social-network client.

#include <map>
#include <string>
#include <string_view>

class SNUtil {
public:
    SNUtil() = delete;

    // "a=1&b=2" as pairs, without percent-decoding: a later key replaces an earlier one, a value keeps
    // only the text up to a second "=", and a piece without "=" is skipped.
    static std::map<std::string, std::string> explodeQueryString(std::string_view text);
};
