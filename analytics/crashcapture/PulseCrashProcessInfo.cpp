/*
 * Turns the kernel's facts about one pid into a shared, immutable record; the current-process form
 * passes its own pid, and a refused query yields null rather than a partly filled record.
 */
#include "analytics/crashcapture/PulseCrashProcessInfo.h"

#include <unistd.h>

#include "platform/kernel/ProcessFacts.h"

std::shared_ptr<PulseCrashProcessInfo> PulseCrashProcessInfo::currentProcessInfo()
{
    return processInfoWithProcessID(getpid());
}

std::shared_ptr<PulseCrashProcessInfo> PulseCrashProcessInfo::processInfoWithProcessID(pid_t pid)
{
    const std::optional<Kernel::ProcessFacts> facts = Kernel::processFacts(pid);
    if (!facts) return nullptr;
    // Made with new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<PulseCrashProcessInfo> info(new PulseCrashProcessInfo());
    info->processID_ = static_cast<int32_t>(pid);
    info->processName_ = facts->name;
    info->parentProcessID_ = facts->parentProcessID;
    info->traced_ = facts->traced;
    info->startTime_.tv_sec = facts->startSeconds;
    info->startTime_.tv_usec = facts->startMicroseconds;
    return info;
}
