#pragma once
// A crash report made with protobuf-c from fixed values: the report kept in tests/data, and variations of
// it for the reader's failure cases. Members are public so that a test can change one value before
// bytes() packs the report.

#include <cstdint>
#include <vector>

#include "analytics/crashcapture/PulseCrashReport.pb-c.h"

class ReportFixture {
public:
    ReportFixture();
    ReportFixture(const ReportFixture&) = delete;
    ReportFixture& operator=(const ReportFixture&) = delete;

    // The header ("pcrashr", version 1) and the packed message.
    std::vector<uint8_t> bytes();

    Pulsecrash__CrashReport report = PULSECRASH__CRASH_REPORT__INIT;
    Pulsecrash__CrashReport__ReportInfo reportInfo = PULSECRASH__CRASH_REPORT__REPORT_INFO__INIT;
    Pulsecrash__CrashReport__SystemInfo systemInfo = PULSECRASH__CRASH_REPORT__SYSTEM_INFO__INIT;
    Pulsecrash__CrashReport__MachineInfo machineInfo = PULSECRASH__CRASH_REPORT__MACHINE_INFO__INIT;
    Pulsecrash__CrashReport__Processor machineProcessor = PULSECRASH__CRASH_REPORT__PROCESSOR__INIT;
    Pulsecrash__CrashReport__ApplicationInfo applicationInfo = PULSECRASH__CRASH_REPORT__APPLICATION_INFO__INIT;
    Pulsecrash__CrashReport__ProcessInfo processInfo = PULSECRASH__CRASH_REPORT__PROCESS_INFO__INIT;
    Pulsecrash__CrashReport__Signal signal = PULSECRASH__CRASH_REPORT__SIGNAL__INIT;
    Pulsecrash__CrashReport__Signal__MachException machException = PULSECRASH__CRASH_REPORT__SIGNAL__MACH_EXCEPTION__INIT;
    Pulsecrash__CrashReport__Exception exception = PULSECRASH__CRASH_REPORT__EXCEPTION__INIT;

    Pulsecrash__CrashReport__Thread threads[2];
    Pulsecrash__CrashReport__Thread* threadList[2];
    Pulsecrash__CrashReport__Thread__RegisterValue registers[21];
    Pulsecrash__CrashReport__Thread__RegisterValue* registerList[21];
    Pulsecrash__CrashReport__Symbol symbols[3];
    Pulsecrash__CrashReport__Thread__StackFrame frames[7];
    Pulsecrash__CrashReport__Thread__StackFrame* crashedFrames[3];
    Pulsecrash__CrashReport__Thread__StackFrame* otherFrames[2];
    Pulsecrash__CrashReport__Thread__StackFrame* exceptionFrames[2];
    Pulsecrash__CrashReport__BinaryImage images[3];
    Pulsecrash__CrashReport__BinaryImage* imageList[3];
    Pulsecrash__CrashReport__Processor imageProcessors[3];
    std::vector<uint64_t> machCodes;

    uint8_t reportUUID[16];
    uint8_t imageUUID[16];
};
