#include "platform/foundation/NSThread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace NSThread {

bool isMainThread()
{
    static const pid_t process = getpid();
    // Read once per thread; on Linux the kernel thread id of the first thread equals the process
    // id, which is what the comparison relies on.
    thread_local const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    return self == process;
}

void detachNewThreadWithBlock(std::function<void()> block)
{
    std::thread(std::move(block)).detach();
}

void setName(const std::string& name)
{
    // The system keeps at most 15 bytes plus the terminator, so longer names are cut here.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string name()
{
    char buffer[32] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

}  // namespace NSThread
