/*
 * Implements the API client base. The constructor makes the web client and adds the fixed headers,
 * and the identity accessors forward through ask to the delegate. Header payloads are built as
 * JSON-shaped text, then encrypted with AES-256-ECB through the runtime crypto library under a key
 * derived from the API key and bundle identifier. buildQuery joins versions, instance identifier
 * and source into the build's query. Every identity read asks the delegate anew.
 */
#include "crashreporting/BBXClientBase.h"

#include <cstring>

#include "crashreporting/BBXVersion.h"
#include "crashreporting/BBXWebClient/BBXWebClient.h"
#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"

namespace {

// A key or value of the header text as a JSON string body: quotes, backslashes and control characters
// escaped, every other byte as it is.
std::string escapedForJSON(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += NSString::format("\\u%04x", unsigned(c));
        } else {
            out += char(c);
        }
    }
    return out;
}

std::optional<std::string> developerToken()
{
    std::optional<Value> token = NSBundle::mainBundle()->objectForInfoDictionaryKey("BlackboxDeveloperToken");
    // A token that is absent, not a string or empty leaves the header out.
    if (!token || !token->asString() || token->asString()->empty()) return std::nullopt;
    return *token->asString();
}

}  // namespace

BBXClientBase::BBXClientBase(NSURL baseURL) : webClient_(std::make_shared<BBXWebClient>(std::move(baseURL)))
{
    if (std::optional<std::string> token = developerToken()) webClient_->addValueForHeader(*token, "X-BLACKBOX-DEVELOPER-TOKEN");
    webClient_->addValueForHeader(kBBXSDKGenerator, "User-Agent");
    webClient_->addValueForHeader(kBBXSDKClientType, "X-BLACKBOX-API-CLIENT-TYPE");
    webClient_->addValueForHeader(kBBXSDKVersion, "X-BLACKBOX-API-CLIENT-VERSION");
    // kBBXSDKVersion fills both the version and the display-version headers.
    webClient_->addValueForHeader(kBBXSDKVersion, "X-BLACKBOX-API-CLIENT-DISPLAY-VERSION");
    webClient_->addValueForHeader(kBBXSDKBuildVersion, "X-BLACKBOX-API-CLIENT-BUILD-VERSION");
}

std::string BBXClientBase::APIKey() const { return ask(&BBXClientDelegate::APIKey); }

std::string BBXClientBase::bundleId() const { return ask(&BBXClientDelegate::bundleId); }

std::string BBXClientBase::applicationName() const { return ask(&BBXClientDelegate::applicationName); }

std::string BBXClientBase::bundleVersion() const { return ask(&BBXClientDelegate::bundleVersion); }

std::string BBXClientBase::shortBundleVersion() const { return ask(&BBXClientDelegate::shortBundleVersion); }

std::optional<BBXClientDelegate::Slices> BBXClientBase::executableSlices() const
{
    return ask(&BBXClientDelegate::executableSlices);
}

std::optional<BBXClientDelegate::Slices> BBXClientBase::alternateExecutableSlices() const
{
    return ask(&BBXClientDelegate::alternateExecutableSlices);
}

std::string BBXClientBase::minimumSDKVersion() const { return ask(&BBXClientDelegate::minimumSDKVersion); }

std::string BBXClientBase::builtSDKVersion() const { return ask(&BBXClientDelegate::builtSDKVersion); }

uint32_t BBXClientBase::deviceState() const { return ask(&BBXClientDelegate::deviceState); }

std::string BBXClientBase::instanceIdentifier() const
{
    std::optional<BBXClientDelegate::Slices> slices = executableSlices();
    // The running executable's slices are preferred; those read from its file are the fallback.
    if (!slices) slices = alternateExecutableSlices();
    if (!slices) return "(unknown)";
    std::string uuids;
    // Example: {"arm64":"B","armv7":"A"} joins as "BA", since arm64 sorts first, and the result is
    // the SHA-1 hex of "BA".
    for (const auto& [architecture, uuid] : *slices) uuids += uuid;   // the map keeps the names sorted
    return Digest::sha1Hex(uuids);
}

std::string BBXClientBase::sourceString() const
{
    // Example: delivery mechanism 3 gives "3"; without a delegate ask yields 0, so "0".
    return NSString::format("%d", ask(&BBXClientDelegate::deliveryMechanism));
}

