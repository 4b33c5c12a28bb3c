#pragma once
// SNUtil: small parsing helpers of the social-network client. Pure functions; any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class SNUtil {
public:
    SNUtil() = delete;

    // "a=1&b=2" as pairs, without percent-decoding. Each piece is split at its first "=", so a value may
    // itself hold "=" (secrets padded with "="); a later key replaces an earlier one; a piece without "="
    // is skipped.
    static std::map<std::string, std::string> explodeQueryString(std::string_view text);
    // A new random UUID in upper case, 36 characters ("8-4-4-4-12" hexadecimal digits).
    static std::string generateGUID();
    // A number is given back unchanged; a text is read by one number formatter with default settings
    // (the whole text must be a number: integers stay integers). Empty for anything else.
    static std::optional<Value> parseNumberString(const Value& value);
};
