#pragma once
// The eight bytes that open every crash report file: the ASCII characters "pcrashr" (no terminator) and
// the format version, 1. One pulsecrash.CrashReport message follows, without length prefix.

#include <cstddef>
#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncFile.h"

inline constexpr char PULSECRASH_REPORT_MAGIC[] = "pcrashr";
inline constexpr size_t PULSECRASH_REPORT_MAGIC_LENGTH = 7;
inline constexpr uint8_t PULSECRASH_REPORT_VERSION = 1;
inline constexpr size_t PULSECRASH_REPORT_HEADER_LENGTH = 8;

// Writes the header to the file (failures show at the file's flush and close). Runs in a signal handler.
void pulsecrash_report_header_write(pulsecrash_async_file* file);
