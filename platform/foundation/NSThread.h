#pragma once
// NSThread: the few thread facts the system asks for. The main thread is the process's first thread,
// the one that runs the main run loop.

#include <functional>
#include <string>

namespace NSThread {

bool isMainThread();
// Starts a new detached thread running `block` (the platform's "perform in the background").
void detachNewThreadWithBlock(std::function<void()> block);
// Names the calling thread (at most 15 bytes are kept, the system's limit).
void setName(const std::string& name);
std::string name();

}  // namespace NSThread
