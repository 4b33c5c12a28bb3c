#pragma once
// The loader's list of loaded images, as the platform's add-image and remove-image callbacks serve it:
// images come from dl_iterate_phdr, each with its ELF facts (ElfImage.h) and its path (the main
// program's from /proc/self/exe). The loader here does not call anyone when it loads or unloads, so
// the list changes only at refresh(): it asks the loader again and tells the callbacks which images
// came and went since. A callback registered later hears at once of every image already listed.
//
// Ordinary code (it allocates and locks): a crash handler must not come here; the crash engines keep
// their own lists, fed by these callbacks. Thread-safe; callbacks run on the thread that registers or
// refreshes, one at a time, and must not register or refresh themselves.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/ElfImage.h"

namespace Kernel {

struct LoadedImage {
    std::string path;
    ElfImageFacts facts;
};

class LoadedImages {
public:
    LoadedImages() = delete;

    using Callback = std::function<void(const LoadedImage& image)>;
    using CallbackId = uint64_t;

    // Registers a callback for images that are added; it is called at once for every listed image (the
    // list is read from the loader first when it never was).
    static CallbackId registerAddImageCallback(Callback callback);
    // Registers a callback for images that are removed.
    static CallbackId registerRemoveImageCallback(Callback callback);
    // Forgets a callback (the platform's callbacks stay for good; tests take theirs back).
    static void unregisterCallback(CallbackId id);

    // Reads the loader's images again: the add callbacks hear of the new ones, the remove callbacks of
    // those gone, in the loader's order.
    static void refresh();

    // The images as of the last refresh, in the loader's order (the main program first).
    static std::vector<LoadedImage> images();

    // The main program: the first listed image, or when nothing was listed yet the loader's first image
    // alone (the others are not read, nor listed); empty when even that cannot be read.
    static std::optional<LoadedImage> mainProgram();
};

}  // namespace Kernel
