/*
 * Checks the Consts naming helpers, which map an exercise index to a colour name or bar hex and
 * combine colour, side and button state into image names. Expected strings are compared exactly.
 */
#include "app/model/Consts.h"

#include <gtest/gtest.h>

namespace {

TEST(ConstsTest, NamesByExerciseSideAndState)
{
    const char* colours[] = {"blue", "yellow", "purple", "green", "red"};
    for (int32_t t = 0; t < 5; ++t) EXPECT_EQ(Consts::colorNameForTraining(t), colours[t]);
    // Index 5 lies past the five colours and still yields blue, so an out-of-range index falls
    // back rather than failing.
    EXPECT_EQ(Consts::colorNameForTraining(5), "blue");
    EXPECT_EQ(Consts::barColorHexForTraining(3), "63D64A");
    // A negative index also returns a colour instead of failing.
    EXPECT_EQ(Consts::barColorHexForTraining(-1), "00B2EE");
    EXPECT_EQ(Consts::sideName(Consts::SideBottom), "bottom");
    EXPECT_EQ(Consts::buttonStateName(Consts::ButtonStatePressed), "pressed");

    EXPECT_EQ(Consts::setImageName(4, Consts::ButtonStateSelected), "set_red_selected");
    EXPECT_EQ(Consts::buttonImageName(0, Consts::ButtonStateNormal), "button_blue_normal");
    EXPECT_EQ(Consts::powerImageName(2, Consts::ButtonStateBorder), "power_purple_border");
    EXPECT_EQ(Consts::tableViewItemImageName(Consts::SideLeft, 1, "_high"), "table_view_item_left_yellow_selected_high");
    EXPECT_EQ(Consts::circleImageName(3), "green_circle");
}

}  // namespace
