// The floor of the program's start (bench_frontend): no code of its own, linked to the shared libraries
// the program links, so that starting it costs what loading and initialising them costs. It writes one
// byte, as the program's first frame ends with its first byte of output, and ends.

#include <unistd.h>

int main()
{
    const char byte = '\n';
    return write(STDOUT_FILENO, &byte, 1) == 1 ? 0 : 1;
}
