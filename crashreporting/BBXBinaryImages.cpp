/*
 * Keeps the context state's list of loaded images. The add-image callback is registered once,
 * under callbackMutex, until StopListening. Images already loaded are reported on the registering
 * thread, and listingInto sends those straight into the list. Images reported later are made on
 * the loader's thread and inserted by a block on the context queue. Each node owns a malloc'd copy
 * of its path, freed by BBXBinaryImageFree.
 */
#include "crashreporting/BBXBinaryImages.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "crashreporting/BBXContextQueue.h"
#include "crashreporting/BBXCrashHandler/BBXUTF8.h"

namespace {

std::mutex callbackMutex;
Kernel::LoadedImages::CallbackId callbackId = 0;
bool callbackRegistered = false;
// The state whose list BBXBinaryImageInit fills on this thread (the context queue's), in place.
thread_local BBXContextState* listingInto = nullptr;

char* copyOf(const std::string& text)
{
    // The copy includes the terminating zero byte, hence size() + 1.
    auto* copy = static_cast<char*>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

void BBXBinaryImageInit()
{
    std::lock_guard lock(callbackMutex);
    if (callbackRegistered) return;
    callbackRegistered = true;
    // The loader's images are reported during the registration, on this thread: they go into the list
    // here rather than one queued block each behind it.
    listingInto = BBXContextStateGet();
    // listingInto is thread_local, so only callbacks on this thread during registration take the
    // direct path; clearing it afterwards queues all later ones.
    callbackId = Kernel::LoadedImages::registerAddImageCallback(BBXBinaryImageAdded);
    listingInto = nullptr;
}

BBXBinaryImageDetails* BBXBinaryImageMake(const Kernel::LoadedImage& image)
{
    auto* node = new BBXBinaryImageDetails;
    node->path = copyOf(BBXIsValidUTF8(image.path.data(), image.path.size()) ? image.path : std::string("(path invalid)"));
    BBXBinaryImageSetFacts(node, image.facts);
    return node;
}

void BBXBinaryImageFree(BBXBinaryImageDetails* node)
{
    if (node == nullptr) return;
    free(const_cast<char*>(node->path));
    delete node;
}

void BBXBinaryImageAdded(const Kernel::LoadedImage& image)
{
    BBXContextState* state = BBXContextStateGet();
    // Direct insertion only for the state being filled by the registration on this very thread.
    if (state != nullptr && state == listingInto) {
        BBXBinaryImageInsert(state->binaryImages, BBXBinaryImageMake(image));
        return;
    }
    dispatch_queue_t queue = BBXContextQueue();
    // Without a queue or a state the image is dropped before any node is made.
    if (!queue || state == nullptr) return;
    BBXBinaryImageDetails* node = BBXBinaryImageMake(image);
    // The node is complete before it is queued, so the insert links a finished node.
    dispatch_async(queue, [state, node] { BBXBinaryImageInsert(state->binaryImages, node); });
}

std::map<std::string, uint64_t> BBXBinaryImageCopyUUIDMap()
{
    std::map<std::string, uint64_t> map;
    BBXContextState* state = BBXContextStateGet();
    if (state == nullptr) return map;
    for (BBXBinaryImageDetails* node = state->binaryImages.load(); node; node = node->next.load()) {
        // Images without a UUID are left out of the map.
        if (node->uuid == nullptr) continue;
        // 32 hex characters plus the terminating zero.
        char text[33];
        BBXUUIDStringFromBytes(node->uuid, text);
        map[text] = node->loadAddress;
    }
    return map;
}

void BBXBinaryImagesStopListening()
{
    std::lock_guard lock(callbackMutex);
    // Clearing the flag lets a later BBXBinaryImageInit register again.
    if (callbackRegistered) Kernel::LoadedImages::unregisterCallback(callbackId);
    callbackRegistered = false;
}

void BBXBinaryImagesRelease(BBXContextState& state)
{
    // Swapping the head for null detaches the whole list at once, so the nodes freed below are no
    // longer reachable from the state.
    BBXBinaryImageDetails* node = state.binaryImages.exchange(nullptr);
    while (node) {
        BBXBinaryImageDetails* next = node->next.load();
        BBXBinaryImageFree(node);
        node = next;
    }
}
