#pragma once
// The crashing library of the crash-reporting tests (see CrashingLibrary.cpp).

// Writes to `address`: a bad address crashes inside the library.
extern "C" void crashreporting_test_library_crash(volatile int* address);

// Abort; throw an exception nothing catches (for a `code` of 0 or more); hand `text` to strlen.
extern "C" [[noreturn]] void crashreporting_test_library_abort();
extern "C" int crashreporting_test_library_throw(int code);
extern "C" int crashreporting_test_library_strlen(const char* text);
