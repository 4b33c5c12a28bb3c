/*
 * Builds the eight header bytes in a stack array, the magic without its terminator followed by the
 * version, and writes them in a single call.
 */
#include "analytics/crashcapture/PulseCrashReportHeader.h"

// Runs in a signal handler.
void pulsecrash_report_header_write(pulsecrash_async_file* file)
{
    uint8_t header[PULSECRASH_REPORT_HEADER_LENGTH];
    for (size_t i = 0; i < PULSECRASH_REPORT_MAGIC_LENGTH; ++i) header[i] = static_cast<uint8_t>(PULSECRASH_REPORT_MAGIC[i]);
    header[PULSECRASH_REPORT_MAGIC_LENGTH] = PULSECRASH_REPORT_VERSION;
    (void)pulsecrash_async_file_write(file, header, sizeof header);
}