std::optional<Value::Data> BBXClientBase::identificationData() const
{
    // An empty identification dictionary, as from a missing delegate, gives no payload.
    return headerDataForDictionary(ask(&BBXClientDelegate::identificationDictionary));
}

std::string BBXClientBase::headerStringForDictionary(const Value::Dictionary& dictionary)
{
    std::string text = "{";
    for (const auto& [key, value] : dictionary) {
        // Every value enters as its description text, so numbers and nested values arrive as
        // quoted strings.
        text += NSString::format("\"%@\":\"%@\",", escapedForJSON(key), escapedForJSON(value.description()));
    }
    // Drops the trailing comma of the last pair; an empty dictionary gives "{}".
    if (!dictionary.empty()) text.pop_back();
    return text + "}";
}

std::optional<Value::Data> BBXClientBase::headerDataForDictionary(const Value::Dictionary& dictionary) const
{
    if (dictionary.empty()) return std::nullopt;
    return headerDataForData(headerStringForDictionary(dictionary));
}

Value::Data BBXClientBase::headerDataForArray(const Value::Array& array) const
{
    std::vector<std::string> texts;
    for (const auto& element : array) {
        // Non-dictionary elements are skipped; an array with none still encrypts "[]".
        if (const Value::Dictionary* dictionary = element.asDictionary()) texts.push_back(headerStringForDictionary(*dictionary));
    }
    return headerDataForData("[" + NSString::componentsJoinedByString(texts, ",") + "]");
}

Value::Data BBXClientBase::headerDataForData(std::string_view bytes) const
{
    // The key is derived anew on each call, asking the delegate for API key and bundle identifier
    // each time.
    const HashedKey key = newHashedKey();
    // Without libcrypto the key's digest above has already failed; no cipher is no header either way.
    const CryptoLibrary* crypto = CryptoLibrary::shared();
    if (!crypto) return {};
    // Room for the input plus one 16-byte block, the most PKCS#7 padding adds; example: 20 bytes
    // encrypt to 32.
    Value::Data out(bytes.size() + 16);
    EVP_CIPHER_CTX* context = crypto->EVP_CIPHER_CTX_new();
    int written = 0;
    int finished = 0;
    // Each step runs only after the previous one succeeded; ECB takes no IV, hence the null.
    const bool ok =
        context && crypto->EVP_EncryptInit_ex(context, crypto->EVP_aes_256_ecb(), nullptr, key.data(), nullptr) == 1 &&
        crypto->EVP_EncryptUpdate(context, out.data(), &written, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  int(bytes.size())) == 1 &&
        crypto->EVP_EncryptFinal_ex(context, out.data() + written, &finished) == 1;
    // The context is freed whether or not encryption succeeded.
    crypto->EVP_CIPHER_CTX_free(context);
    if (!ok) return {};
    // Trims to the bytes the update and final steps actually wrote.
    out.resize(size_t(written + finished));
    return out;
}

BBXClientBase::HashedKey BBXClientBase::newHashedKey() const
{
    return newHashedKeyWithSeed(APIKey(), bundleId());
}

BBXClientBase::HashedKey BBXClientBase::newHashedKeyWithSeed(std::string_view seed, std::string_view salt)
{
    // Example: salt "com.app" becomes "com_._app".
    const std::string altered = NSString::replaceOccurrences(salt, ".", "_._");
    const std::string digest = Digest::sha1Hex(NSString::format("%@|%@", seed, altered));
    HashedKey key{};
    // Copies the first 32 of the 40 hex characters as they are, so the key bytes are ASCII
    // characters, not decoded digest bytes.
    std::memcpy(key.data(), digest.data(), key.size());
    return key;
}

std::string BBXClientBase::buildQuery() const
{
    auto escape = BBXWebClient::escapeURLString;
    std::string query = NSString::format("build_version=%@", escape(bundleVersion()));
    // An empty display version or instance leaves its parameter out; build_version and source
    // always appear.
    if (std::string display = shortBundleVersion(); !display.empty()) query += NSString::format("&display_version=%@", escape(display));
    if (std::string instance = instanceIdentifier(); !instance.empty()) query += NSString::format("&instance=%@", escape(instance));
    // The source is decimal digits and needs no escaping.
    query += NSString::format("&source=%@", sourceString());
    return query;
}
