#pragma once
// BlackboxDelegate: what the crash-reporting kit asks and tells the application. Every operation is
// optional; an empty answer means the delegate does not answer it. Told on the main queue; asked on the
// thread of the kit's start-up.

#include <memory>
#include <optional>
#include <string>

class Blackbox;
class BBXCrashFile;

class BlackboxDelegate {
public:
    virtual ~BlackboxDelegate() = default;
    // Whether the application wants this signal delivered as a Unix signal (the start-up asks for 6, 10,
    // 8, 4, 11, 12 and 5).
    virtual std::optional<bool> blackboxEnsureDeliveryOfUnixSignal(Blackbox& kit, int signal) { return std::nullopt; }
    // The application's identifier for conversion tracking.
    virtual std::optional<std::string> blackboxIdentifierForConversionTracking(Blackbox& kit) { return std::nullopt; }
    // The previous run left a crash marker.
    virtual void blackboxDidDetectCrashDuringPreviousExecution(Blackbox& kit) {}
    // A crash report of the previous run is being processed.
    virtual void blackboxDidDetectCrashDuringPreviousExecution(Blackbox& kit, const std::shared_ptr<BBXCrashFile>& report) {}
};
