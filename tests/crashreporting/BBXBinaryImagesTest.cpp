#include <cstring>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "crashreporting/BBXBinaryImages.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kernel/LoadedImages.h"
#include "tests/crashreporting/CrashContextTestSupport.h"

namespace {

std::vector<std::string> order(const std::atomic<BBXBinaryImageDetails*>& head)
{
    std::vector<std::string> paths;
    for (BBXBinaryImageDetails* node = head.load(); node; node = node->next.load()) paths.push_back(node->path);
    return paths;
}

BBXBinaryImageDetails* node(const char* path, uint64_t address)
{
    Kernel::LoadedImage image;
    image.path = path;
    image.facts.headerAddress = address;
    return BBXBinaryImageMake(image);
}

void freeAll(std::atomic<BBXBinaryImageDetails*>& head)
{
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
    EXPECT_STREQ(invalid->path, "(path invalid)");
    EXPECT_EQ(invalid->uuid, nullptr);
    char text[33];
    BBXUUIDStringFromBytes(invalid->uuid, text);
    EXPECT_STREQ(text, "(invalid)");
    BBXBinaryImageFree(invalid);

    image.path = "/lib/good.so";
    image.facts.hasBuildId = true;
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
    dispatch_sync(BBXContextQueue(), [] {});
    const std::vector<Kernel::LoadedImage> loaded = Kernel::LoadedImages::images();
    std::vector<uint64_t> listed;
    for (BBXBinaryImageDetails* n = BBXContextStateGet()->binaryImages.load(); n; n = n->next.load()) listed.push_back(n->loadAddress);
    EXPECT_EQ(listed.size(), loaded.size());
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));

    // strlen lies in an image of the map, under its build id.
    Dl_info where{};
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

}  // namespace
