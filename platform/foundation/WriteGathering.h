#pragma once
// WriteGathering: gathers the file writes of one step (a launch step in which several parts of a
// component synchronize the same defaults in turn, a scripted stretch of time in which every delivered
// notification rewrites the notification list) into one write per file. While one lives, a writer that
// offers its write to `gather` hands it over instead of writing: a later write of the same file replaces
// the one kept, and when the last gathering ends each file kept is written once, in the order its first
// write was gathered. NSUserDefaults::synchronize() writes nothing meanwhile and answers YES, keeping its
// changes pending. A process killed before the end loses the step's writes, as it would have lost
// changes not yet written. Scopes nest. A gathering holds the writes of the thread that made it: the
// writes of other threads go ahead at once (or into their own thread's gathering), so a step on a
// queue ends on its own while the main thread's launch still lasts. A write runs on the thread whose
// gathering ends.

#include <functional>

class WriteGathering {
public:
    WriteGathering();
    ~WriteGathering();
    WriteGathering(const WriteGathering&) = delete;
    WriteGathering& operator=(const WriteGathering&) = delete;

    // While a gathering of the calling thread lives: keeps `write` as the one write of `file` (any object
    // standing for the file, alive until the write runs) and answers true. Otherwise answers false: the
    // caller writes now.
    static bool gather(const void* file, std::function<void()> write);
};
