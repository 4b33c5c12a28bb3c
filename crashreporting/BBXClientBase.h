#pragma once
// BBXClientBase: the base of the agent's API clients. It owns the REST client for its endpoint, stamps
// the agent's fixed identification headers on every request of it, answers identity questions through its
// delegate, and turns identity and event data into the encrypted, hex-encoded header payloads.
//
// About the payloads: they are AES-256 in ECB mode with PKCS#7 padding under a key derived from the API
// key and the bundle identifier, both of which travel in the clear. That is the endpoint's format, and it
// is obfuscation, not protection: anyone who sees a request can read them.
//
// The developer token comes from the information property list ("BlackboxDeveloperToken"); without one
// that header is left out. Identity answers are empty when the delegate is gone.
//
// Any thread; made with std::make_shared (or as the base of one).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crashreporting/BBXClientDelegate.h"
#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

class BBXClientBase {
public:
    using HashedKey = std::array<uint8_t, 32>;

    explicit BBXClientBase(NSURL baseURL);
    virtual ~BBXClientBase() = default;
    BBXClientBase(const BBXClientBase&) = delete;
    BBXClientBase& operator=(const BBXClientBase&) = delete;

    const std::shared_ptr<BBXWebClient>& webClient() const { return webClient_; }
    // Not retained.
    std::shared_ptr<BBXClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BBXClientDelegate> delegate) { delegate_ = std::move(delegate); }

    // Forwarded to the delegate.
    std::string APIKey() const;
    std::string bundleId() const;
    std::string applicationName() const;
    std::string bundleVersion() const;
    std::string shortBundleVersion() const;
    std::optional<BBXClientDelegate::Slices> executableSlices() const;
    std::optional<BBXClientDelegate::Slices> alternateExecutableSlices() const;
    std::string minimumSDKVersion() const;
    std::string builtSDKVersion() const;
    uint32_t deviceState() const;

    // The build, identified by its executable: lower-case SHA-1 hex of the slices' UUIDs in the order of
    // their architecture names; "(unknown)" without slices.
    std::string instanceIdentifier() const;
    // The delivery mechanism as decimal text.
    std::string sourceString() const;
    // The query that identifies the build to an endpoint, without "?": "build_version=...", then
    // "&display_version=..." and "&instance=..." when there are such, then "&source=...".
    std::string buildQuery() const;
    // The encrypted identification dictionary; empty when it is empty.
    std::optional<Value::Data> identificationData() const;

    // The JSON-shaped text of a dictionary: {"key":"value",...} in key order. Quotes, backslashes and
    // control characters of keys and values are escaped, so the endpoint always receives JSON.
    static std::string headerStringForDictionary(const Value::Dictionary& dictionary);
    // The encrypted text of the dictionary; empty for an empty dictionary.
    std::optional<Value::Data> headerDataForDictionary(const Value::Dictionary& dictionary) const;
    // The encrypted "[{...},{...}]" of the dictionaries of the array (other elements are left out).
    Value::Data headerDataForArray(const Value::Array& array) const;
    // The bytes encrypted under this client's key; empty when encryption fails.
    Value::Data headerDataForData(std::string_view bytes) const;

    // The key for this client's API key and bundle identifier.
    HashedKey newHashedKey() const;
    // The key derivation the endpoint shares: in the salt every "." becomes "_._", seed and altered salt
    // are joined as "<seed>|<salt>", and the key is the first 32 characters of that text's lower-case
    // SHA-1 hex.
    static HashedKey newHashedKeyWithSeed(std::string_view seed, std::string_view salt);

protected:
    // The delegate's answer; the empty answer when the delegate is gone.
    template <class Answer>
    Answer ask(Answer (BBXClientDelegate::*question)()) const
    {
        auto d = delegate();
        return d ? ((*d).*question)() : Answer{};
    }

private:
    std::shared_ptr<BBXWebClient> webClient_;
    std::weak_ptr<BBXClientDelegate> delegate_;
};
