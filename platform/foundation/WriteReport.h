#pragma once
// WriteReport: how each write of a store's file went, told by the stand-in's stores that hold the user's
// data (the defaults' files, the notification list) to the one listener the application sets. A write
// may run long after the caller asked for it (at the end of a WriteGathering: a launch, a scripted
// stretch of time; at the end of the process), where no caller sees its result: the listener hears of
// it all the same, so that a failure is told to the user whoever asked for the write.
//
// Any thread: the listener is called on the thread that wrote, after the write, possibly with the store's
// own lock held (the notification list's): it must not call back into the store, and should only note
// what it heard and leave the rest to its own thread. Environment::resetAll() removes the listener.

#include <filesystem>
#include <functional>

struct NSError;

namespace WriteReport {

// `failure`: null when the file was written, else why it was not (the POSIX error underlying).
using Listener = std::function<void(const std::filesystem::path& file, const NSError* failure)>;

// Replaces the listener; an empty one removes it.
void setListener(Listener listener);
// Tells the listener, when there is one, how a write of `file` went.
void report(const std::filesystem::path& file, const NSError* failure);

}  // namespace WriteReport
