#include "platform/foundation/NSUUID.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>
#include <regex>
#include <set>

#include "platform/foundation/BackupExclusion.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(NSUUIDTest, IdentifiersAreRandomVersionFourInThePlatformsUpperCaseForm)
{
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = NSUUID::UUID().UUIDString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(NSUUIDTest, TextsReadBackInEitherCaseAndMalformedOnesAreRefused)
{
    const NSUUID made = NSUUID::UUID();
    EXPECT_EQ(NSUUID::fromString(made.UUIDString()), made);
    auto lower = NSUUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F"}) {
        EXPECT_FALSE(NSUUID::fromString(bad)) << "case " << bad;
    }
}

class BackupExclusionTest : public TrxTest {};

TEST_F(BackupExclusionTest, AMarkedFileCarriesTheAttributeAndAMissingOneCannotBeMarked)
{
    const auto file = dataFolder() / "kept.archive";
    std::ofstream(file) << "x";
    EXPECT_EQ(BackupExclusion::isExcluded(file), std::optional<bool>(false));
    ASSERT_TRUE(BackupExclusion::exclude(file)) << "the test folder's file system keeps user attributes";
    EXPECT_EQ(BackupExclusion::isExcluded(file), std::optional<bool>(true));
    char value[16] = {};
    ASSERT_EQ(getxattr(file.c_str(), "user.xdg.robots.backup", value, sizeof value), 5);
    EXPECT_STREQ(value, "false");

    EXPECT_FALSE(BackupExclusion::exclude(dataFolder() / "missing"));
    EXPECT_FALSE(BackupExclusion::isExcluded(dataFolder() / "missing"));
}

}  // namespace
