// A crash report file as the agent reads it at the next launch: decoded into its info objects and
// written out as the crash log text, in UTF-8 and in ASCII.
//
// Properties: any file is decoded or refused with an error of the reporter's domain, without an
// exception or a sanitizer report; a decoded report always formats; the ASCII text holds only ASCII.

#include "analytics/crashcapture/PulseCrashReport.h"
#include "analytics/crashcapture/PulseCrashReportTextFormatter.h"
#include "analytics/crashcapture/PulseCrashReporterInterface.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSError error;
    const auto report = PulseCrashReport::reportWithData(FuzzSupport::bytes(data, size), &error);
    if (!report) {
        FUZZ_CHECK(error.domain == PulseCrashReporterErrorDomain, "a refused report says why: " + error.domain);
        return 0;
    }
    (void)PulseCrashReportTextFormatter::stringValueForCrashReport(*report, PulseCrashReportTextFormatiOS);
    const PulseCrashReportTextFormatter ascii(PulseCrashReportTextFormatiOS, PulseCrashASCIIStringEncoding);
    NSError formatError;
    const auto text = ascii.formatReport(*report, &formatError);
    FUZZ_CHECK(text.has_value(), "a decoded report formats");
    for (uint8_t byte : *text) FUZZ_CHECK(byte < 0x80, "the ASCII text holds only ASCII");
    return 0;
}
