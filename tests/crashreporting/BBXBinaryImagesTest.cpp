/*
 * Tests the list of loaded binary images that crash reports use. It is a singly linked list kept
 * sorted by load address, with atomic links so it can be read while it is being built. The helpers
 * here make nodes from loader facts, walk the list and free it. The context tests set up the crash
 * context, drain its queue so the list gets built, and compare it with the loader's images, with
 * the build-id map, and with the chain a crash reads straight from the loader. A test hook holds
 * the listing back to show that set-up does not wait for it.
 */
#include <algorithm>
#include <cstring>
#include <thread>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "crashreporting/BBXBinaryImages.h"
#include "crashreporting/BBXContextQueue.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kernel/LoadedImages.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

// Follows next from the head and returns the paths in list order.
std::vector<std::string> order(const std::atomic<BBXBinaryImageDetails*>& head)
{
    std::vector<std::string> paths;
    for (BBXBinaryImageDetails* node = head.load(); node; node = node->next.load()) paths.push_back(node->path);
    return paths;
}

// Only the path and header address are set; every other fact keeps its default.
BBXBinaryImageDetails* node(const char* path, uint64_t address)
{
    Kernel::LoadedImage image;
    image.path = path;
    image.facts.headerAddress = address;
    return BBXBinaryImageMake(image);
}

void freeAll(std::atomic<BBXBinaryImageDetails*>& head)
{
    // exchange detaches the whole list in one step, and each next link is read before its node is
    // freed.
    for (BBXBinaryImageDetails* n = head.exchange(nullptr); n;) {
        BBXBinaryImageDetails* next = n->next.load();
        BBXBinaryImageFree(n);
        n = next;
    }
}

TEST(BBXBinaryImages, TheListStaysSortedAndAnEqualAddressGoesAfter)
{
    std::atomic<BBXBinaryImageDetails*> head{nullptr};
    BBXBinaryImageInsert(head, node("b", 0x2000));
    BBXBinaryImageInsert(head, node("a", 0x1000));
    BBXBinaryImageInsert(head, node("d", 0x4000));
    BBXBinaryImageInsert(head, node("c", 0x3000));
    BBXBinaryImageInsert(head, node("b2", 0x2000));
    BBXBinaryImageInsert(head, node("a2", 0x1000));
    // A node whose address equals an existing one goes after it: b2 follows b and a2 follows a,
    // whatever order they arrived in.
    EXPECT_EQ(order(head), (std::vector<std::string>{"a", "a2", "b", "b2", "c", "d"}));
    freeAll(head);
}

TEST(BBXBinaryImages, ANodeKeepsPathAddressSizeAndBuildId)
{
    Kernel::LoadedImage image;
    image.path = std::string("/lib/\xff\xfe.so");
    image.facts.headerAddress = 0x7000;
    image.facts.textSize = 0x100;
    BBXBinaryImageDetails* invalid = BBXBinaryImageMake(image);
    // A path that is not valid text is replaced by this placeholder. With no build id the uuid
    // stays null, and formatting a null uuid gives the invalid marker.
    EXPECT_STREQ(invalid->path, "(path invalid)");
    EXPECT_EQ(invalid->uuid, nullptr);
    // 33 bytes hold 16 bytes as 32 hex digits plus the terminator.
    char text[33];
    BBXUUIDStringFromBytes(invalid->uuid, text);
    EXPECT_STREQ(text, "(invalid)");
    BBXBinaryImageFree(invalid);

    image.path = "/lib/good.so";
    image.facts.hasBuildId = true;
    // i * 17 gives 0x00, 0x11, … 0xff, so the expected text reads each hex digit twice in turn.
    for (uint8_t i = 0; i < 16; ++i) image.facts.buildId[i] = static_cast<uint8_t>(i * 17);
    BBXBinaryImageDetails* good = BBXBinaryImageMake(image);
    EXPECT_EQ(good->loadAddress, 0x7000u);
    EXPECT_EQ(good->textSize, 0x100u);
    BBXUUIDStringFromBytes(good->uuid, text);
    EXPECT_STREQ(text, "00112233445566778899aabbccddeeff");
    BBXBinaryImageFree(good);
}

using BBXBinaryImagesContextTest = CrashContextTest;

