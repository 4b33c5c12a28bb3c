#pragma once
// The loaded images as the crash handler meets them: a node's facts from an image's headers, the sorted
// insertion that keeps the context's list walkable without locks, the loader's own chain read at crash
// time, and UUID texts. The list itself is fed at set-up and afterwards (BBXBinaryImages.h).

#include <atomic>
#include <cstdint>

#include "crashreporting/BBXCrashHandler/BBXContext.h"
#include "platform/kernel/ElfImage.h"
#include "platform/kernel/TaskMemory.h"

// Sets a node's load address (the header), text size, unwind table and build id from its image's facts.
// Runs in a signal handler.
void BBXBinaryImageSetFacts(BBXBinaryImageDetails* node, const Kernel::ElfImageFacts& facts);

// Links `node` into the list at `head`: first when the list is empty or the first image lies higher,
// else after the last image whose address is lower than or equal to it. One inserter at a time.
void BBXBinaryImageInsert(std::atomic<BBXBinaryImageDetails*>& head, BBXBinaryImageDetails* node);

// A list of the images the loader's chain names now, made by the crash handler in memory set aside for it
// (at most 1024 images; later ones are left out): the same facts as the list's nodes, sorted the same way.
// The main program is the chain's first object; its header and path come from the caller (the context's
// executable facts). Null when the chain cannot be read. Each call reuses the same memory: one caller
// at a time. Runs in a signal handler.
const BBXBinaryImageDetails* BBXBinaryImagesFromLoader(const Kernel::Task& task, uint64_t programHeader, const char* programPath);

// 32 lower-case hex digits of the 16 bytes at `bytes` of this process, "(invalid)" when they cannot be
// read (null included). Writes 33 bytes into `out`. Runs in a signal handler.
void BBXUUIDStringFromBytes(const uint8_t* bytes, char out[33]);
// The same for bytes read through `task`.
void BBXUUIDStringFromTaskBytes(const Kernel::Task& task, const uint8_t* bytes, char out[33]);
