#include "crashreporting/BBXSafeLog.h"

#include <cstring>
#include <unistd.h>

// Runs in a signal handler.
void BBXSafeLog(const char* text)
{
    if (text == nullptr) text = "(NULL)";
    (void)!write(STDERR_FILENO, text, strlen(text));
}
