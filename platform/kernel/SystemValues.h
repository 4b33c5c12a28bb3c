#pragma once
// The system-value call of the platform, by name: a caller first asks for the size (no buffer), then for
// the value; a buffer that is too short fails with ENOMEM (its contents are then undefined), and the
// caller asks again. Values are read afresh at every call.
//
// Names served:
//   "kern.osrelease"  text, the kernel release (uname)        "kern.osversion"  text, the kernel version (uname)
//   "hw.machine"      text, the machine (uname)
//   "hw.model"        text, the machine's product name (DMI, /sys/class/dmi/id/product_name); "unknown" when
//                     the firmware gives none or it cannot be read
//   "hw.pagesize"     32-bit, the page size the kernel handed the program
//   "hw.cputype", "hw.cpusubtype"       32-bit, the Mach numbers of the running architecture (MachCPU.h)
//   "hw.ncpu", "hw.logicalcpu", "hw.logicalcpu_max"     32-bit, processors configured
//   "hw.physicalcpu", "hw.physicalcpu_max"              32-bit, distinct cores (the logical count when the
//                                                       machine's topology cannot be read)
// Texts include their terminating NUL in their size. Any other name fails with ENOENT; a new value
// (`newValue` not null) fails with EPERM.
//
// Not async-signal-safe (it reads files); the crash engines read system values when they are enabled.

#include <cstddef>
#include <functional>
#include <string>

namespace Kernel {

// 0 on success; -1 with errno set on failure.
[[nodiscard]] int sysctlbyname(const char* name, void* value, size_t* valueSize, const void* newValue, size_t newSize);

// For tests: serves `name` from `provider`, called at every call (so a value can grow between the size
// query and the read), in place of the system's value or as a new name. A null provider removes the
// override. Thread-safe.
void sysctlSetValueForTesting(const std::string& name, std::function<std::string()> provider);

}  // namespace Kernel
