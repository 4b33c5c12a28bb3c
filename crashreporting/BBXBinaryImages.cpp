#include "crashreporting/BBXBinaryImages.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "crashreporting/BBXUTF8.h"
#include "platform/kernel/LinkMap.h"
#include "platform/kernel/TaskMemory.h"

namespace {

std::mutex callbackMutex;
Kernel::LoadedImages::CallbackId callbackId = 0;
bool callbackRegistered = false;
// The state whose list BBXBinaryImageInit fills on this thread (the context queue's), in place.
thread_local BBXContextState* listingInto = nullptr;

// The crash handler's list (BBXBinaryImagesFromLoader): set aside before any crash, filled by one
// handler at a time.
constexpr size_t kMaxLoaderImages = 1024;
BBXBinaryImageDetails loaderImages[kMaxLoaderImages];

// What a node says of an image from its headers: load address, text size, unwind table, build id.
// Runs in a signal handler.
void setImageFacts(BBXBinaryImageDetails* node, const Kernel::ElfImageFacts& facts)
{
    node->loadAddress = facts.headerAddress;
    node->textSize = facts.textSize;
    node->ehFrameHeader = facts.ehFrameHeader;
    node->encrypted = 0;
    node->uuid = nullptr;
    if (facts.hasBuildId) {
        memcpy(node->uuidBytes, facts.buildId, sizeof node->uuidBytes);
        node->uuid = node->uuidBytes;
    }
}

struct LoaderWalk {
    const Kernel::Task* task;
    uint64_t programHeader;
    const char* programPath;
    size_t count;
    std::atomic<BBXBinaryImageDetails*> head;
};

// One object of the loader's chain becomes the next node, when its header reads as an ELF image.
// Runs in a signal handler.
bool addLoaderImage(const Kernel::LinkMapEntry& entry, void* context)
{
    auto* walk = static_cast<LoaderWalk*>(context);
    const bool program = walk->count == 0 && walk->head.load() == nullptr;
    char first = 0;
    const bool unnamed = entry.nameAddress == 0 ||
                         (walk->task->read(entry.nameAddress, &first, 1) == Kernel::ReadResult::ok && first == '\0');
    const uint64_t header = program && unnamed ? walk->programHeader : entry.loadBias;
    Kernel::ElfImageFacts facts;
    if (header == 0 || Kernel::readElfImage(*walk->task, header, &facts) != Kernel::ElfResult::ok) return true;
    BBXBinaryImageDetails* node = &loaderImages[walk->count++];
    node->path = program && unnamed ? walk->programPath : reinterpret_cast<const char*>(entry.nameAddress);
    setImageFacts(node, facts);
    node->next.store(nullptr);
    BBXBinaryImageInsert(walk->head, node);
    return walk->count < kMaxLoaderImages;
}

char* copyOf(const std::string& text)
{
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
    callbackId = Kernel::LoadedImages::registerAddImageCallback(BBXBinaryImageAdded);
    listingInto = nullptr;
}

BBXBinaryImageDetails* BBXBinaryImageMake(const Kernel::LoadedImage& image)
{
    auto* node = new BBXBinaryImageDetails;
    node->path = copyOf(BBXIsValidUTF8(image.path.data(), image.path.size()) ? image.path : std::string("(path invalid)"));
    setImageFacts(node, image.facts);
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
    if (state != nullptr && state == listingInto) {
        BBXBinaryImageInsert(state->binaryImages, BBXBinaryImageMake(image));
        return;
    }
    dispatch_queue_t queue = BBXContextQueue();
    if (!queue || state == nullptr) return;
    BBXBinaryImageDetails* node = BBXBinaryImageMake(image);
    dispatch_async(queue, [state, node] { BBXBinaryImageInsert(state->binaryImages, node); });
}

void BBXBinaryImageInsert(std::atomic<BBXBinaryImageDetails*>& head, BBXBinaryImageDetails* node)
{
    BBXBinaryImageDetails* first = head.load();
    if (first == nullptr || first->loadAddress > node->loadAddress) {
        node->next.store(first);
        head.store(node);
        return;
    }
    BBXBinaryImageDetails* after = first;
    while (BBXBinaryImageDetails* next = after->next.load()) {
        if (next->loadAddress > node->loadAddress) break;
        after = next;
    }
    node->next.store(after->next.load());
    after->next.store(node);
}

std::map<std::string, uint64_t> BBXBinaryImageCopyUUIDMap()
{
    std::map<std::string, uint64_t> map;
    BBXContextState* state = BBXContextStateGet();
    if (state == nullptr) return map;
    for (BBXBinaryImageDetails* node = state->binaryImages.load(); node; node = node->next.load()) {
        if (node->uuid == nullptr) continue;
        char text[33];
        BBXUUIDStringFromBytes(node->uuid, text);
        map[text] = node->loadAddress;
    }
    return map;
}

void BBXBinaryImagesStopListening()
{
    std::lock_guard lock(callbackMutex);
    if (callbackRegistered) Kernel::LoadedImages::unregisterCallback(callbackId);
    callbackRegistered = false;
}

void BBXBinaryImagesRelease(BBXContextState& state)
{
    BBXBinaryImageDetails* node = state.binaryImages.exchange(nullptr);
    while (node) {
        BBXBinaryImageDetails* next = node->next.load();
        BBXBinaryImageFree(node);
        node = next;
    }
}

// Runs in a signal handler.
const BBXBinaryImageDetails* BBXBinaryImagesFromLoader(const Kernel::Task& task, uint64_t programHeader, const char* programPath)
{
    LoaderWalk walk{&task, programHeader, programPath, 0, {nullptr}};
    (void)Kernel::walkLinkMap(task, Kernel::loaderLinkMap(task), 4 * kMaxLoaderImages, addLoaderImage, &walk);
    return walk.head.load();
}

// Runs in a signal handler.
void BBXUUIDStringFromBytes(const uint8_t* bytes, char out[33]) { BBXUUIDStringFromTaskBytes(Kernel::Task::self(), bytes, out); }

// Runs in a signal handler.
void BBXUUIDStringFromTaskBytes(const Kernel::Task& task, const uint8_t* bytes, char out[33])
{
    uint8_t copy[16];
    if (bytes == nullptr || task.read(reinterpret_cast<uint64_t>(bytes), copy, sizeof copy) != Kernel::ReadResult::ok) {
        memcpy(out, "(invalid)", 10);
        return;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[copy[i] >> 4];
        out[2 * i + 1] = kDigits[copy[i] & 15];
    }
    out[32] = '\0';
}
