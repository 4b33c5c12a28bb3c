#pragma once
// SNAccessToken: the social network's OAuth token, parsed from the login callback's query-string text,
// kept in the user defaults as that text and read back at the next launch; it knows when it expires.
//
// Stored form: pairs "key=value" joined by "&" (no percent-escaping), as UTF-8 bytes (a data value):
// "access_token", "expires_in" ("0" or less: never expires), "user_id", "created" (seconds since 1970),
// "permissions" (the names in the platform's array text form), and when set "secret" and
// "https_required" ("1").

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class SNAccessToken {
public:
    SNAccessToken() = default;

    // Parses a query-string text; "created" defaults to now when the text has none.
    static std::shared_ptr<SNAccessToken> tokenFromUrlString(std::string_view text);
    // The token stored under the key of the standard user defaults; null when the key holds nothing.
    static std::shared_ptr<SNAccessToken> tokenFromDefaults(const std::string& key);
    // Stores serialize() under the key and synchronizes.
    void saveTokenToDefaults(const std::string& key) const;
    // The stored form above.
    Value::Data serialize() const;

    // A token without text is expired; one whose expiresIn reads below 1 never expires; otherwise it is
    // expired once created + expiresIn lies before now.
    bool isExpired() const;

    const std::string& accessToken() const { return accessToken_; }
    void setAccessToken(std::string token) { accessToken_ = std::move(token); }
    const std::string& expiresIn() const { return expiresIn_; }
    void setExpiresIn(std::string seconds) { expiresIn_ = std::move(seconds); }
    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::optional<std::string>& secret() const { return secret_; }
    void setSecret(std::optional<std::string> secret) { secret_ = std::move(secret); }
    bool httpsRequired() const { return httpsRequired_; }
    void setHttpsRequired(bool required) { httpsRequired_ = required; }
    // Seconds since 1970 at which the token was received.
    double created() const { return created_; }
    void setCreated(double created) { created_ = created; }
    const std::vector<std::string>& permissions() const { return permissions_; }
    void setPermissions(std::vector<std::string> permissions) { permissions_ = std::move(permissions); }

private:
    std::string accessToken_;
    std::string expiresIn_;
    std::string userId_;
    std::optional<std::string> secret_;
    bool httpsRequired_ { false };
    double created_ { 0 };
    std::vector<std::string> permissions_;
};
