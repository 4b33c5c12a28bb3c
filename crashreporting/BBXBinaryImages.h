#pragma once
// The loaded images the crash record lists and the next launch symbolicates against: a list in the context
// state (BBXContext.h), sorted by ascending load address, fed by the loader's add-image callback (the
// kernel stand-in's LoadedImages, which also reports every image already loaded when the callback is
// registered). Each image's UUID is its build id. Nodes are plain heap memory, complete before they are
// linked, and inserted on the context queue one at a time; the crash handler walks the list without locks.
// Images are never removed.
//
// Reading every image's headers takes a while, so set-up leaves the list to the context queue. A crash
// before the list is complete lists the loader's own chain of objects instead (BBXBinaryImagesFromLoader,
// in BBXBinaryImageList.h with what else the crash handler does with images).

#include <cstdint>
#include <map>
#include <string>

#include "crashreporting/BBXCrashHandler/BBXBinaryImageList.h"
#include "crashreporting/BBXCrashHandler/BBXContext.h"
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

// Lower-case UUID text -> load address of every listed image with a UUID, for the next launch's
// symbolication. Empty without a context.
std::map<std::string, uint64_t> BBXBinaryImageCopyUUIDMap();

// Stops listening to the loader (the context is being forgotten).
void BBXBinaryImagesStopListening();
// Frees the list (the context is being forgotten and its queue has run dry).
void BBXBinaryImagesRelease(BBXContextState& state);
