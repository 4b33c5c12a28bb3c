#include "platform/kernel/LinkMap.h"

#include <cstddef>
#include <cstring>
#include <link.h>

namespace Kernel {

// Runs in a signal handler.
uint64_t loaderLinkMap(const Task& task)
{
    uint64_t first = 0;
    const auto field = reinterpret_cast<uint64_t>(&_r_debug) + offsetof(r_debug, r_map);
    return task.read(field, &first, sizeof first) == ReadResult::ok ? first : 0;
}

// Runs in a signal handler.
size_t walkLinkMap(const Task& task, uint64_t first, size_t limit, bool (*visit)(const LinkMapEntry& entry, void* context), void* context)
{
    // The public head of an entry: bias, name, dynamic section, next; read with one copy.
    constexpr size_t kHead = offsetof(link_map, l_next) + sizeof(uint64_t);
    static_assert(sizeof(link_map::l_addr) == 8 && sizeof(link_map::l_name) == 8 && sizeof(link_map::l_next) == 8);
    size_t visited = 0;
    for (uint64_t at = first; at != 0 && visited < limit; ++visited) {
        uint8_t head[kHead];
        if (task.read(at, head, sizeof head) != ReadResult::ok) break;
        LinkMapEntry entry;
        uint64_t next = 0;
        memcpy(&entry.loadBias, head + offsetof(link_map, l_addr), sizeof entry.loadBias);
        memcpy(&entry.nameAddress, head + offsetof(link_map, l_name), sizeof entry.nameAddress);
        memcpy(&next, head + offsetof(link_map, l_next), sizeof next);
        if (!visit(entry, context)) return visited + 1;
        at = next;
    }
    return visited;
}

}  // namespace Kernel
