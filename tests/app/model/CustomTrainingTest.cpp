/*
 * Pins CustomTraining's arithmetic to exact values: the starting state per exercise, the goal per
 * exercise, the goal factor taken from the difficulty stored in Global, the progress variable for
 * each day, and the five set targets and rest time. It also checks the inverse that derives an
 * initial value from a repetition count. Tests set the difficulty through Global before they build
 * or recalculate a training, because calcSets and calcInitValueByReps read it when called, while
 * calcReps uses the factor last stored. Floats are compared bit for bit, so any change in
 * evaluation order or precision makes a case fail.
 */
#include "app/model/CustomTraining.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/model/Global.h"
#include "tests/support/TestSupport.h"

namespace {

class CustomTrainingTest : public TrxTest {};

TEST_F(CustomTrainingTest, StartsWithTheExerciseGoalAndTheThreeShareTables)
{
    // Until calcSets runs, a new training has no sets and a zero initial value, goal factor and
    // rest.
    CustomTraining training(2);
    EXPECT_EQ(training.training(), 2);
    EXPECT_EQ(training.goal(), 150);
    EXPECT_EQ(training.setsCount(), 5);
    EXPECT_EQ(training.day(), 0);
    EXPECT_EQ(training.days(), 18);
    EXPECT_EQ(training.initValue(), 0);
    EXPECT_EQ(training.goalFactor(), 0.0f);
    EXPECT_EQ(training.restSeconds(), 0);
    EXPECT_TRUE(training.sets().empty());
    // Each share table has one entry per set, matching setsCount of 5.
    EXPECT_EQ(training.setsPts1(), (std::vector<std::string> { "0.20", "0.22", "0.24", "0.20", "0.14" }));
    EXPECT_EQ(training.setsPts2(), (std::vector<std::string> { "0.21", "0.24", "0.22", "0.19", "0.14" }));
    EXPECT_EQ(training.setsPts3(), (std::vector<std::string> { "0.26", "0.21", "0.19", "0.18", "0.16" }));
}

TEST_F(CustomTrainingTest, GoalsByExercise)
{
    // Exercises 4, 7 and -1 all give 20, so every index outside 0 to 3 gets the same goal as
    // exercise 4.
    const std::vector<std::pair<int32_t, int32_t>> goals { { 0, 100 }, { 1, 200 }, { 2, 150 }, { 3, 200 }, { 4, 20 },
        { 7, 20 }, { -1, 20 } };
    for (auto [training, goal] : goals) EXPECT_EQ(CustomTraining::goalForTraining(training), goal) << training;
}

TEST_F(CustomTrainingTest, GoalFactorFollowsTheStoredDifficulty)
{
    CustomTraining training(1);
    // The factor starts at 1.5 for difficulty 0 and rises by 0.25 per step, so difficulty 3 gives
    // 2.25.
    const std::vector<std::pair<int32_t, float>> factors { { 0, 1.5f }, { 1, 1.75f }, { 2, 2.0f }, { 3, 2.25f } };
    for (auto [difficulty, factor] : factors) {
        // The second argument names the exercise whose difficulty is stored, and it matches the
        // one the factor is computed for.
        Global::instance().setDifficulty(difficulty, 1);
        training.calcGoalFactorForTraining(1);
        EXPECT_EQ(training.goalFactor(), factor) << difficulty;
    }
}

// The progress variable of every day, through calcReps with initValue 0, goal 1, goalFactor 1: the
// total is then exactly x², computed in single precision from the rounded x.
TEST_F(CustomTrainingTest, ProgressVariableByDay)
{
    // There is one value per day of the 18-day program. Hexadecimal literals give each expected
    // square without any decimal rounding.
    const float x[18] = { 0x1.f01234p-5f, 0x1.f01234p-4f, 0x1.740da8p-3f, 0x1.d159e2p-3f, 0x1.26af38p-2f,
        0x1.64b17ep-2f, 0x1.93579cp-2f, 0x1.d159e2p-2f, 0x1.07ae14p-1f, 0x1.1f0124p-1f, 0x1.3e0246p-1f,
        0x1.5d036ap-1f, 0x1.745678p-1f, 0x1.93579cp-1f, 0x1.b258bep-1f, 0x1.c9abcep-1f, 0x1.e8acfp-1f,
        0x1.03d70ap+0f };
    CustomTraining training(0);
    training.setGoal(1);
    training.setGoalFactor(1.0f);
    for (int32_t day = 0; day < 18; ++day) {
        training.setDay(day);
        EXPECT_EQ(training.calcReps(), x[day] * x[day]) << "day " << day;
    }
}

// Describes one scenario. The exercise and difficulty go through Global, the initial value and day
// are set on the training, and the results are the repetitions, the five targets and the rest
// time.
struct FormulaCase {
    const char* what;
    int32_t training;
    int32_t difficulty;
    int32_t initValue;
    int32_t day;
    float reps;   // to the bit
    std::vector<int32_t> targets;
    int32_t restSeconds;
};

// The worked examples and the edge cases. Days 5, 12, 16 and 17 tell the single-precision steps from
// a double-precision evaluation, push-ups at initial value 8 on day 0 from a fused multiply-add.
TEST_F(CustomTrainingTest, DayTargetsAndRest)
{
    // Targets are reps times the share, rounded half away from zero. For example, at 175 reps,
    // 0.22 × 175 = 38.5 gives 39 and 0.14 × 175 = 24.5 gives 25. A share that comes out below one
    // half still gives a target of 1.
    const std::vector<FormulaCase> cases {
        { "push-ups day 0", 0, 1, 10, 0, 0x1.213da4p+4f, { 4, 4, 4, 4, 3 }, 60 },
        { "push-ups day 1", 0, 1, 10, 1, 0x1.3cf68ep+4f, { 4, 5, 4, 4, 3 }, 90 },
        { "push-ups day 2", 0, 1, 10, 2, 0x1.6b2acp+4f, { 6, 5, 4, 4, 4 }, 120 },
        { "push-ups day 5: week term still 0", 0, 1, 10, 5, 0x1.24e22cp+5f, { 10, 8, 7, 7, 6 }, 120 },
        { "push-ups day 6: rest falls back", 0, 1, 10, 6, 0x1.4f7cbp+5f, { 8, 9, 10, 8, 6 }, 90 },
        { "push-ups day 8", 0, 1, 10, 8, 0x1.da2efap+5f, { 15, 12, 11, 11, 9 }, 150 },
        { "push-ups day 12", 0, 1, 10, 12, 0x1.932d44p+6f, { 20, 22, 24, 20, 14 }, 120 },
        { "push-ups day 16", 0, 1, 10, 16, 0x1.41f426p+7f, { 34, 39, 35, 31, 23 }, 150 },
        { "push-ups day 17, beyond the goal curve", 0, 1, 10, 17, 0x1.678556p+7f, { 47, 38, 34, 32, 29 }, 180 },
        { "push-ups where a fused multiply-add differs", 0, 1, 8, 0, 0x1.d2e46cp+3f, { 3, 3, 4, 3, 2 }, 60 },
        { "pull-ups day 0", 4, 2, 3, 0, 0x1.87fab6p+2f, { 1, 1, 1, 1, 1 }, 60 },
        { "pull-ups day 17", 4, 2, 3, 17, 0x1.4838ap+5f, { 11, 9, 8, 7, 7 }, 180 },
        { "inverse example's day", 0, 3, 33, 9, 0x1.e679e8p+6f, { 24, 27, 29, 24, 17 }, 90 },
        { "products 38.5 and 24.5 round up", 0, 1, 100, 0, 175.0f, { 35, 39, 42, 35, 25 }, 60 },
        { "targets below one half become 1", 4, 0, 0, 0, 0x1.c29912p-4f, { 1, 1, 1, 1, 1 }, 60 },
    };
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The difficulty must be stored before calcSets, which reads it for the exercise given
        // here.
        Global::instance().setDifficulty(c.difficulty, c.training);
        CustomTraining training(c.training);
        training.setInitValue(c.initValue);
        training.setDay(c.day);
        training.calcSets();
        // calcReps is checked after calcSets, so it uses the factor that calcSets just stored.
        EXPECT_EQ(training.calcReps(), c.reps);
        EXPECT_EQ(training.sets(), c.targets);
        EXPECT_EQ(training.restSeconds(), c.restSeconds);
    }
}

