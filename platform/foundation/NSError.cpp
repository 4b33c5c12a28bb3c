#include "platform/foundation/NSError.h"

#include "platform/foundation/NSString.h"

std::string NSError::localizedDescription() const
{
    if (const auto it = userInfo.find(NSLocalizedDescriptionKey); it != userInfo.end() && it->second.isString())
        return *it->second.asString();
    return NSString::format("The operation couldn\u2019t be completed. (%@ error %ld.)", domain, code);
}

std::string NSError::description() const
{
    std::string info;
    for (const auto& [key, value] : userInfo) {
        if (!info.empty()) info += ", ";
        info += key + "=" + value.description();
    }
    return NSString::format("Error Domain=%@ Code=%ld \"%@\" UserInfo={%@}", domain, code, localizedDescription(), info);
}
