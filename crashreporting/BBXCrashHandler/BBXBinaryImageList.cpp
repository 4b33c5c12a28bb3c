/*
 * Builds and orders the image lists the crash handler reads. BBXBinaryImageSetFacts copies an
 * image's header facts into a node, and BBXBinaryImageInsert links that node into a list kept
 * ascending by load address. The context's list and the crash-time list built here both use that
 * ordering. BBXBinaryImagesFromLoader walks the loader's chain with addLoaderImage as callback,
 * taking nodes from a fixed static array so nothing is allocated at crash time. A LoaderWalk
 * carries the task, the program's facts, the count used and the head between callbacks. The UUID
 * helpers read 16 bytes through task memory and turn them into hex text.
 */
#include "crashreporting/BBXCrashHandler/BBXBinaryImageList.h"

#include <cstring>

#include "platform/kernel/LinkMap.h"

namespace {

// The crash handler's list (BBXBinaryImagesFromLoader): set aside before any crash, filled by one
// handler at a time.
constexpr size_t kMaxLoaderImages = 1024;
// The count restarts at 0 on each BBXBinaryImagesFromLoader call, so a later call overwrites the
// nodes an earlier one returned.
BBXBinaryImageDetails loaderImages[kMaxLoaderImages];

// Passed through walkLinkMap's void* context to every addLoaderImage call.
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
    // The first object is taken as the program while nothing has been counted or linked; an entry
    // skipped before any node was added leaves the next entry counted as the program.
    const bool program = walk->count == 0 && walk->head.load() == nullptr;
    char first = 0;
    // A failed read of the name's first byte leaves the entry counted as named.
    const bool unnamed = entry.nameAddress == 0 ||
                         (walk->task->read(entry.nameAddress, &first, 1) == Kernel::ReadResult::ok && first == '\0');
    // Only an unnamed program entry uses the caller's header; every other entry is read at its
    // load bias.
    const uint64_t header = program && unnamed ? walk->programHeader : entry.loadBias;
    Kernel::ElfImageFacts facts;
    // Returning true skips an entry without a readable ELF header and keeps the walk going.
    if (header == 0 || Kernel::readElfImage(*walk->task, header, &facts) != Kernel::ElfResult::ok) return true;
    BBXBinaryImageDetails* node = &loaderImages[walk->count++];
    // The name's address is stored, not its text; the record writer reads the text later through
    // task memory.
    node->path = program && unnamed ? walk->programPath : reinterpret_cast<const char*>(entry.nameAddress);
    BBXBinaryImageSetFacts(node, facts);
    node->next.store(nullptr);
    BBXBinaryImageInsert(walk->head, node);
    // Returning false ends the walk once all 1024 slots are used, so later images are left out.
    return walk->count < kMaxLoaderImages;
}

}  // namespace

// Runs in a signal handler.
void BBXBinaryImageSetFacts(BBXBinaryImageDetails* node, const Kernel::ElfImageFacts& facts)
{
    node->loadAddress = facts.headerAddress;
    node->textSize = facts.textSize;
    node->ehFrameHeader = facts.ehFrameHeader;
    node->encrypted = 0;
    // uuid stays null unless there is a build id, and then points at the node's own copied bytes.
    node->uuid = nullptr;
    if (facts.hasBuildId) {
        memcpy(node->uuidBytes, facts.buildId, sizeof node->uuidBytes);
        node->uuid = node->uuidBytes;
    }
}

// Example: with nodes at 0x1000 and 0x3000, a node at 0x2000 goes after 0x1000; a node at 0x1000
// also goes after the existing 0x1000, so equal addresses keep insertion order.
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
    // The node's successor is set before the node is linked, so a reader walking without locks
    // never meets it with a missing tail.
    node->next.store(after->next.load());
    after->next.store(node);
}

// Runs in a signal handler.
const BBXBinaryImageDetails* BBXBinaryImagesFromLoader(const Kernel::Task& task, uint64_t programHeader, const char* programPath)
{
    // Passes 4096 as walkLinkMap's bound; its result is ignored and whatever was linked is
    // returned.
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
    // A pointer into unreadable memory gives "(invalid)" rather than a fault; 10 bytes copies that
    // text with its NUL.
    if (bytes == nullptr || task.read(reinterpret_cast<uint64_t>(bytes), copy, sizeof copy) != Kernel::ReadResult::ok) {
        memcpy(out, "(invalid)", 10);
        return;
    }
    constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < 16; ++i) {
        // High nibble first: 0x3a gives '3' then 'a'.
        out[2 * i] = kDigits[copy[i] >> 4];
        out[2 * i + 1] = kDigits[copy[i] & 15];
    }
    out[32] = '\0';
}
