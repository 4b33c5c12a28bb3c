/*
 * Tests the async list that image lists are built on, and then the image list itself. The first
 * test traces a node removed while a reader is marked inside: it is kept out of reuse until
 * reading ends. The second lays three fixture images end to end in one buffer task and appends
 * them, plus one header that cannot be read. It then checks the listing order, lookup by address
 * and removal, with each read bracketed by set_reading calls.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/crashcapture/PulseCrashAsyncList.h"
#include "analytics/crashcapture/PulseCrashImageList.h"
#include "platform/kernel/MachCPU.h"
#include "tests/support/MachOFixtureBuilder.h"

namespace {

TEST(AsyncList, ANodeRemovedUnderAReaderIsReusedOnlyOnceNoReaderIsInside)
{
    pulsecrash_async_list<int> list;
    list.append(2);
    list.append(3);
    list.prepend(1);
    std::vector<int> values;
    for (auto* node = list.next(nullptr); node != nullptr; node = list.next(node)) values.push_back(node->value);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));

    list.set_reading(true);
    // Two next calls from the start land on the node holding 2.
    auto* second = list.next(list.next(nullptr));
    list.remove(second);
    // The reader may stand on it: it keeps its value, and an append now takes a new node.
    EXPECT_EQ(second->value, 2);
    list.append(4);
    // After the removal the list reads 1, 3, 4, so three steps from the start land on the node
    // just appended.
    auto* fourth = list.next(list.next(list.next(nullptr)));
    EXPECT_NE(fourth, second);
    list.set_reading(false);

    // With no reader inside, this append takes the node freed under the reader; the walk below
    // ends on it, giving 1, 3, 4, 5 with last equal to second.
    list.append(5);
    values.clear();
    auto* last = static_cast<pulsecrash_async_list<int>::node*>(nullptr);
    for (auto* node = list.next(nullptr); node != nullptr; node = list.next(node)) {
        values.push_back(node->value);
        last = node;
    }
    EXPECT_EQ(values, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(last, second);
}

// Images of one page of code each, laid out one after the other in one buffer task.
struct Images {
    std::vector<uint8_t> memory;
    uint64_t base = 0x200000000;
    std::vector<uint64_t> headers;
    Kernel::Task task() const { return Kernel::Task::buffer(base, memory.data(), memory.size()); }
};

Images threeImages()
{
    Images images;
    for (int i = 0; i < 3; ++i) {
        MachOFixtureBuilder builder(true, false, Kernel::kMachCPUTypeX86_64, 3);
        // Each image is linked at the base plus the bytes gathered so far, so the three lie back
        // to back and their buffer addresses match their link addresses.
        builder.setLinkAddress(images.base + images.memory.size());
        const int text = builder.addSection("__TEXT", "__text");
        builder.appendZeros(text, 0x40);
        const MachOFixture fixture = builder.build();
        images.headers.push_back(fixture.headerAddress());
        const auto task = fixture.task();
        std::vector<uint8_t> bytes(fixture.size());
        // The fixture's whole image is read out of its own task and appended to the shared buffer.
        EXPECT_EQ(task.read(fixture.headerAddress(), bytes.data(), bytes.size()), Kernel::ReadResult::ok);
        images.memory.insert(images.memory.end(), bytes.begin(), bytes.end());
    }
    return images;
}

TEST(ImageList, ImagesAreListedInOrderAndFoundByAddressUntilRemoved)
{
    const Images images = threeImages();
    const uint64_t page = Kernel::pageSize();
    pulsecrash_image_list list;
    pulsecrash_image_list_init(&list, images.task());
    pulsecrash_image_list_set_reading(&list, true);
    // An empty list yields nothing from either next or the address lookup.
    EXPECT_EQ(pulsecrash_image_list_next(&list, nullptr), nullptr);
    EXPECT_EQ(pulsecrash_image_list_image_containing_address(&list, images.headers[0]), nullptr);
    pulsecrash_image_list_set_reading(&list, false);

    for (size_t i = 0; i < 3; ++i) pulsecrash_image_list_append(&list, images.headers[i], i == 1 ? "/lib/second" : "/lib/other");
    // 0x1000 lies below the buffer, so its header cannot be read; the listing below shows it is
    // not added.
    pulsecrash_image_list_append(&list, 0x1000, "/lib/unreadable");

    pulsecrash_image_list_set_reading(&list, true);
    std::vector<uint64_t> listed;
    for (auto* image = pulsecrash_image_list_next(&list, nullptr); image != nullptr; image = pulsecrash_image_list_next(&list, image))
        listed.push_back(image->header_addr);
    EXPECT_EQ(listed, images.headers);
    // The last byte of the second image's page is still inside it, while the byte just past the
    // third image's page belongs to no image.
    auto* second = pulsecrash_image_list_image_containing_address(&list, images.headers[1] + page - 1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->name, "/lib/second");
    EXPECT_NE(second->node.load(), nullptr);
    EXPECT_EQ(pulsecrash_image_list_image_containing_address(&list, images.headers[2] + page), nullptr);
    pulsecrash_image_list_set_reading(&list, false);

    // Removing a listed image clears its node; removing 0x5000, which is not listed, changes
    // nothing.
    pulsecrash_image_list_remove(&list, images.headers[1]);
    pulsecrash_image_list_remove(&list, 0x5000);
    EXPECT_EQ(second->node.load(), nullptr);
    pulsecrash_image_list_set_reading(&list, true);
    listed.clear();
    for (auto* image = pulsecrash_image_list_next(&list, nullptr); image != nullptr; image = pulsecrash_image_list_next(&list, image))
        listed.push_back(image->header_addr);
    EXPECT_EQ(listed, (std::vector<uint64_t>{images.headers[0], images.headers[2]}));
    EXPECT_EQ(pulsecrash_image_list_image_containing_address(&list, images.headers[1] + 8), nullptr);
    pulsecrash_image_list_set_reading(&list, false);
    pulsecrash_image_list_free(&list);
}

}  // namespace
