#pragma once
// NSUUID: a random (version 4) universally unique identifier, from OpenSSL's random generator.
// A value type; safe on any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class NSUUID {
public:
    // A new random identifier.
    static NSUUID UUID();
    explicit NSUUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
    // The identifier a 36-character text such as "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" spells (either
    // case); empty for anything else.
    static std::optional<NSUUID> fromString(std::string_view text);

    // The platform's textual form: 36 characters, upper-case hexadecimal in groups 8-4-4-4-12.
    std::string UUIDString() const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const NSUUID&, const NSUUID&) = default;

private:
    NSUUID() = default;

    std::array<uint8_t, 16> bytes_{};
};