TEST_F(CustomTrainingTest, RestSecondsByDay)
{
    // Rest cycles 60, 90, 120 within each three days, and the base rises by 30 every six days. For
    // example, day 8 is in the second block at position 2, so 60 + 30 + 60 = 150.
    const int32_t rest[18] = { 60, 90, 120, 60, 90, 120, 90, 120, 150, 90, 120, 150, 120, 150, 180, 120, 150, 180 };
    CustomTraining training(0);
    for (int32_t day = 0; day < 18; ++day) {
        training.setDay(day);
        training.calcSets();
        EXPECT_EQ(training.restSeconds(), rest[day]) << "day " << day;
    }
}

TEST_F(CustomTrainingTest, OnlyCalcSetsAndTheInverseReadTheDifficulty)
{
    Global::instance().setDifficulty(1, 0);
    CustomTraining training(0);
    training.setInitValue(10);
    training.calcSets();
    EXPECT_EQ(training.goalFactor(), 1.75f);

    // Changing the stored difficulty alone does not change the factor. The old one stays until
    // calcSets or calcInitValueByReps recomputes it.
    Global::instance().setDifficulty(3, 0);
    EXPECT_EQ(training.calcReps(), 0x1.213da4p+4f);   // still 1.75
    training.calcSets();
    EXPECT_EQ(training.goalFactor(), 2.25f);
    Global::instance().setDifficulty(0, 0);
    training.calcInitValueByReps(20);
    EXPECT_EQ(training.goalFactor(), 1.5f);
}

