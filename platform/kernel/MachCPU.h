#pragma once
// The Mach CPU numbers that crash reports carry for the architecture this program runs on
// (the report format names processors as the platform's loader does).

#include <cstdint>

namespace Kernel {

inline constexpr int32_t kMachCPUArchABI64 = 0x01000000;
inline constexpr int32_t kMachCPUTypeX86 = 7;
inline constexpr int32_t kMachCPUTypeX86_64 = kMachCPUTypeX86 | kMachCPUArchABI64;   // 0x01000007
inline constexpr int32_t kMachCPUTypeARM = 12;
inline constexpr int32_t kMachCPUTypeARM64 = kMachCPUTypeARM | kMachCPUArchABI64;    // 0x0100000C
inline constexpr int32_t kMachCPUSubtypeX86_64All = 3;
inline constexpr int32_t kMachCPUSubtypeARM64All = 0;

// CPU type and subtype of the running architecture.
#if defined(__x86_64__)
inline constexpr int32_t kMachCPUTypeNative = kMachCPUTypeX86_64;
inline constexpr int32_t kMachCPUSubtypeNative = kMachCPUSubtypeX86_64All;
#elif defined(__aarch64__)
inline constexpr int32_t kMachCPUTypeNative = kMachCPUTypeARM64;
inline constexpr int32_t kMachCPUSubtypeNative = kMachCPUSubtypeARM64All;
#else
#error "The crash engines know the CPU numbers of x86_64 and aarch64 only"
#endif

}  // namespace Kernel
