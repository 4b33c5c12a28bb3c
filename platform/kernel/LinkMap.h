#pragma once
// The dynamic loader's own chain of loaded objects (the link map its debugger interface leads to), walked
// through task memory. It is the crash handler's way to the loaded images when it cannot ask the loader
// (dl_iterate_phdr locks) and the list the ordinary code keeps (LoadedImages.h) is not complete yet. A
// chain that is being changed or is damaged ends the walk; it never faults. Nothing allocates, nothing
// locks: every function here runs in a signal handler.

#include <cstddef>
#include <cstdint>

#include "platform/kernel/TaskMemory.h"

namespace Kernel {

struct LinkMapEntry {
    // What the loader added to the object's link addresses: the address of its ELF header for every
    // shared library and position-independent program (their first segment is linked at 0).
    uint64_t loadBias = 0;
    // Where the object's NUL-terminated path lies in task memory; it is empty for the main program.
    uint64_t nameAddress = 0;
};

// The first entry of this process's link map; 0 when the loader keeps none. Runs in a signal handler.
uint64_t loaderLinkMap(const Task& task);

// Hands every entry from `first` on to `visit`, in the loader's order, at most `limit` of them; a `visit`
// that returns false ends the walk. The number of entries visited. Runs in a signal handler.
size_t walkLinkMap(const Task& task, uint64_t first, size_t limit, bool (*visit)(const LinkMapEntry& entry, void* context), void* context);

}  // namespace Kernel
