/*
 * Keeps two lists of image records, a live one and a retired one. append parses and adds a record.
 * remove, under the reading flag, moves a record to the retired list and clears the node it
 * cached. next continues from a record's cached node, or restarts from the head when that is
 * cleared. free deletes both lists and every record.
 */
#include "analytics/crashcapture/PulseCrashImageList.h"

#include <new>

using ImageNode = pulsecrash_async_list<pulsecrash_macho_image*>::node;

void pulsecrash_image_list_init(pulsecrash_image_list* list, const pulsecrash_task_t& task)
{
    list->task = task;
    list->list = new pulsecrash_async_list<pulsecrash_macho_image*>();
    list->retired = new pulsecrash_async_list<pulsecrash_macho_image*>();
}

void pulsecrash_image_list_free(pulsecrash_image_list* list)
{
    // A null list means the list was never initialised or is already freed, so a second free does
    // nothing.
    if (list->list == nullptr) return;
    for (auto* images : {list->list, list->retired}) {
        for (ImageNode* node = images->next(nullptr); node != nullptr; node = images->next(node)) {
            pulsecrash_macho_image_free(node->value);
            delete node->value;
        }
        delete images;
    }
    list->list = nullptr;
    list->retired = nullptr;
}

void pulsecrash_image_list_append(pulsecrash_image_list* list, uint64_t header_addr, const char* path)
{
    // An allocation or parse failure leaves the image out without reporting it.
    auto* image = new (std::nothrow) pulsecrash_macho_image();
    if (image == nullptr) return;
    if (pulsecrash_macho_image_init(image, list->task, path, header_addr) != PULSECRASH_ESUCCESS) {
        delete image;
        return;
    }
    list->list->append(image);
}

void pulsecrash_image_list_remove(pulsecrash_image_list* list, uint64_t header_addr)
{
    pulsecrash_image_list_set_reading(list, true);
    ImageNode* found = list->list->next(nullptr);
    while (found != nullptr && found->value->header_addr != header_addr) found = list->list->next(found);
    if (found != nullptr) {
        // A reader that still holds the record starts again from the head instead of following a node
        // that may be reused.
        pulsecrash_macho_image* image = found->value;
        image->node.store(nullptr);
        list->list->remove(found);
        list->retired->append(image);
    }
    pulsecrash_image_list_set_reading(list, false);
}

// Runs in a signal handler.
void pulsecrash_image_list_set_reading(pulsecrash_image_list* list, bool reading)
{
    list->list->set_reading(reading);
}

// Runs in a signal handler.
pulsecrash_macho_image* pulsecrash_image_list_next(pulsecrash_image_list* list, pulsecrash_macho_image* current)
{
    ImageNode* candidate = nullptr;
    if (current == nullptr) {
        candidate = list->list->next(nullptr);
    } else {
        auto* link = static_cast<ImageNode*>(current->node.load());
        // A record whose link was cleared by remove restarts iteration from the head, so a reader
        // may see earlier images again.
        candidate = link != nullptr ? list->list->next(link) : list->list->next(nullptr);
    }
    if (candidate == nullptr) return nullptr;
    void* expected = nullptr;
    // The node is cached only when the record holds none yet.
    candidate->value->node.compare_exchange_strong(expected, candidate);
    return candidate->value;
}

// Runs in a signal handler.
pulsecrash_macho_image* pulsecrash_image_list_image_containing_address(pulsecrash_image_list* list, uint64_t address)
{
    for (pulsecrash_macho_image* image = pulsecrash_image_list_next(list, nullptr); image != nullptr; image = pulsecrash_image_list_next(list, image)) {
        if (pulsecrash_macho_contains_address(image, address)) return image;
    }
    return nullptr;
}
