#include <cstdio>

int main()
{
    std::puts("Trevanolix: the application's screens are not built yet; run 'make test' to run the tests.");
    return 0;
}
