// A small library both the crash child and the test program load: a crash in it is converted by a process
// that has the same image loaded, so its frame is named there.

#include "tests/crashreporting/crasher/CrashingLibrary.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" [[gnu::noinline]] void crashreporting_test_library_crash(volatile int* address)
{
    *address = 42;
}

// The calls below end in the C library (abort, the C++ runtime's terminate, strlen), which keeps no frame
// pointers: the crashed thread reaches these functions only through the call-frame information.

// The call to abort is the function's last instruction: its return address is the next function's first.
extern "C" [[gnu::noinline]] void crashreporting_test_library_abort()
{
    abort();
}

extern "C" [[gnu::noinline]] int crashreporting_test_library_throw(int code)
{
    if (code >= 0) throw std::runtime_error("the library gave up");
    return code;
}

extern "C" [[gnu::noinline]] int crashreporting_test_library_strlen(const char* text)
{
    return static_cast<int>(strlen(text)) + 1;
}
