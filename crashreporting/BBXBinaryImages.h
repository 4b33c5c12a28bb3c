#pragma once
// The loaded images the crash record lists and the next launch symbolicates against: a list in the context
// state (BBXContext.h), sorted by ascending load address, fed by the loader's add-image callback (the
// kernel stand-in's LoadedImages, which also reports every image already loaded when the callback is
// registered). Each image's UUID is its build id. Nodes are plain heap memory, complete before they are
// linked, and inserted on the context queue one at a time; the crash handler walks the list without locks.
// Images are never removed.
//
// Reading every image's headers takes a while, so set-up leaves the list to the context queue. A crash
// before the list is complete lists the loader's own chain of objects instead (BBXBinaryImagesFromLoader),
// read by the crash handler itself.

#include <cstdint>
#include <map>
#include <string>

#include "crashreporting/BBXContext.h"
#include "platform/kernel/LoadedImages.h"

// The set-up's image worker, run on the context queue: registers BBXBinaryImageAdded with the loader; the
// images already loaded are inserted during the call, those loaded later on the queue afterwards.
void BBXBinaryImageInit();

// The loader's callback: makes the image's node and inserts it on the context queue (asynchronously).
void BBXBinaryImageAdded(const Kernel::LoadedImage& image);

// Makes the node of an image: its path ("(path invalid)" when not UTF-8), load address (the header),
// text size and build id. The caller owns it (BBXBinaryImageFree).
BBXBinaryImageDetails* BBXBinaryImageMake(const Kernel::LoadedImage& image);
void BBXBinaryImageFree(BBXBinaryImageDetails* node);

// Links `node` into the list at `head`: first when the list is empty or the first image lies higher,
// else after the last image whose address is lower than or equal to it. One inserter at a time.
void BBXBinaryImageInsert(std::atomic<BBXBinaryImageDetails*>& head, BBXBinaryImageDetails* node);

// Lower-case UUID text -> load address of every listed image with a UUID, for the next launch's
// symbolication. Empty without a context.
std::map<std::string, uint64_t> BBXBinaryImageCopyUUIDMap();

// Stops listening to the loader (the context is being forgotten).
void BBXBinaryImagesStopListening();
// Frees the list (the context is being forgotten and its queue has run dry).
void BBXBinaryImagesRelease(BBXContextState& state);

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