TEST_F(BBXBinaryImagesContextTest, TheContextListsTheLoadersImagesWithTheirBuildIds)
{
    BBXContextInitialize(&data);
    // Set-up queues the listing on the context queue; syncing with an empty block waits until it
    // has run.
    dispatch_sync(BBXContextQueue(), [] {});
    const std::vector<Kernel::LoadedImage> loaded = Kernel::LoadedImages::images();
    std::vector<uint64_t> listed;
    for (BBXBinaryImageDetails* n = BBXContextStateGet()->binaryImages.load(); n; n = n->next.load()) listed.push_back(n->loadAddress);
    // There is one node per loaded image, in ascending load-address order.
    EXPECT_EQ(listed.size(), loaded.size());
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));

    // strlen lies in an image of the map, under its build id.
    Dl_info where{};
    // dladdr gives the base of the image that contains strlen. The loop finds that image and
    // expects its build id in the map, paired with its header address.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&strlen), &where), 0);
    const std::map<std::string, uint64_t> map = BBXBinaryImageCopyUUIDMap();
    bool found = false;
    for (const Kernel::LoadedImage& image : loaded) {
        if (image.facts.headerAddress != reinterpret_cast<uint64_t>(where.dli_fbase) || !image.facts.hasBuildId) continue;
        char text[33];
        BBXUUIDStringFromBytes(image.facts.buildId, text);
        found = map.count(text) == 1 && map.at(text) == image.facts.headerAddress;
    }
    EXPECT_TRUE(found);
}

TEST_F(BBXBinaryImagesContextTest, SetUpEndsBeforeTheImagesAreListedAndACrashMeanwhileReadsTheLoadersChain)
{
    std::atomic<bool> release{false};
    // The hook runs on the context queue before the images are listed and spins until release is
    // set, holding the list back.
    BBXContextSetImageListHookForTesting([&] {
        while (!release) std::this_thread::yield();
    });
    BBXContextInitialize(&data);
    BBXContextSetImageListHookForTesting(nullptr);
    // Set-up is over and the facts queued before the list are in, the context protected, while the list
    // waits on the queue.
    EXPECT_TRUE(BBXContextIsInitialized());
    ASSERT_TRUE(BBXContextWaitForFacts());
    // The first three characters "r--" of the mapping's rights show the context is read-only.
    EXPECT_EQ(mappingRights(BBXContextGet()).substr(0, 3), "r--");
    BBXContextState* state = BBXContextStateGet();
    // While the listing is held, the completion flag is 0 and the list head is null.
    EXPECT_EQ(state->binaryImagesComplete.load(), 0);
    EXPECT_EQ(state->binaryImages.load(), nullptr);
    release = true;
    // After release, draining the queue lets the listing finish and set the flag to 1.
    dispatch_sync(BBXContextQueue(), [] {});
    EXPECT_EQ(state->binaryImagesComplete.load(), 1);

    // What a crash lists from the loader's chain holds every listed image with the same facts, the main
    // program among them, in the same order.
    const BBXExecutableInfo& program = BBXContextGet()->executable;
    struct Facts {
        std::string path;
        uint64_t address, size, ehFrameHeader;
        std::string uuid;
        bool operator==(const Facts&) const = default;
    };
    auto facts = [](const BBXBinaryImageDetails* head) {
        std::vector<Facts> all;
        for (const BBXBinaryImageDetails* n = head; n; n = n->next.load()) {
            char uuid[33];
            BBXUUIDStringFromBytes(n->uuid, uuid);
            all.push_back({n->path, n->loadAddress, n->textSize, n->ehFrameHeader, uuid});
        }
        return all;
    };
    const std::vector<Facts> listed = facts(state->binaryImages.load());
    // The crash path walks the loader's own chain for this task, given the program's load address
    // and path.
    const std::vector<Facts> fromLoader = facts(BBXBinaryImagesFromLoader(Kernel::Task::self(), program.loadAddress, program.path));
    ASSERT_GT(listed.size(), 2u);
    EXPECT_TRUE(std::is_sorted(fromLoader.begin(), fromLoader.end(), [](const Facts& a, const Facts& b) { return a.address < b.address; }));
    for (const Facts& image : listed) {
        // Every listed image must appear in the loader's chain with the same path, address, size,
        // frame-header address and build id.
        EXPECT_NE(std::find(fromLoader.begin(), fromLoader.end(), image), fromLoader.end()) << image.path;
    }
    EXPECT_NE(std::find_if(fromLoader.begin(), fromLoader.end(), [&](const Facts& f) { return f.path == program.path; }), fromLoader.end());
}

}  // namespace
