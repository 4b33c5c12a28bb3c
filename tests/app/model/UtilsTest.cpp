#include "app/model/Utils.h"

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Environment.h"
#include "tests/support/TestSupport.h"

namespace {

class UtilsTest : public TrxTest {};

TEST_F(UtilsTest, OldTotalsFromTheBundledTable)
{
    ASSERT_EQ(Utils::setsArray().count(), 5u);
    for (size_t t = 0; t < 5; ++t) EXPECT_EQ(Utils::setsArray().at(t).count(), 18u) << t;

    // Exercise 0, day 0: "1-1:1x2,1x2,1+;2,3x2,2,2+;4x2,5,4,3+".
    const std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> cases {
        { 0, 0, 0, 5 }, { 0, 0, 1, 12 }, { 0, 0, 2, 20 },
        { 1, 3, 1, 16 + 9 + 8 + 5 },   // "8x2,9,8,5+"
        { 0, 0, 3, 0 }, { 0, 0, -1, 0 }, { 0, 18, 0, 0 }, { 5, 0, 0, 0 }, { -1, 0, 0, 0 },
    };
    for (auto [training, day, column, total] : cases)
        EXPECT_EQ(Utils::oldTotalRepsForTraining(training, day, column), total)
            << training << "/" << day << "/" << column;
}

TEST_F(UtilsTest, OldTotalsOfOddEntriesCountZero)
{
    const std::filesystem::path bundle = dataFolder() / "bundle";
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "Sets.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array>
<string>w:8x2,12+, 3 ,;1:2</string>
<string>no colon at all</string>
<string>only:4</string>
<integer>7</integer>
<string>x:</string>
</array></array></plist>
)";
    Environment::setBundleFolder(bundle);

    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases {
        { 0, 0, 16 + 12 + 3 },   // "8x2" twice, "12+" once, blanks before digits read, empty item 0
        { 0, 1, 1 },             // only the piece after the first ":" is read
        { 1, 0, 0 },             // no ":"
        { 2, 0, 4 }, { 2, 1, 0 },   // too few columns
        { 3, 0, 0 },             // not a text
        { 4, 0, 0 },             // an empty column
    };
    for (auto [day, column, total] : cases)
        EXPECT_EQ(Utils::oldTotalRepsForTraining(0, day, column), total) << day << "/" << column;
}

TEST_F(UtilsTest, MissingTableCountsZero)
{
    Environment::setBundleFolder(dataFolder() / "nothing-here");
    EXPECT_EQ(Utils::setsArray().count(), 0u);
    EXPECT_EQ(Utils::oldTotalRepsForTraining(0, 0, 0), 0);
}

}  // namespace
