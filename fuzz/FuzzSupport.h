#pragma once
// What every fuzz target shares: a process set up as a test case would be (a data folder of its own, the
// source tree's bundle, a manual clock, Berlin's time zone and the en_US locale, log lines dropped), a
// way back to a fresh state between inputs, and a check that stops the run when a property breaks.
//
// A target calls FuzzSupport::setUp() from LLVMFuzzerInitialize. Everything here runs on the fuzzer's
// one thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace FuzzSupport {

// Once per process. The data folder lies in memory-backed storage when the machine has it (/dev/shm),
// else in the temporary folder, and is removed when the process exits. TRX_FUZZ_LOG=1 keeps the log
// lines (on standard error), for reading what a single input does.
void setUp();

// The data folder of this process (user defaults, app-group suites, documents).
const std::filesystem::path& dataFolder();

// Every shared instance is reset (files written as at the end of a process, databases closed) and the
// data folder emptied: the next input meets a first start.
void resetState();

// Every shared instance is reset as at the end of a process (files written, databases closed); the data
// folder stays: what runs next meets a new process on the same data.
void newProcess();

// The input as text or as bytes.
inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }
inline std::span<const uint8_t> bytes(const uint8_t* data, size_t size) { return {data, size}; }

// Writes `contents` as the file (its folders made), replacing what was there. Aborts when it cannot:
// a target that cannot lay out its input tests nothing.
void writeFile(const std::filesystem::path& file, std::string_view contents);

// Splits the input at the first occurrence of `separator`: the part before and the part after (all of
// it before and nothing after when the separator is absent). For targets that read two things.
std::pair<std::string_view, std::string_view> split(std::string_view input, std::string_view separator);

// Memory images (the crash engines' readers): the input's first 8 bytes are the address at which the rest
// lies, little-endian. The rest is copied into an allocation of its own size, so that AddressSanitizer
// sees the buffer's bounds exactly. Empty when nothing follows the address (a buffer task without bytes
// would be the own process).
struct PlacedBytes {
    uint64_t address = 0;
    std::vector<uint8_t> memory;
};
std::optional<PlacedBytes> placed(const uint8_t* data, size_t size);
// The input that places `size` bytes at `address`.
std::string placedInput(uint64_t address, const void* bytes, size_t size);

// Seeds made by the program's own writers: when TRX_FUZZ_WRITE_SEEDS names a folder, a target that can
// make its seed corpus itself (an archive of each chart class, say) writes it there from
// LLVMFuzzerInitialize and ends the process (writeSeeds). Empty when the variable is not set.
std::optional<std::filesystem::path> seedFolder();
// Writes each named seed into the folder, then ends the process successfully.
[[noreturn]] void writeSeeds(const std::filesystem::path& folder,
                             const std::vector<std::pair<std::string, std::string>>& seeds);

// Value equality under which a NaN real equals itself (a property list may hold one), and dates may
// differ by up to `dateTolerance` seconds.
bool sameValue(const Value& a, const Value& b, double dateTolerance = 0);

// Stops the run with the message on standard error (libFuzzer then saves the input as a crash).
[[noreturn]] void fail(const std::string& message);

}  // namespace FuzzSupport

// A property every input must keep; its failure is a finding, as a sanitizer report is.
#define FUZZ_CHECK(condition, message)                                                                       \
    do {                                                                                                     \
        if (!(condition)) ::FuzzSupport::fail(std::string(__FILE__ ":") + std::to_string(__LINE__) + ": " + \
                                              #condition + ": " + std::string(message));                      \
    } while (0)
