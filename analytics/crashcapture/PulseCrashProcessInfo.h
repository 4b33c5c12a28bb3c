#pragma once
// PulseCrashProcessInfo: facts about one process (identifier, short name, parent, whether a debugger
// traces it, start time), read once when made. Immutable; safe on any thread. Ordinary code: the report
// writer gathers these when crash capture is enabled, not at crash time.

#include <cstdint>
#include <memory>
#include <string>
#include <sys/time.h>
#include <sys/types.h>

class PulseCrashProcessInfo {
public:
    // The current process; null when the system refuses the query (it does not happen on a working
    // system).
    static std::shared_ptr<PulseCrashProcessInfo> currentProcessInfo();
    // The process `pid`; null when the system refuses the query (no such process). A process that ends
    // after the query is not noticed.
    static std::shared_ptr<PulseCrashProcessInfo> processInfoWithProcessID(pid_t pid);

    int32_t processID() const { return processID_; }
    const std::string& processName() const { return processName_; }
    int32_t parentProcessID() const { return parentProcessID_; }
    bool isTraced() const { return traced_; }
    timeval startTime() const { return startTime_; }

private:
    PulseCrashProcessInfo() = default;

    int32_t processID_ = 0;
    std::string processName_;
    int32_t parentProcessID_ = 0;
    bool traced_ = false;
    timeval startTime_{};
};
