/*
 * Exercises walkLinkMap, which follows a chain of link_map entries in a Task's memory and hands
 * each entry to a visitor. The walk ends when the chain ends, when a read fails, when the entry
 * limit is reached or when the visitor returns false, and it returns the count visited. The first
 * test walks the live process and checks the result against LoadedImages. The second builds fake
 * entries in a buffer Task so that each way of ending can be counted.
 */
#include "platform/kernel/LinkMap.h"

#include <cstring>
#include <link.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/LoadedImages.h"

namespace {

using Kernel::LinkMapEntry;
using Kernel::Task;

// Visitor state: every entry handed over is kept, and stopAfter is the count at which the visitor
// asks the walk to stop; SIZE_MAX means it never asks.
struct Seen {
    std::vector<LinkMapEntry> entries;
    size_t stopAfter = SIZE_MAX;
};

// Returns false once stopAfter entries are held, so with stopAfter 2 the second entry is kept and
// the walk ends on it.
bool collect(const LinkMapEntry& entry, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    seen->entries.push_back(entry);
    return seen->entries.size() < seen->stopAfter;
}

TEST(LinkMap, TheLoadersChainNamesEveryLibraryTheLoaderListsAtItsHeader)
{
    Kernel::LoadedImages::refresh();
    const std::vector<Kernel::LoadedImage> images = Kernel::LoadedImages::images();
    Seen seen;
    const Task self = Task::self();
    // 4096 is the most entries this walk may visit; the count it returns must equal what the
    // visitor received.
    const size_t visited = Kernel::walkLinkMap(self, Kernel::loaderLinkMap(self), 4096, collect, &seen);
    ASSERT_EQ(visited, seen.entries.size());
    ASSERT_FALSE(seen.entries.empty());
    // The main program comes first, unnamed.
    EXPECT_STREQ(reinterpret_cast<const char*>(seen.entries.front().nameAddress), "");
    // Starts at 1, skipping the first image. Each other image needs an entry whose load bias
    // equals its header address and whose name is its path.
    for (size_t i = 1; i < images.size(); ++i) {
        bool found = false;
        for (const LinkMapEntry& entry : seen.entries) {
            found = found || (entry.loadBias == images[i].facts.headerAddress && images[i].path == reinterpret_cast<const char*>(entry.nameAddress));
        }
        EXPECT_TRUE(found) << images[i].path;
    }
}

TEST(LinkMap, ABrokenChainEndsTheWalk)
{
    // Three entries in a buffer; each case links them differently.
    constexpr uint64_t kBase = 0x7f3400000000;
    // Each fake entry sits 0x100 bytes after the previous one, inside a 0x400-byte buffer placed
    // at kBase.
    constexpr uint64_t kEntry = 0x100;
    struct Case {
        const char* name;
        uint64_t next[3];
        size_t keep;
        size_t stopAfter;
        size_t visited;
    };
    // next holds the three l_next values, keep is the buffer size after cutting, and visited is
    // the expected count. In the loop, the second entry points back at the first, so only the
    // limit of 10 ends it. 0x10 lies outside the buffer, so two entries are read. Keeping
    // 2*0x100+8 bytes cuts the third entry short.
    const Case cases[] = {
        {"the chain's end", {kBase + kEntry, kBase + 2 * kEntry, 0}, 0x400, SIZE_MAX, 3},
        {"a loop stops at the limit", {kBase + kEntry, kBase, 0}, 0x400, SIZE_MAX, 10},
        {"a next entry outside memory", {kBase + kEntry, 0x10, 0}, 0x400, SIZE_MAX, 2},
        {"an entry cut short", {kBase + kEntry, kBase + 2 * kEntry, 0}, 2 * kEntry + 8, SIZE_MAX, 2},
        {"the visitor stops it", {kBase + kEntry, kBase + 2 * kEntry, 0}, 0x400, 2, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(0x400, 0);
        for (size_t i = 0; i < 3; ++i) {
            link_map entry{};
            entry.l_addr = 0x1000 * (i + 1);
            entry.l_name = reinterpret_cast<char*>(kBase + 0x300);
            entry.l_next = reinterpret_cast<link_map*>(c.next[i]);
            // Only the fields up to and including l_next are written, so the walk must need no
            // later link_map field.
            std::memcpy(bytes.data() + i * kEntry, &entry, offsetof(link_map, l_next) + sizeof entry.l_next);
        }
        bytes.resize(c.keep);
        Seen seen;
        seen.stopAfter = c.stopAfter;
        EXPECT_EQ(Kernel::walkLinkMap(Task::buffer(kBase, bytes.data(), bytes.size()), kBase, 10, collect, &seen), c.visited) << "case " << c.name;
        ASSERT_EQ(seen.entries.size(), c.visited) << "case " << c.name;
        // However the walk ends, the first entry is read with l_addr 0x1000 and the shared name
        // address.
        EXPECT_EQ(seen.entries.front().loadBias, 0x1000u) << "case " << c.name;
        EXPECT_EQ(seen.entries.front().nameAddress, kBase + 0x300) << "case " << c.name;
    }
}

}  // namespace
