// The names the crash-reporting kit gives the frames of crash records, for the install test:
//
//   crash_record_names RECORD...
//
// Symbolicates each record as the kit does at the next launch, in a process that has none of the
// recorded program's images loaded (so only their debug files can name their frames), and prints the
// name of every named frame of every thread, one a line. Ends with 1 when a record is not valid.

#include <cstdio>

#include "crashreporting/BBXCrashFile.h"

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_record_names RECORD...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        BBXCrashFile file(argv[i]);
        if (!file.isValid()) {
            std::fprintf(stderr, "crash_record_names: %s is no valid crash record\n", argv[i]);
            status = 1;
            continue;
        }
        file.symbolicateWithUUIDMap({});
        for (const auto& thread : file.threads()) {
            for (const auto& frame : thread->frames()) {
                if (frame->symbol()) std::printf("%s\n", frame->symbol()->c_str());
            }
        }
    }
    return status;
}
