#pragma once
// CustomTraining: the programme of one exercise, computed rather than stored. From the exercise's goal,
// its difficulty (read from Global), its initial value and the day index it gives the day's five set
// targets and the rest between sets, and it runs the formula backwards to find the initial value that
// a repetition count reached on a given day stands for.
//
// A short-lived value object: the workout screen makes one per workout, the initial test one when it
// closes, the progress store one per exercise while converting older progress. Main thread only.
//
// The arithmetic is deliberately mixed single/double precision; every step states its width so that
// the targets match to the bit what users have always been shown. The library is built without
// floating-point contraction (see CMakeLists.txt) for the same reason.

#include <cstdint>
#include <string>
#include <vector>

class CustomTraining {
public:
    // training: the exercise index (0 push-ups, 1 sit-ups, 2 dips, 3 squats, 4 pull-ups).
    explicit CustomTraining(int32_t training);

    // Goal repetitions of an exercise: 100, 200, 150, 200 for 0-3, 20 for any other index.
    static int32_t goalForTraining(int32_t training);

    // goalFactor = 1.5 + 0.25 × the exercise's difficulty in Global.
    void calcGoalFactorForTraining(int32_t training);
    // The day's total repetitions from day, days, goal, initValue and goalFactor. Does not read
    // Global: goalFactor is used as it stands.
    float calcReps() const;
    // Refreshes goalFactor from Global, then fills sets (five targets, each at least 1) and
    // restSeconds for the current day.
    void calcSets();
    // Refreshes goalFactor from Global, then sets initValue (at least 1) so that the formula at the
    // current day gives about `reps` repetitions.
    void calcInitValueByReps(int32_t reps);

    int32_t training() const { return training_; }
    void setTraining(int32_t training) { training_ = training; }
    int32_t initValue() const { return initValue_; }
    void setInitValue(int32_t initValue) { initValue_ = initValue; }
    int32_t goal() const { return goal_; }
    void setGoal(int32_t goal) { goal_ = goal; }
    float goalFactor() const { return goalFactor_; }
    void setGoalFactor(float goalFactor) { goalFactor_ = goalFactor; }
    int32_t setsCount() const { return setsCount_; }
    void setSetsCount(int32_t setsCount) { setsCount_ = setsCount; }
    int32_t day() const { return day_; }
    void setDay(int32_t day) { day_ = day; }
    int32_t days() const { return days_; }
    void setDays(int32_t days) { days_ = days; }
    int32_t restSeconds() const { return restSeconds_; }
    void setRestSeconds(int32_t restSeconds) { restSeconds_ = restSeconds; }
    // The day's set targets; empty until calcSets (or setSets) fills it.
    const std::vector<int32_t>& sets() const { return sets_; }
    void setSets(std::vector<int32_t> sets) { sets_ = std::move(sets); }
    // Shares of the day's total per set, as decimal texts, for day mod 3 = 0, 1 and 2.
    const std::vector<std::string>& setsPts1() const { return setsPts1_; }
    void setSetsPts1(std::vector<std::string> pts) { setsPts1_ = std::move(pts); }
    const std::vector<std::string>& setsPts2() const { return setsPts2_; }
    void setSetsPts2(std::vector<std::string> pts) { setsPts2_ = std::move(pts); }
    const std::vector<std::string>& setsPts3() const { return setsPts3_; }
    void setSetsPts3(std::vector<std::string> pts) { setsPts3_ = std::move(pts); }

private:
    // The progress variable x of the current day, rounded to single precision.
    float progress() const;

    int32_t training_ { 0 };
    int32_t initValue_ { 0 };
    int32_t goal_ { 0 };
    float goalFactor_ { 0 };
    int32_t setsCount_ { 5 };
    int32_t day_ { 0 };
    int32_t days_ { 18 };
    int32_t restSeconds_ { 0 };
    std::vector<int32_t> sets_;
    std::vector<std::string> setsPts1_ { "0.20", "0.22", "0.24", "0.20", "0.14" };
    std::vector<std::string> setsPts2_ { "0.21", "0.24", "0.22", "0.19", "0.14" };
    std::vector<std::string> setsPts3_ { "0.26", "0.21", "0.19", "0.18", "0.16" };
};
