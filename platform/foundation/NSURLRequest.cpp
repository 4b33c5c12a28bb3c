#include "platform/foundation/NSURLRequest.h"

#include <algorithm>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool NSHTTPHeaderNameLess::operator()(std::string_view a, std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lower(x) < lower(y); });
}

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const
{
    auto it = headers_.find(field);
    if (it == headers_.end()) return std::nullopt;
    return it->second;
}

void NSMutableURLRequest::setValue(std::optional<std::string> value, std::string_view field)
{
    auto it = headers_.find(field);
    if (!value) {
        if (it != headers_.end()) headers_.erase(it);
        return;
    }
    if (it != headers_.end()) {
        it->second = std::move(*value);
    } else {
        headers_.emplace(std::string(field), std::move(*value));
    }
}

void NSMutableURLRequest::addValue(const std::string& value, std::string_view field)
{
    auto it = headers_.find(field);
    if (it != headers_.end()) {
        it->second += ", " + value;
    } else {
        headers_.emplace(std::string(field), value);
    }
}
