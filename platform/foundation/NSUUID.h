#pragma once
// NSUUID: a random (version 4) universally unique identifier, from OpenSSL's random generator.
// A value type; safe on any thread.

#include <array>
#include <cstdint>
#include <string>

class NSUUID {
public:
    // A new random identifier.
    static NSUUID UUID();

    // The platform's textual form: 36 characters, upper-case hexadecimal in groups 8-4-4-4-12.
    std::string UUIDString() const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }

private:
    std::array<uint8_t, 16> bytes_{};
};
