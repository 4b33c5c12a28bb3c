#pragma once
// BBXUUID: the identifier of one run of the application (the session identifier), which names its crash
// record, its session file and its analytics session. 16 bytes: whole seconds since 1970 (4), the
// millisecond of that second (2), a process-wide sequence number (2), the process identifier (2) and the
// first 6 bytes of the segment data, every number big-endian. The start-up passes the digest of the
// install identifier as segment data, so the last 6 bytes stay the same for one installation.
//
// Any thread: time and sequence are taken under one process-wide lock, so identifiers made in the same
// millisecond differ in their sequence. The sequence starts afresh with Environment::resetAll().

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class BBXUUID {
public:
    // A new identifier; null when the segment data has 5 bytes or fewer, or the clock reads a time not
    // after 1970 or after 2106-02-07 06:28:15 UTC (the last second its 32 bits hold).
    static std::shared_ptr<BBXUUID> generateWithSegmentData(std::string_view segmentData);

    // "%08X%04X-%04X-%04X-%08X%04X" of the big-endian groups: 35 characters, upper case.
    std::string stringValue() const;
    std::string description() const { return stringValue(); }
    const std::array<uint8_t, 16>& data() const { return data_; }

private:
    std::array<uint8_t, 16> data_{};
};
