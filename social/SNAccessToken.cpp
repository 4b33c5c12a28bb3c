#include "social/SNAccessToken.h"

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "social/SNUtil.h"

namespace {

// The platform's text form of an array of names: "(\n    a,\n    b\n)".
std::string arrayDescription(const std::vector<std::string>& names)
{
    std::string text = "(\n";
    for (size_t i = 0; i < names.size(); ++i) {
        text += "    " + names[i];
        if (i + 1 < names.size()) text += ",";
        text += "\n";
    }
    return text + ")";
}

}  // namespace

std::shared_ptr<SNAccessToken> SNAccessToken::tokenFromUrlString(std::string_view text)
{
    const auto pairs = SNUtil::explodeQueryString(text);
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = pairs.find(key);
        if (it == pairs.end()) return std::nullopt;
        return it->second;
    };
    auto token = std::make_shared<SNAccessToken>();
    token->accessToken_ = value("access_token").value_or("");
    token->expiresIn_ = value("expires_in").value_or("");
    token->userId_ = value("user_id").value_or("");
    token->secret_ = value("secret");
    const auto https = value("https_required");
    token->httpsRequired_ = https && NSString::intValue(*https) == 1;
    if (const auto permissions = value("permissions")) {
        const std::string bare = NSString::replaceOccurrences(NSString::replaceOccurrences(*permissions, "(", ""), ")", "");
        for (const std::string& name : NSString::componentsSeparatedByString(bare, ","))
            token->permissions_.push_back(NSString::trimWhitespaceAndNewlines(name));
    }
    const auto created = value("created");
    token->created_ = created ? NSString::doubleValue(*created) : NSDate::date().timeIntervalSince1970();
    return token;
}

std::shared_ptr<SNAccessToken> SNAccessToken::tokenFromDefaults(const std::string& key)
{
    const std::optional<Value> stored = NSUserDefaults::standardUserDefaults()->objectForKey(key);
    if (!stored) return nullptr;
    if (const Value::Data* data = stored->asData())
        return tokenFromUrlString(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (const std::string* text = stored->asString()) return tokenFromUrlString(*text);
    return nullptr;
}

void SNAccessToken::saveTokenToDefaults(const std::string& key) const
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(serialize()), key);
    defaults->synchronize();
}

Value::Data SNAccessToken::serialize() const
{
    std::vector<std::string> pairs = {
        "access_token=" + accessToken_,
        "expires_in=" + (expiresIn_.empty() ? std::string("0") : expiresIn_),
        "user_id=" + (userId_.empty() ? std::string("0") : userId_),
        "created=" + NSString::format("%f", created_),
        "permissions=" + (permissions_.empty() ? std::string() : arrayDescription(permissions_)),
    };
    if (secret_) pairs.push_back("secret=" + *secret_);
    if (httpsRequired_) pairs.push_back("https_required=1");
    const std::string text = NSString::componentsJoinedByString(pairs, "&");
    return Value::Data(text.begin(), text.end());
}

bool SNAccessToken::isExpired() const
{
    if (accessToken_.empty()) return true;
    const int32_t lifetime = NSString::intValue(expiresIn_);
    if (lifetime < 1) return false;
    return created_ + lifetime < NSDate::date().timeIntervalSince1970();
}
