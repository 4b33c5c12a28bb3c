/*
 * Holds an access token with its lifetime, owner, secret, HTTPS flag, creation time and
 * permissions. It moves the token between memory and a text of key=value pairs joined by '&'.
 * serialize writes that text and tokenFromUrlString reads it back; tokenFromDefaults and
 * tokenFromFile fetch it from user defaults or a file and first check that it is valid UTF-8.
 * Expiry is checked when a parsed token is made and on each read of a non-empty token through
 * accessToken(), and an expired token is reported to the SDK delegate on the main thread.
 */
#include "social/SNAccessToken.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "social/SNSdk.h"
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

bool isValidUTF8(std::string_view text)
{
    // A text counts as valid when it survives a round trip through UTF-16 unchanged.
    return NSString::fromUTF16(NSString::toUTF16(text)) == text;
}

}  // namespace

SNAccessToken::SNAccessToken(const SNAccessToken& other)
    : SNObject(), accessToken_(other.accessToken_), expiresIn_(other.expiresIn_), userId_(other.userId_),
      secret_(other.secret_), httpsRequired_(other.httpsRequired()), created_(other.created_),
      permissions_(other.permissions_)
{
}

std::shared_ptr<SNAccessToken> SNAccessToken::tokenWithToken(std::string accessToken, std::optional<std::string> secret,
                                                             std::string userId)
{
    auto token = std::make_shared<SNAccessToken>();
    token->accessToken_ = std::move(accessToken);
    token->secret_ = std::move(secret);
    token->userId_ = std::move(userId);
    return token;
}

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
    // Only an https_required value that reads as the integer 1 turns the flag on; an absent field
    // or any other value leaves it off.
    token->httpsRequired_ = https && NSString::intValue(*https) == 1;
    if (const auto permissions = value("permissions")) {
        // Undoes arrayDescription: "(\n    a,\n    b\n)" loses its parentheses and is split at
        // commas, and each piece is trimmed to a and b.
        const std::string bare = NSString::replaceOccurrences(NSString::replaceOccurrences(*permissions, "(", ""), ")", "");
        for (const std::string& name : NSString::componentsSeparatedByString(bare, ","))
            token->permissions_.push_back(NSString::trimWhitespaceAndNewlines(name));
    }
    const auto created = value("created");
    // Without a created field the token is dated now, so its lifetime starts from the moment of
    // reading.
    token->created_ = created ? NSString::doubleValue(*created) : NSDate::date().timeIntervalSince1970();
    // The token is already held by a shared pointer here, which checkIfExpired needs in order to
    // report it.
    token->checkIfExpired();
    return token;
}

std::shared_ptr<SNAccessToken> SNAccessToken::tokenFromDefaults(const std::string& key)
{
    const std::optional<Value> stored = NSUserDefaults::standardUserDefaults()->objectForKey(key);
    if (!stored) return nullptr;
    std::string_view text;
    if (const Value::Data* data = stored->asData()) text = std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
    else if (const std::string* string = stored->asString()) text = *string;
    else return std::make_shared<SNAccessToken>();
    if (!isValidUTF8(text)) return std::make_shared<SNAccessToken>();
    return tokenFromUrlString(text);
}

void SNAccessToken::saveTokenToDefaults(const std::string& key) const
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(Value(serialize()), key);
    defaults->synchronize();
}

std::shared_ptr<SNAccessToken> SNAccessToken::tokenFromFile(const std::filesystem::path& path)
{
    const std::optional<Value::Data> data = readFile(path);
    if (!data) return nullptr;
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    if (!isValidUTF8(text)) return std::make_shared<SNAccessToken>();
    return tokenFromUrlString(text);
}

bool SNAccessToken::saveTokenToFile(const std::filesystem::path& path) const
{
    const Value::Data data = serialize();
    // Written atomically with mode 0600, which lets only the owner read or write the file; the
    // write's result is returned.
    return writeFileAtomically(path, data.data(), data.size(), nullptr, 0600);
}

Value::Data SNAccessToken::serialize() const
{
    std::vector<std::string> pairs = {
        "access_token=" + accessToken(),
        "expires_in=" + (expiresIn_.empty() ? std::string("0") : expiresIn_),
        "user_id=" + (userId_.empty() ? std::string("0") : userId_),
        "created=" + NSString::format("%.17g", created_),
        "permissions=" + (permissions_.empty() ? std::string() : arrayDescription(permissions_)),
    };
    if (secret_) pairs.push_back("secret=" + *secret_);
    if (httpsRequired()) pairs.push_back("https_required=1");
    const std::string text = NSString::componentsJoinedByString(pairs, "&");
    return Value::Data(text.begin(), text.end());
}

bool SNAccessToken::isExpired() const
{
    if (accessToken_.empty()) return true;
    const int32_t lifetime = NSString::intValue(expiresIn_);
    // A lifetime below 1, such as 0, means the token never expires.
    if (lifetime < 1) return false;
    // With created 1000 and expires_in 3600, the token counts as expired once the current time
    // passes 4600 seconds since 1970.
    return created_ + lifetime < NSDate::date().timeIntervalSince1970();
}

void SNAccessToken::checkIfExpired() const
{
    if (accessToken_.empty() || !isExpired()) return;
    // The delegate is handed the token object itself; a token not held by a shared pointer has none.
    auto owned = std::const_pointer_cast<SNObject>(weak_from_this().lock());
    // A token not owned by a shared pointer has nothing to lock, so no report is made.
    if (!owned) return;
    // The callback captures the token, which keeps it alive until the report runs on the main
    // queue.
    auto report = [token = std::static_pointer_cast<SNAccessToken>(owned)] {
        auto sdk = SNSdk::instance();
        if (auto delegate = sdk ? sdk->delegate() : nullptr) delegate->snSdkTokenHasExpired(token);
    };
    if (NSThread::isMainThread()) report();
    else dispatch_async(dispatch_get_main_queue(), std::move(report));
}

std::string SNAccessToken::accessToken() const
{
    // Each read of an expired token reports again, since nothing marks it as already reported.
    if (!accessToken_.empty()) checkIfExpired();
    return accessToken_;
}
