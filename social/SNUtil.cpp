/*
 * Turns "key=value&…" text into a map, makes random upper-case version-4 UUIDs and reads numbers
 * out of text values. Only the number reading keeps shared state, which is one formatter guarded
 * by a mutex.
 */
#include "social/SNUtil.h"

#include <cmath>
#include <mutex>
#include <random>

#include "platform/foundation/CryptoLibrary.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/foundation/NSString.h"

std::map<std::string, std::string> SNUtil::explodeQueryString(std::string_view text)
{
    std::map<std::string, std::string> pairs;
    for (const std::string& piece : NSString::componentsSeparatedByString(text, "&")) {
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) continue;
        // operator[] overwrites earlier entries, so "a=1&a=2" keeps "2", and "k=" stores an empty
        // value.
        pairs[piece.substr(0, equals)] = piece.substr(equals + 1);
    }
    return pairs;
}

std::string SNUtil::generateGUID()
{
    uint8_t bytes[16];
    const CryptoLibrary* crypto = CryptoLibrary::shared();
    // RAND_bytes reports success as 1. A missing library or a failed draw falls back to
    // std::random_device.
    if (!crypto || crypto->RAND_bytes(bytes, sizeof bytes) != 1) {
        // The system's random source: identifiers must differ from one start to the next.
        std::random_device device;
        for (auto& b : bytes) b = uint8_t(device());
    }
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x40);   // version 4
    bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);   // the RFC 4122 variant
    std::string text;
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which gives groups of 4, 2, 2, 2 and 6 bytes,
        // that is 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += NSString::format("%02X", int(bytes[i]));
    }
    return text;
}

std::optional<Value> SNUtil::parseNumberString(const Value& value)
{
    if (value.isNumber()) return value;
    const std::string* text = value.asString();
    if (!text) return std::nullopt;
    // Built once and never freed. Every caller shares this one formatter, so the mutex lets only
    // one thread use it at a time.
    static const NSNumberFormatter* formatter = new NSNumberFormatter();
    static std::mutex mutex;
    std::optional<double> number;
    {
        std::lock_guard lock(mutex);
        number = formatter->numberFromString(*text);
    }
    if (!number) return std::nullopt;
    // A whole value inside long long's range becomes an integer: "42" gives 42, while "4.5" stays
    // a double. The 9.2e18 bound keeps the cast from overflowing.
    if (std::nearbyint(*number) == *number && std::fabs(*number) < 9.2e18) return Value(static_cast<long long>(*number));
    return Value(*number);
}
