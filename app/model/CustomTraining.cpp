#include "app/model/CustomTraining.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "app/model/Global.h"
#include "platform/foundation/NSString.h"

// The targets must come out of single-precision steps exactly as written: no wider evaluation of float
// expressions (x87), and no fused multiply-add (the build turns contraction off for this library).
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in float");
#if defined(__FP_FAST_FMAF) && !defined(TRX_FP_CONTRACT_OFF)
#error "build app/model with -ffp-contract=off so that a*b+c stays two roundings"
#endif

namespace {

// A rounded or truncated value as a signed 32-bit integer; values beyond the range saturate and a NaN
// gives 0, so that absurd inputs cannot make the conversion undefined.
int32_t toInt32(double integral)
{
    if (std::isnan(integral)) return 0;
    if (integral >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (integral <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(integral);
}

}  // namespace

CustomTraining::CustomTraining(int32_t training) : training_(training), goal_(goalForTraining(training)) {}

int32_t CustomTraining::goalForTraining(int32_t training)
{
    switch (training) {
    case 0: return 100;
    case 1: return 200;
    case 2: return 150;
    case 3: return 200;
    default: return 20;
    }
}

void CustomTraining::calcGoalFactorForTraining(int32_t training)
{
    const int32_t difficulty = Global::instance().difficultyForTraining(training);
    goalFactor_ = float(1.5 + 0.25 * double(difficulty));
}

float CustomTraining::progress() const
{
    const int32_t r = day_ % 3;
    const float dayTerm = float(day_ + 1) / float(days_);
    const double shareTerm = double(float(r + 1)) * 0.005;
    return float(shareTerm + double(dayTerm));
}

float CustomTraining::calcReps() const
{
    const float x = progress();
    const float x2 = x * x;
    const float bracket = float(int64_t(goal_) - int64_t(initValue_)) * goalFactor_;
    const float growth = x2 * bracket;
    const float base = float(initValue_) * goalFactor_;
    return growth + base;
}

void CustomTraining::calcSets()
{
    calcGoalFactorForTraining(training_);

    const int32_t r = day_ % 3;
    const std::vector<std::string>& shares = r == 0 ? setsPts1_ : r == 1 ? setsPts2_ : setsPts3_;
    restSeconds_ = 60 + 30 * (day_ / 6 + r);

    const float reps = calcReps();
    sets_.clear();
    sets_.reserve(shares.size());
    for (const std::string& share : shares) {
        const float product = reps * NSString::floatValue(share);
        // Halves away from zero; a set is never empty.
        int32_t target = toInt32(std::roundf(product));
        if (target == 0) target = 1;
        sets_.push_back(target);
    }
}

void CustomTraining::calcInitValueByReps(int32_t reps)
{
    calcGoalFactorForTraining(training_);

    const float x = progress();
    const float x2 = x * x;
    const float goalReps = float(goal_) * goalFactor_;
    const float numerator = std::roundf(float(reps) - x2 * goalReps);
    const double value = double(numerator) / ((1.0 - double(x2)) * double(goalFactor_));
    // Without a usable goal factor the quotient is not finite; it then gets the floor of 1 as well.
    const int32_t initValue = std::isfinite(value) ? toInt32(std::trunc(value)) : 1;
    initValue_ = initValue < 1 ? 1 : initValue;
}
