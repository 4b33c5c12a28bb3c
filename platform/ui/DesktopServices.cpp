/*
 * Holds the process's installed DesktopServices in one mutex-guarded slot: current reads it and
 * install swaps it.
 */
#include "platform/ui/DesktopServices.h"

#include <mutex>

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<DesktopServices> services;
};

Installed& installed()
{
    static Installed i;
    return i;
}

}  // namespace

std::shared_ptr<DesktopServices> DesktopServices::current()
{
    Installed& i = installed();
    std::lock_guard lock(i.mutex);
    return i.services;
}

std::shared_ptr<DesktopServices> DesktopServices::install(std::shared_ptr<DesktopServices> services)
{
    Installed& i = installed();
    std::lock_guard lock(i.mutex);
    // Swapping leaves the previous services in the argument, which is returned.
    i.services.swap(services);
    return services;
}
