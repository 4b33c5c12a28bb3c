#include "platform/foundation/WriteGathering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writers that write their state when called: a gathered write is a copy of the state taken when it
// was offered, so which one runs shows in what is written.
TEST(WriteGatheringTest, EachFileIsWrittenOnceWithItsLastWriteInTheOrderOfItsFirst)
{
    std::vector<std::string> written;
    const int defaults = 0, keychain = 0;
    auto offer = [&written](const void* file, const std::string& state) {
        return WriteGathering::gather(file, [&written, state] { written.push_back(state); });
    };

    EXPECT_FALSE(offer(&defaults, "outside")) << "no gathering: the caller writes now";
    {
        WriteGathering step;
        EXPECT_TRUE(offer(&defaults, "defaults 1"));
        EXPECT_TRUE(offer(&keychain, "keychain 1"));
        {
            WriteGathering nested;
            EXPECT_TRUE(offer(&defaults, "defaults 2"));
        }
        EXPECT_TRUE(written.empty()) << "the outer step still lasts";
        EXPECT_TRUE(offer(&defaults, "defaults 3"));
    }
    EXPECT_EQ(written, (std::vector<std::string>{"defaults 3", "keychain 1"}));

    written.clear();
    {
        WriteGathering next;
        EXPECT_TRUE(offer(&keychain, "keychain 2"));
    }
    EXPECT_EQ(written, std::vector<std::string>{"keychain 2"}) << "a new step starts empty";
}

}  // namespace
