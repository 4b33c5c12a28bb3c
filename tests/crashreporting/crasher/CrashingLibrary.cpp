// A small library both the crash child and the test program load: a crash in it is converted by a process
// that has the same image loaded, so its frame is named there.

#include "tests/crashreporting/crasher/CrashingLibrary.h"

extern "C" [[gnu::noinline]] void crashreporting_test_library_crash(volatile int* address)
{
    *address = 42;
}
