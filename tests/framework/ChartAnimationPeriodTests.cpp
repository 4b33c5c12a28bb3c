/*
 * Tests the animation period, which holds the start, end, duration and delay of one animated
 * property, for numbers, points, sizes, rectangles, decimals and plot ranges. A start given as
 * not-a-number (or a null rectangle or range) counts as absent; it is read from the animated
 * object when the animation starts, and until then it acts as zero. tweenedValueForProgress
 * interpolates linearly between the ends and goes past them for progress outside 0 to 1, and
 * canStartWithValueFromObject decides when a waiting animation may begin. The fixture supplies the
 * animated object, an engine whose clock moves on by tick() and settle(), and a log the delegates
 * write to.
 */
#include "framework/Source/ChartAnimationPeriod.h"

#include <cmath>
#include <functional>
#include <limits>
#include <regex>

#include <gtest/gtest.h>

#include "framework/Source/ChartAnimationPeriodAdditions.h"
#include "framework/Source/ChartMutablePlotRange.h"
#include "framework/Source/ChartPlotRange.h"
#include "tests/framework/ChartAnimationSupport.h"
#include "tests/framework/ChartPlotRangeSupport.h"
#include "tests/support/RaisesException.h"

namespace {

using namespace chart_test;

// Marks an absent start and, when used as a delay, a period that waits until the object's value
// lies between start and end.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value's description, with plot ranges as "range {location, length}" (their own description carries
// an address).
std::string describe(const std::optional<ChartAnimationValue>& value)
{
    if (!value) return "absent";
    // A variant that holds a null range pointer is told apart from no value at all, so a test can
    // see which one a period produced.
    if (const auto* range = std::get_if<std::shared_ptr<ChartPlotRange>>(&*value)) {
        if (!*range) return "no range";
        const NSDecimal location = (*range)->location();
        const NSDecimal length = (*range)->length();
        return "range {" + NSDecimalString(&location) + ", " + NSDecimalString(&length) + "}";
    }
    return ChartAnimationValueDescription(*value);
}

class ChartAnimationPeriodTest : public ChartAnimationTest {};

struct StartCase {
    const char* name;
    // A factory rather than a period, so each case builds its period inside the loop.
    std::function<std::shared_ptr<ChartAnimationPeriod>()> make;
    const char* start;   // the start's description, or "absent"
};

// A NaN in any single component, a null rectangle or a null range makes the start absent, while
// the end is kept whatever it is.
TEST_F(ChartAnimationPeriodTest, EachKindHasItsOwnAbsentStartAndKeepsTheEndAsGiven)
{
    using P = ChartAnimationPeriod;
    const StartCase cases[] = {
        {"number", [] { return P::periodWithStart(5, 10, 1, 0); }, "5"},
        {"NaN number", [] { return P::periodWithStart(kNaN, 10, 1, 0); }, "absent"},
        {"point", [] { return P::periodWithStartPoint({1, 2}, {3, 4}, 1, 0); }, "NSPoint: {1, 2}"},
        {"point NaN x", [] { return P::periodWithStartPoint({kNaN, 2}, {3, 4}, 1, 0); }, "absent"},
        {"point NaN y", [] { return P::periodWithStartPoint({1, kNaN}, {3, 4}, 1, 0); }, "absent"},
        {"size", [] { return P::periodWithStartSize({1, 2}, {3, 4}, 1, 0); }, "NSSize: {1, 2}"},
        {"size NaN width", [] { return P::periodWithStartSize({kNaN, 2}, {3, 4}, 1, 0); }, "absent"},
        {"size NaN height", [] { return P::periodWithStartSize({1, kNaN}, {3, 4}, 1, 0); }, "absent"},
        {"rectangle", [] { return P::periodWithStartRect(CGRectZero, CGRectMake(1, 2, 3, 4), 1, 0); },
         "NSRect: {{0, 0}, {0, 0}}"},
        {"null rectangle", [] { return P::periodWithStartRect(CGRectNull, CGRectMake(1, 2, 3, 4), 1, 0); }, "absent"},
        {"rectangle NaN height", [] { return P::periodWithStartRect(CGRectMake(0, 0, 1, kNaN), CGRectZero, 1, 0); },
         "absent"},
        {"rectangle NaN x", [] { return P::periodWithStartRect(CGRectMake(kNaN, 0, 1, 1), CGRectZero, 1, 0); },
         "absent"},
        {"decimal", [] { return P::periodWithStartDecimal(D("0"), D("2.5"), 1, 0); }, "0"},
        {"decimal NaN", [] { return P::periodWithStartDecimal(D("NaN"), D("2.5"), 1, 0); }, "absent"},
        {"plot range", [] { return P::periodWithStartPlotRange(R("1", "-2"), R("3", "4"), 1, 0); }, "range {1, -2}"},
        {"no plot range", [] { return P::periodWithStartPlotRange(nullptr, R("3", "4"), 1, 0); }, "absent"},
        {"plot range NaN location", [] { return P::periodWithStartPlotRange(R("NaN", "1"), R("3", "4"), 1, 0); },
         "absent"},
        {"plot range NaN length", [] { return P::periodWithStartPlotRange(R("1", "NaN"), R("3", "4"), 1, 0); },
         "absent"},
    };
    for (const StartCase& c : cases) {
        auto period = c.make();
        EXPECT_EQ(describe(period->startValue()), c.start) << "case " << c.name;
        // Every case has a value for the end, including those whose start is absent.
        EXPECT_TRUE(period->endValue()) << "case " << c.name;
    }
    // The end is stored unchanged, even when it is not a number.
    auto period = ChartAnimationPeriod::periodWithStart(1, kNaN, 1, 0);
    // The NaN end comes back as a CGFloat, not as an absent value.
    EXPECT_TRUE(std::isnan(std::get<CGFloat>(*period->endValue())));
}

TEST_F(ChartAnimationPeriodTest, APeriodTakesTheEngineClockWhenItIsMade)
{
    // A period made before any animation has run takes offset 0, and its duration and delay are
    // stored as given.
    auto early = ChartAnimationPeriod::periodWithStart(0, 1, 2.0, 0.5);
    EXPECT_EQ(early->startOffset(), 0.0);
    EXPECT_EQ(early->duration(), 2.0);
    EXPECT_EQ(early->delay(), 0.5);
    // Running an animation and ticking three times moves the engine's clock forward, so the later
    // periods must pick up the new offset rather than zero.
    ChartAnimationPeriodAdditions::animate(object_, "width", 0.0, 1.0, 1.0);
    settle();
    tick(3);
    EXPECT_EQ(ChartAnimationPeriod::periodWithStartSize({}, {1, 1}, 1, 0)->startOffset(), engine()->timeOffset());
    // A default-constructed period also reads the clock when it is made.
    EXPECT_EQ(ChartAnimationPeriod().startOffset(), engine()->timeOffset());
}

struct TweenCase {
    const char* name;
    std::shared_ptr<ChartAnimationPeriod> period;
    CGFloat progress;
    const char* value;
};

// The value is start + (end − start) × progress: for example 2 + 8 × 0.25 = 4, 2 + 8 × 1.1 = 10.8,
// and for the rectangle 4 + (0 − 4) × 0.25 = 3. An absent start counts as zero, so 0 + 10 × 0.5 =
// 5, and two absent ranges give {0, 0}.
TEST_F(ChartAnimationPeriodTest, InBetweenValuesGoFromStartToEndAndBeyondForOvershootingCurves)
{
    using P = ChartAnimationPeriod;
    const TweenCase cases[] = {
        {"number", P::periodWithStart(2, 10, 1, 0), 0.25, "4"},
        {"number at the start", P::periodWithStart(2, 10, 1, 0), 0, "2"},
        {"number at the end", P::periodWithStart(2, 10, 1, 0), 1, "10"},
        {"number overshoot", P::periodWithStart(2, 10, 1, 0), 1.1, "10.8"},
        {"number downwards", P::periodWithStart(10, 2, 1, 0), 0.25, "8"},
        {"point", P::periodWithStartPoint({0, 10}, {4, -10}, 1, 0), 0.25, "NSPoint: {1, 5}"},
        {"size", P::periodWithStartSize({0, 10}, {4, 30}, 1, 0), 0.5, "NSSize: {2, 20}"},
        {"rectangle", P::periodWithStartRect(CGRectMake(0, 0, 4, 8), CGRectMake(4, 8, 0, 0), 1, 0), 0.25,
         "NSRect: {{1, 2}, {3, 6}}"},
        {"rectangle overshoot", P::periodWithStartRect(CGRectZero, CGRectMake(10, 10, 10, 10), 1, 0), -0.1,
         "NSRect: {{-1, -1}, {-1, -1}}"},
        {"decimal", P::periodWithStartDecimal(D("1.5"), D("2.5"), 1, 0), 0.25, "1.75"},
        {"decimal overshoot", P::periodWithStartDecimal(D("0"), D("10"), 1, 0), 1.1, "11"},
        // The progress is taken to six places: a third multiplies by 0.333333.
        {"decimal third", P::periodWithStartDecimal(D("0"), D("3"), 1, 0), 1.0 / 3, "0.999999"},
        {"decimal absent start", P::periodWithStartDecimal(D("NaN"), D("10"), 1, 0), 0.5, "5"},
        {"plot range", P::periodWithStartPlotRange(R("1", "2"), R("3", "6"), 1, 0), 0.25, "range {1.5, 3}"},
        {"plot range third", P::periodWithStartPlotRange(R("0", "0"), R("3", "-3"), 1, 0), 1.0 / 3,
         "range {0.999999, -0.999999}"},
        {"plot range absent start", P::periodWithStartPlotRange(nullptr, R("10", "4"), 1, 0), 0.5, "range {5, 2}"},
        {"no plot range at either end", P::periodWithStartPlotRange(nullptr, nullptr, 1, 0), 0.5, "range {0, 0}"},
    };
    for (const TweenCase& c : cases)
        EXPECT_EQ(describe(c.period->tweenedValueForProgress(c.progress)), c.value) << "case " << c.name;
}

struct BetweenCase {
    const char* name;
    std::shared_ptr<ChartAnimationPeriod> period;
    const char* getter;
    // Sets the object's current value for the property named by the getter before the check.
    std::function<void(AnimatedObject&)> setCurrent;
    bool between;
};

TEST_F(ChartAnimationPeriodTest, AValueLiesBetweenStartAndEndInEitherOrderWithTheBoundsIncluded)
{
    using P = ChartAnimationPeriod;
    // Each helper returns a setter that captures its value, so a case can apply it to the shared
    // object later.
    auto width = [](CGFloat w) { return [w](AnimatedObject& o) { o.setWidth(w); }; };
    auto origin = [](CGFloat x, CGFloat y) { return [=](AnimatedObject& o) { o.setOrigin({x, y}); }; };
    auto size = [](CGFloat w, CGFloat h) { return [=](AnimatedObject& o) { o.setSize({w, h}); }; };
    auto frame = [](CGRect r) { return [=](AnimatedObject& o) { o.setFrame(r); }; };
    auto amount = [](const char* text) { return [text](AnimatedObject& o) { o.setAmount(D(text)); }; };
    auto range = [](const char* location, const char* length) {
        return [=](AnimatedObject& o) { o.setXRange(R(location, length)); };
    };
    // An absent start behaves as zero: −1 lies between 0 and −10 but not between 0 and 10. A NaN
    // current value is never between the ends, and a null range on the object counts as between.
    const BetweenCase cases[] = {
        {"number inside", P::periodWithStart(0, 10, 1, kNaN), "width", width(5), true},
        {"number at the start", P::periodWithStart(0, 10, 1, kNaN), "width", width(0), true},
        {"number at the end", P::periodWithStart(0, 10, 1, kNaN), "width", width(10), true},
        {"number outside", P::periodWithStart(0, 10, 1, kNaN), "width", width(10.5), false},
        {"number reversed", P::periodWithStart(10, 0, 1, kNaN), "width", width(3), true},
        {"number NaN", P::periodWithStart(0, 10, 1, kNaN), "width", width(kNaN), false},
        {"number absent start", P::periodWithStart(kNaN, 10, 1, kNaN), "width", width(-1), false},
        {"number absent start inside", P::periodWithStart(kNaN, -10, 1, kNaN), "width", width(-1), true},
        {"point inside", P::periodWithStartPoint({0, 0}, {10, -10}, 1, kNaN), "origin", origin(5, -5), true},
        {"point y outside", P::periodWithStartPoint({0, 0}, {10, -10}, 1, kNaN), "origin", origin(5, 5), false},
        {"point absent start", P::periodWithStartPoint({kNaN, 0}, {10, 10}, 1, kNaN), "origin", origin(0, 10), true},
        {"size inside", P::periodWithStartSize({0, 0}, {10, 10}, 1, kNaN), "size", size(10, 0), true},
        {"size width outside", P::periodWithStartSize({0, 0}, {10, 10}, 1, kNaN), "size", size(11, 0), false},
        {"rectangle inside", P::periodWithStartRect(CGRectZero, CGRectMake(10, 10, 10, 10), 1, kNaN), "frame",
         frame(CGRectMake(1, 2, 3, 4)), true},
        {"rectangle height outside", P::periodWithStartRect(CGRectZero, CGRectMake(10, 10, 10, 10), 1, kNaN),
         "frame", frame(CGRectMake(1, 2, 3, 40)), false},
        {"rectangle absent start", P::periodWithStartRect(CGRectNull, CGRectMake(-1, -1, -1, -1), 1, kNaN), "frame",
         frame(CGRectMake(-1, 0, -0.5, -1)), true},
        {"decimal inside", P::periodWithStartDecimal(D("1.5"), D("2.5"), 1, kNaN), "amount", amount("2.5"), true},
        {"decimal outside", P::periodWithStartDecimal(D("1.5"), D("2.5"), 1, kNaN), "amount", amount("1.4"), false},
        {"decimal absent start", P::periodWithStartDecimal(D("NaN"), D("-2"), 1, kNaN), "amount", amount("-1"), true},
        {"decimal NaN", P::periodWithStartDecimal(D("NaN"), D("NaN"), 1, kNaN), "amount", amount("NaN"), false},
        // Plot ranges compare their locations only.
        {"range location inside", P::periodWithStartPlotRange(R("0", "1"), R("10", "1"), 1, kNaN), "xRange",
         range("10", "-100"), true},
        {"range location outside", P::periodWithStartPlotRange(R("0", "100"), R("10", "100"), 1, kNaN), "xRange",
         range("11", "0"), false},
        {"range absent start", P::periodWithStartPlotRange(nullptr, R("-10", "1"), 1, kNaN), "xRange",
         range("-3", "1"), true},
        {"no range on the object", P::periodWithStartPlotRange(R("-1", "1"), R("1", "1"), 1, kNaN), "xRange",
         [](AnimatedObject& o) { o.setXRange(nullptr); }, true},
    };
    // All cases share one object; each sets only its own property, so values left over from
    // earlier cases do not affect its getter.
    for (const BetweenCase& c : cases) {
        c.setCurrent(*object_);
        EXPECT_EQ(c.period->canStartWithValueFromObject(*object_, c.getter), c.between) << "case " << c.name;
    }
}

// The absent start is read at the first tick, not when the animation is requested. With width 7 by
// then and a linear curve over one second, one tick of 1/60 s gives 7 + (10 − 7)/60.
TEST_F(ChartAnimationPeriodTest, AnAbsentStartIsReadFromTheObjectWhenTheAnimationStarts)
{
    object_->setWidth(4);
    auto period = ChartAnimationPeriod::periodWithStart(kNaN, 10, 1.0, 0.0);
    ChartAnimation::animate(object_, "width", period, ChartAnimationCurveLinear, nullptr);
    settle();
    object_->setWidth(7);   // the value at the start counts, not the one at the request
    tick();
    EXPECT_EQ(describe(period->startValue()), "7");
    EXPECT_NEAR(object_->width(), 7.0 + 3.0 / 60, 1e-9);

    // A given start ignores the property's value.
    ChartAnimationPeriodAdditions::animate(object_, "width", 5.0, 10.0, 1.0);
    settle();
    tick();
    // The given start 5 is used even though the width is by then about 7.05, giving 5 + (10 −
    // 5)/60.
    EXPECT_NEAR(object_->width(), 5.0 + 5.0 / 60, 1e-9);

    // For each kind, reading the absent start through the getter stores exactly what the object's
    // getter returns.
    for (const char* getter : {"origin", "size", "frame", "amount", "xRange"}) {
        object_->setOrigin({1, 2});
        object_->setSize({3, 4});
        object_->setFrame(CGRectMake(5, 6, 7, 8));
        object_->setAmount(D("9.5"));
        object_->setXRange(R("2", "3"));
        // Only the branch matching the getter fills this in; the ends are default-constructed
        // because only the start is read.
        std::shared_ptr<ChartAnimationPeriod> absent;
        if (std::string(getter) == "origin") absent = ChartAnimationPeriod::periodWithStartPoint({kNaN, 0}, {}, 1, 0);
        if (std::string(getter) == "size") absent = ChartAnimationPeriod::periodWithStartSize({kNaN, 0}, {}, 1, 0);
        if (std::string(getter) == "frame") absent = ChartAnimationPeriod::periodWithStartRect(CGRectNull, {}, 1, 0);
        if (std::string(getter) == "amount") absent = ChartAnimationPeriod::periodWithStartDecimal(D("NaN"), {}, 1, 0);
        if (std::string(getter) == "xRange") absent = ChartAnimationPeriod::periodWithStartPlotRange(nullptr, {}, 1, 0);
        absent->setStartValueFromObject(*object_, getter);
        EXPECT_TRUE(ChartAnimationValueIsEqual(*absent->startValue(), object_->performGetter(getter)))
            << "case " << getter;
    }
}

TEST_F(ChartAnimationPeriodTest, PlotRangesAnimateAsNewRangesFromCopiesOfTheirEnds)
{
    auto from = ChartMutablePlotRange::plotRangeWithLocation(D("0"), D("10"));
    auto to = R("60", "70");
    auto delegate = std::make_shared<RecordingDelegate>("A", log_);
    auto operation = ChartAnimationPeriodAdditions::animate(object_, "xRange", from, to, 1.0,
                                                            ChartAnimationCurveLinear, delegate);
    // The setter is derived from the property name by setterFromProperty.
    EXPECT_EQ(operation->boundSetter(), "setXRange:");
    from->setLocation(D("30"));   // the period keeps its own copy
    settle();
    tick();
    // 1/60 of the way, the progress taken to six places: 60 x 0.016667.
    auto first = object_->xRange();
    EXPECT_EQ(describe(ChartAnimationValue(first)), "range {1.00002, 11.00002}");
    // The value set on each frame is a plain ChartPlotRange, even though the start passed in was a
    // mutable range.
    EXPECT_EQ(typeid(*first), typeid(ChartPlotRange));
    tick();
    // Each frame sets a new range object rather than changing the one set before.
    EXPECT_NE(object_->xRange(), first);
    // The length goes from 10 to 70 the same way: 10 + 60 × 0.033333 = 11.99998.
    EXPECT_EQ(describe(ChartAnimationValue(object_->xRange())), "range {1.99998, 11.99998}");   // x 0.033333
    tickUntilIdle();
    EXPECT_EQ(describe(ChartAnimationValue(object_->xRange())), "range {60, 70}");
    // The last tick lands exactly on the end, and the delegate is told the animation finished.
    EXPECT_EQ(log_->back(), "didFinish A");

    // Equal ranges without a delegate are not animated at all.
    ChartAnimationPeriodAdditions::animate(object_, "xRange", R("1", "2"), R("1", "2"), 1.0);
    settle();
    // No timer means the engine was never started for this request.
    EXPECT_FALSE(engine()->timer());

    // A waiting range animation starts once the location lies between, whatever the lengths.
    object_->setXRange(R("-5", "100"));
    // The NaN delay makes the period wait: location −5 lies outside 0 to 10, so two ticks leave
    // the range untouched. Once the location is 4, the next tick sets the start {0, 1}, although
    // the length −100 lies outside 1 to 1.
    auto waiting = ChartAnimationPeriod::periodWithStartPlotRange(R("0", "1"), R("10", "1"), 1.0, kNaN);
    ChartAnimation::animate(object_, "xRange", waiting, ChartAnimationCurveLinear, nullptr);
    settle();
    tick(2);
    EXPECT_EQ(describe(ChartAnimationValue(object_->xRange())), "range {-5, 100}");
    object_->setXRange(R("4", "-100"));
    tick();
    EXPECT_EQ(describe(ChartAnimationValue(object_->xRange())), "range {0, 1}");
}

TEST_F(ChartAnimationPeriodTest, APeriodReadsOnlyItsOwnKind)
{
    auto period = ChartAnimationPeriod::periodWithStart(kNaN, 10, 1, 0);
    // Reading a point into a number period raises, and the start stays absent afterwards.
    EXPECT_TRUE(raisesException([&] { period->setStartValueFromObject(*object_, "origin"); },
                                NSInvalidArgumentException,
                                "-[chart_test::AnimatedObject origin]: expected a CGFloat value, got a CGPoint"));
    EXPECT_FALSE(period->startValue());
    // The test object itself raises when a setter gets a value of the wrong type or a getter does
    // not exist, and a write-only property has a setter but no getter.
    EXPECT_THROW(object_->performSetter("setWidth:", CGPoint{1, 1}), NSException);
    EXPECT_THROW((void)object_->performGetter("height"), NSException);
    EXPECT_TRUE(object_->respondsToSelector("setWriteOnlyWidth:"));
    EXPECT_FALSE(object_->respondsToSelector("writeOnlyWidth"));
}

TEST_F(ChartAnimationPeriodTest, TheBaseClassCannotAnimateAndSaysSo)
{
    // A start and end passed as plain values make a base-class period, whose three kind-specific
    // methods each raise NSGenericException with its own reason.
    auto period = ChartAnimationPeriod::periodWithStartValue(CGFloat(1), CGFloat(2), 1, 0);
    auto expectRaise = [](const std::function<void()>& call, const std::string& reason) {
        EXPECT_TRUE(raisesException(call, NSGenericException, reason));
    };
    expectRaise([&] { period->setStartValueFromObject(*object_, "width"); },
                "The -initializeStartValue method must be implemented by ChartAnimationPeriod subclasses.");
    expectRaise([&] { (void)period->tweenedValueForProgress(0.5); },
                "The -tweenedValueForProgress: method must be implemented by ChartAnimationPeriod subclasses.");
    expectRaise([&] { (void)period->canStartWithValueFromObject(*object_, "width"); },
                "The -canStartWithValueFromObject:propertyGetter: method must be implemented by "
                "ChartAnimationPeriod subclasses.");
}

TEST_F(ChartAnimationPeriodTest, ADescriptionShowsTheValuesDurationAndDelay)
{
    auto period = ChartAnimationPeriod::periodWithStartPoint({kNaN, 0}, {1.5, 2}, 0.25, kNaN);
    // An absent start prints as "(null)", and a NaN delay prints as "nan".
    EXPECT_TRUE(std::regex_match(period->description(),
                                 std::regex("<<ChartAnimationCGPointPeriod: 0x[0-9a-f]+> from: \\(null\\); to: "
                                            "NSPoint: \\{1\\.5, 2\\}; duration: 0\\.25, delay: nan>")))
        << period->description();
    // A default period has no values and zero duration and delay.
    EXPECT_TRUE(ChartAnimationPeriod().description().ends_with("> from: (null); to: (null); duration: 0, delay: 0>"));
}

TEST_F(ChartAnimationPeriodTest, TheSetterNameCapitalisesTheFirstCharacter)
{
    // The setter is "set", then the first character in upper case, then the rest, then a colon.
    // This holds for a non-ASCII letter ("ärger" gives "setÄrger:"), and a leading digit stays as
    // it is.
    const std::pair<const char*, const char*> cases[] = {
        {"xRange", "setXRange:"}, {"x", "setX:"}, {"width", "setWidth:"}, {"ärger", "setÄrger:"}, {"1st", "set1st:"},
    };
    for (const auto& [property, setter] : cases)
        EXPECT_EQ(ChartAnimation::setterFromProperty(property), setter) << "case " << property;
}

}  // namespace