struct InverseCase {
    const char* what;
    int32_t training;
    int32_t difficulty;
    int32_t day;
    int32_t reps;
    int32_t initValue;
};

TEST_F(CustomTrainingTest, InitialValueFromRepetitions)
{
    // Several results clamp to 1, including zero repetitions and a negative denominator over a
    // positive numerator. When both are negative, the quotient comes out positive.
    const std::vector<InverseCase> cases {
        { "worked example", 0, 3, 9, 123, 33 },
        { "below the curve's share of the goal", 0, 3, 9, 70, 1 },
        { "no repetitions", 0, 1, 0, 0, 1 },
        { "last day, negative denominator, positive numerator", 0, 3, 17, 300, 1 },
        { "last day, both negative", 0, 3, 17, 123, 1602 },
        { "first day: the numerator is rounded before the division", 0, 1, 0, 18, 9 },
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Global::instance().setDifficulty(c.difficulty, c.training);
        CustomTraining training(c.training);
        training.setDay(c.day);
        training.calcInitValueByReps(c.reps);
        EXPECT_EQ(training.initValue(), c.initValue);
    }
}

TEST_F(CustomTrainingTest, AbsurdInputsSaturateInsteadOfOverflowing)
{
    Global::instance().setDifficulty(-6, 0);   // goal factor 0: the inverse divides by zero
    CustomTraining training(0);
    training.setDay(3);
    training.calcInitValueByReps(50);
    // Dividing by a zero factor does not produce an infinite or undefined initial value; it ends
    // at the floor of 1.
    EXPECT_EQ(training.initValue(), 1);

    // Difficulty 100 with a goal of INT32_MAX pushes every target beyond the int32 range. Each one
    // stops at INT32_MAX instead of wrapping.
    Global::instance().setDifficulty(100, 0);
    training.setGoal(INT32_MAX);
    training.setDay(17);
    training.calcSets();
    for (int32_t target : training.sets()) EXPECT_EQ(target, INT32_MAX);
}

}  // namespace
