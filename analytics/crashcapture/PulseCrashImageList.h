#pragma once
// pulsecrash_image_list: the loaded images of a task as parsed image records, kept by the engine itself
// so that a crash handler can name every image and find the one holding a program counter without
// asking the loader, allocating or locking. Appends and removals come from the loader's callbacks
// (platform/kernel/LoadedImages.h), on ordinary threads, serialised by the list's write lock; iteration
// and lookups run anywhere, signal handlers included, between set_reading(true) and set_reading(false).
// Removed image records are never freed while the list lives: a reader may still hold one. The order is
// the loader's.

#include <cstdint>

#include "analytics/crashcapture/PulseCrashAsyncList.h"
#include "analytics/crashcapture/PulseCrashMachOImage.h"

struct pulsecrash_image_list {
    pulsecrash_task_t task = pulsecrash_task_t::self();
    pulsecrash_async_list<pulsecrash_macho_image*>* list = nullptr;
    // Records removed from `list`, kept until the list is freed.
    pulsecrash_async_list<pulsecrash_macho_image*>* retired = nullptr;
};

// An empty list over the task's images (a buffer task must outlive the list).
void pulsecrash_image_list_init(pulsecrash_image_list* list, const pulsecrash_task_t& task);
// Frees every image record (removed ones included) and node. No reader may be inside.
void pulsecrash_image_list_free(pulsecrash_image_list* list);

// Reads the image whose header lies at `header_addr` and appends it; an image that cannot be read is left
// out silently.
void pulsecrash_image_list_append(pulsecrash_image_list* list, uint64_t header_addr, const char* path);
// Removes the first image with that header address (none: nothing happens). The record stays allocated
// and its node link is cleared.
void pulsecrash_image_list_remove(pulsecrash_image_list* list, uint64_t header_addr);

// Enters or leaves a read. Runs in a signal handler.
void pulsecrash_image_list_set_reading(pulsecrash_image_list* list, bool reading);
// The image after `current`; the first one when `current` is null; null at the end. Only inside a read.
// Runs in a signal handler.
pulsecrash_macho_image* pulsecrash_image_list_next(pulsecrash_image_list* list, pulsecrash_macho_image* current);
// The first image whose code range holds `address`; null when none does. Only inside a read. Runs in a
// signal handler.
pulsecrash_macho_image* pulsecrash_image_list_image_containing_address(pulsecrash_image_list* list, uint64_t address);
