#pragma once
// The crashing library of the crash-reporting tests (see CrashingLibrary.cpp).

// Writes to `address`: a bad address crashes inside the library.
extern "C" void crashreporting_test_library_crash(volatile int* address);
