#pragma once
// SNAccessToken: the social network's OAuth token, parsed from the login callback's fragment, kept in
// the user defaults (or a file) as a query-string text and read back at the next launch; it knows when
// it has expired.
//
// Stored form: pairs "key=value" joined by "&", no percent-escaping, as UTF-8 bytes (a data value):
// "access_token", "expires_in" ("0" or less: never expires), "user_id", "created" (seconds since 1970,
// at full precision), "permissions" (the names in the platform's array text form), and when set
// "secret" and "https_required" ("1"). The order of the pairs is not fixed; readers look them up by key.
// The token and its signing secret are kept in the clear in that text, so every file that holds it is
// written readable by its owner only (0600).
//
// Threads: made and stored on the main thread; the request layer reads it from its processing threads,
// and error recovery may set httpsRequired from there. The expiry call to the delegate always runs on
// the main thread.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "social/SNObject.h"

class SNAccessToken : public SNObject {
public:
    SNAccessToken() = default;
    SNAccessToken(const SNAccessToken& other);
    SNAccessToken& operator=(const SNAccessToken&) = delete;

    // A token with only these three fields set (created 0, no expiry text, no permissions).
    static std::shared_ptr<SNAccessToken> tokenWithToken(std::string accessToken, std::optional<std::string> secret,
                                                         std::string userId);
    // Parses a query-string text: the pairs above; "created" is now when the text has none; the
    // permissions lose "(", ")" and the blanks and line ends around each name (no key: no names).
    // Then the expiry check runs.
    static std::shared_ptr<SNAccessToken> tokenFromUrlString(std::string_view text);
    // The token stored under the key of the standard user defaults; null when the key holds nothing. A
    // stored text that is not UTF-8 gives a token without text (which counts as expired).
    static std::shared_ptr<SNAccessToken> tokenFromDefaults(const std::string& key);
    // Stores serialize() under the key and synchronizes the defaults.
    void saveTokenToDefaults(const std::string& key) const;
    // The token stored in the file; null when it cannot be read.
    static std::shared_ptr<SNAccessToken> tokenFromFile(const std::filesystem::path& path);
    // Replaces the file atomically with serialize(), owner-only (0600). NO when it cannot be written.
    [[nodiscard]] bool saveTokenToFile(const std::filesystem::path& path) const;
    // The stored form above.
    Value::Data serialize() const;

    // A token without text is expired; one whose expiresIn reads below 1 never expires; otherwise it is
    // expired once created + expiresIn lies before now.
    bool isExpired() const;
    // When the token has text and is expired: the client's delegate hears snSdkTokenHasExpired with this
    // token, on the main thread (at once when called there, posted to the main queue otherwise).
    void checkIfExpired() const;

    // The token text; runs checkIfExpired first when the text is set. Empty when there is none.
    std::string accessToken() const;
    // The text without the expiry check.
    const std::string& accessTokenText() const { return accessToken_; }
    const std::string& expiresIn() const { return expiresIn_; }
    void setExpiresIn(std::string seconds) { expiresIn_ = std::move(seconds); }
    const std::string& userId() const { return userId_; }
    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::optional<std::string>& secret() const { return secret_; }
    void setSecret(std::optional<std::string> secret) { secret_ = std::move(secret); }
    // The server demands https; set at run time too, when the API answers that it needs it.
    bool httpsRequired() const { return httpsRequired_.load(); }
    void setHttpsRequired(bool required) { httpsRequired_.store(required); }
    // Seconds since 1970 at which the token was received.
    double created() const { return created_; }
    void setCreated(double created) { created_ = created; }
    const std::vector<std::string>& permissions() const { return permissions_; }
    void setPermissions(std::vector<std::string> permissions) { permissions_ = std::move(permissions); }
    void setAccessToken(std::string token) { accessToken_ = std::move(token); }

private:
    std::string accessToken_;
    std::string expiresIn_;
    std::string userId_;
    std::optional<std::string> secret_;
    std::atomic<bool> httpsRequired_ { false };
    double created_ { 0 };
    std::vector<std::string> permissions_;
};
