/*
 * Copies text into the crash context's allocator with the protected flag, always adding a NUL
 * terminator. It also reads system values, clamps the page size, and finds a cut point in
 * percent-escaped text that leaves no escape split.
 */
#include "crashreporting/BBXContextStrings.h"

#include <cstring>
#include <vector>

#include "crashreporting/BBXAllocator.h"
#include "crashreporting/BBXContextInternal.h"
#include "crashreporting/BBXCrashHandler/BBXSafeLog.h"
#include "platform/kernel/SystemValues.h"

const char* BBXContextCopyString(const char* text)
{
    if (text == nullptr) return nullptr;
    return BBXContextCopyNSString(std::string_view(text));
}

const char* BBXContextCopyNSString(std::string_view text)
{
    // strnlen stops at the first NUL inside the view, so "ab\0c" copies as "ab"; the one extra
    // byte allocated holds the terminator.
    const size_t length = strnlen(text.data(), text.size());
    auto* copy = static_cast<char*>(BBXAllocatorAlloc(BBXContextAllocator(), length + 1, BBXAllocationProtected));
    if (copy == nullptr) return nullptr;
    memcpy(copy, text.data(), length);
    copy[length] = '\0';
    return copy;
}

const char* BBXSysctlStringCopy(const char* name)
{
    size_t size = 0;
    if (Kernel::sysctlbyname(name, nullptr, &size, nullptr, 0) != 0 || size == 0) return nullptr;
    // The extra zero byte keeps the buffer terminated even when the value has no NUL of its own. A
    // NUL the value does carry is dropped by the strnlen in the copy.
    std::vector<char> value(size + 1, '\0');
    if (Kernel::sysctlbyname(name, value.data(), &size, nullptr, 0) != 0) return nullptr;
    return BBXContextCopyNSString(std::string_view(value.data(), size));
}

uint32_t BBXPageSize()
{
    int32_t value = 0;
    size_t size = sizeof value;
    if (Kernel::sysctlbyname("hw.pagesize", &value, &size, nullptr, 0) != 0 || size != sizeof value) {
        BBXSafeLog("sysctlbyname failed while trying to get hw.pagesize\n");
        return 16384;
    }
    // Values outside 4096 ... 16384 are pulled to the nearer bound, so 65536 reads as 16384.
    if (value > 16384) return 16384;
    if (value < 4096) return 4096;
    return static_cast<uint32_t>(value);
}

size_t BBXPercentEscapedCutLength(std::string_view text, size_t limit)
{
    if (text.size() <= limit) return text.size();
    size_t cut = limit;
    // An escape is three bytes: "%XY". One that starts in the last two kept bytes would be cut.
    if (cut >= 1 && text[cut - 1] == '%') cut -= 1;
    else if (cut >= 2 && text[cut - 2] == '%') cut -= 2;
    // For "ab%41cd" with limit 4, the byte at 2 is '%', so 2 bytes are kept. With limit 5 the
    // whole escape fits and 5 are kept.
    return cut;
}
