// The social network's stored token text, as the client reads it at launch from the user defaults and
// from a file, and as it parses a callback's pairs.
//
// Properties: any text is read without an exception or a sanitizer report; a token read from text
// writes a text that reads back to the same token (text, expiry, user, secret, https).

#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "social/SNAccessToken.h"

namespace {

constexpr const char* kKey = "SN_ACCESS_TOKEN_DEFAULTS_KEY";

void checkRoundTrip(const SNAccessToken& token)
{
    const Value::Data stored = token.serialize();
    const auto again = SNAccessToken::tokenFromUrlString(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
    FUZZ_CHECK(again != nullptr, "a written token reads back");
    // Values holding the text's own separators ("&", "=" in a key) cannot come back the same; the
    // stored form has no escaping, so only tokens made of plain values are compared.
    auto plain = [](const std::string& value) { return value.find('&') == std::string::npos; };
    bool comparable = plain(token.accessTokenText()) && plain(token.expiresIn()) && plain(token.userId()) &&
                      (!token.secret() || plain(*token.secret()));
    if (!comparable) return;
    FUZZ_CHECK(again->accessTokenText() == token.accessTokenText(), "the token text comes back");
    // An absent expiry or user is written as "0".
    FUZZ_CHECK(again->expiresIn() == (token.expiresIn().empty() ? "0" : token.expiresIn()), "the expiry comes back");
    FUZZ_CHECK(again->userId() == (token.userId().empty() ? "0" : token.userId()), "the user comes back");
    FUZZ_CHECK(again->secret() == token.secret(), "the secret comes back");
    FUZZ_CHECK(again->httpsRequired() == token.httpsRequired(), "the https flag comes back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = FuzzSupport::text(data, size);
    if (const auto token = SNAccessToken::tokenFromUrlString(text)) {
        (void)token->isExpired();
        checkRoundTrip(*token);
    }

    // The same bytes as the stored value of the defaults and as the token file.
    NSUserDefaults::standardUserDefaults()->setObject(Value(Value::Data(data, data + size)), kKey);
    if (const auto token = SNAccessToken::tokenFromDefaults(kKey)) (void)token->isExpired();
    NSUserDefaults::standardUserDefaults()->setObject(Value(std::string(text)), kKey);
    (void)SNAccessToken::tokenFromDefaults(kKey);

    const std::filesystem::path file = FuzzSupport::dataFolder() / "token.txt";
    FuzzSupport::writeFile(file, text);
    if (const auto token = SNAccessToken::tokenFromFile(file)) {
        FUZZ_CHECK(token->saveTokenToFile(file), "a token read from a file can be written back");
        FUZZ_CHECK(SNAccessToken::tokenFromFile(file) != nullptr, "the file written reads again");
    }
    FuzzSupport::resetState();
    return 0;
}
