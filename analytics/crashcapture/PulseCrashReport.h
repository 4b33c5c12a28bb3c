#pragma once
// PulseCrashReport: one crash report file decoded into read-only info objects. The file is the header
// "pcrashr" with version byte 1, then one pulsecrash.CrashReport message (PulseCrashReport.proto),
// decoded with protobuf-c; the decoded message stays inside the object until it goes.
//
// Immutable once made; safe to read on any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "analytics/crashcapture/PulseCrashReportApplicationInfo.h"
#include "analytics/crashcapture/PulseCrashReportBinaryImageInfo.h"
#include "analytics/crashcapture/PulseCrashReportExceptionInfo.h"
#include "analytics/crashcapture/PulseCrashReportMachExceptionInfo.h"
#include "analytics/crashcapture/PulseCrashReportMachineInfo.h"
#include "analytics/crashcapture/PulseCrashReportProcessInfo.h"
#include "analytics/crashcapture/PulseCrashReportSignalInfo.h"
#include "analytics/crashcapture/PulseCrashReportSystemInfo.h"
#include "analytics/crashcapture/PulseCrashReportThreadInfo.h"
#include "platform/foundation/NSError.h"

struct Pulsecrash__CrashReport;

class PulseCrashReport {
public:
    using UUID = std::array<uint8_t, 16>;

    // Decodes a report (the platform's initWithData:error:). Null with *error in
    // "PulseCrashReporterErrorDomain", code 2 and the message of the failing check, when the data is
    // not a report this reader accepts: 8 bytes or fewer, another header or version, a message that
    // does not decode (protobuf-c also refuses one that lacks a required field), a report UUID that is
    // not 16 bytes, no threads, no images, more than 255 Mach exception codes.
    static std::shared_ptr<PulseCrashReport> reportWithData(std::span<const uint8_t> data, NSError* error = nullptr);

    ~PulseCrashReport();
    PulseCrashReport(const PulseCrashReport&) = delete;
    PulseCrashReport& operator=(const PulseCrashReport&) = delete;

    const std::shared_ptr<PulseCrashReportSystemInfo>& systemInfo() const { return systemInfo_; }
    // Null when the report has no such section.
    const std::shared_ptr<PulseCrashReportMachineInfo>& machineInfo() const { return machineInfo_; }
    const std::shared_ptr<PulseCrashReportApplicationInfo>& applicationInfo() const { return applicationInfo_; }
    // Null when the report has no such section.
    const std::shared_ptr<PulseCrashReportProcessInfo>& processInfo() const { return processInfo_; }
    const std::shared_ptr<PulseCrashReportSignalInfo>& signalInfo() const { return signalInfo_; }
    // Null unless the signal came from a Mach exception.
    const std::shared_ptr<PulseCrashReportMachExceptionInfo>& machExceptionInfo() const { return machExceptionInfo_; }
    const std::vector<std::shared_ptr<PulseCrashReportThreadInfo>>& threads() const { return threads_; }
    const std::vector<std::shared_ptr<PulseCrashReportBinaryImageInfo>>& images() const { return images_; }
    // Null unless an uncaught exception ended the process.
    const std::shared_ptr<PulseCrashReportExceptionInfo>& exceptionInfo() const { return exceptionInfo_; }
    // The report's own UUID; empty when the report has none.
    const std::optional<UUID>& uuid() const { return uuid_; }
    const UUID* uuidRef() const { return uuid_ ? &*uuid_ : nullptr; }

    bool hasMachineInfo() const { return machineInfo_ != nullptr; }
    bool hasProcessInfo() const { return processInfo_ != nullptr; }
    bool hasExceptionInfo() const { return exceptionInfo_ != nullptr; }

    // The first image, in report order, with base <= address < base + size; null when none holds it.
    std::shared_ptr<PulseCrashReportBinaryImageInfo> imageForAddress(uint64_t address) const;

private:
    PulseCrashReport() = default;

    struct MessageDeleter {
        void operator()(Pulsecrash__CrashReport* message) const;
    };

    std::unique_ptr<Pulsecrash__CrashReport, MessageDeleter> decoder_;
    std::shared_ptr<PulseCrashReportSystemInfo> systemInfo_;
    std::shared_ptr<PulseCrashReportMachineInfo> machineInfo_;
    std::shared_ptr<PulseCrashReportApplicationInfo> applicationInfo_;
    std::shared_ptr<PulseCrashReportProcessInfo> processInfo_;
    std::shared_ptr<PulseCrashReportSignalInfo> signalInfo_;
    std::shared_ptr<PulseCrashReportMachExceptionInfo> machExceptionInfo_;
    std::vector<std::shared_ptr<PulseCrashReportThreadInfo>> threads_;
    std::vector<std::shared_ptr<PulseCrashReportBinaryImageInfo>> images_;
    std::shared_ptr<PulseCrashReportExceptionInfo> exceptionInfo_;
    std::optional<UUID> uuid_;

    friend class PulseCrashReportDecoding;
};
