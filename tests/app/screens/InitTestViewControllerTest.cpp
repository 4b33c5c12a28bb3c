/*
 * Drives the endurance-test screen the way a user would. open pushes a new InitTestViewController
 * over a plain first controller. enter and type feed keys one character at a time, and seen reads
 * back what is on screen: the field, the big number, the cap notice and whether Done shows. The
 * tests check which keys the field accepts, how an entry above the exercise's cap is rewritten
 * with a notice, and what Done stores in Global and in the app group defaults. Tests that loop
 * over cases reopen the screen for each one, so no text carries over from the case before.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/model/CustomTraining.h"
#include "app/model/Global.h"
#include "app/screens/InitTestViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "tests/app/screens/ScreenTestSupport.h"

namespace {

class InitTestScreenTest : public ScreenTest {
protected:
    // The test over a first screen, as the tips open it from the exercise list.
    void open(int32_t training = kPushups)
    {
        // A plain controller sits under the test screen, so popping the test after Done has
        // somewhere to land; later tests compare topViewController with it.
        first = std::make_shared<UIViewController>();
        show(first);
        test = std::dynamic_pointer_cast<InitTestViewController>(
            storyboard->instantiateViewControllerWithIdentifier("InitTestViewController"));
        // A fatal assertion inside this void helper returns only from open, and the failure is
        // still recorded for the running test.
        ASSERT_TRUE(test);
        // The exercise is set before the push, so the screen already has it when it appears; it
        // defaults to push-ups.
        test->setTraining(training);
        navigation->pushViewController(test, false);
        // Half a second of the run loop lets the unanimated push settle and the field take focus,
        // which the first test checks.
        run(0.5);
    }

    // Empties the field and types the text, one key at a time, as the keyboard does.
    void enter(const std::string& text)
    {
        auto field = test->repsTextField();
        while (field->hasText()) field->deleteBackward();
        type(text);
    }

    // Types one key per character (a UTF-8 sequence) into the field.
    void type(const std::string& text)
    {
        auto field = test->repsTextField();
        // Walks the bytes of the string and advances i by one whole character per step, never by a
        // single byte of a longer character.
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            while (i + n < text.size() && (uint8_t(text[i + n]) & 0xC0) == 0x80) ++n;
            // There is one insertText per character, as a keyboard sends keys, so the screen's
            // per-key filtering runs on each one.
            field->insertText(text.substr(i, n));
            i += n;
        }
        // The settle runs once after all keys, not after each key.
        run(0.5);
    }

    // What the user sees: the field, the big number, the line under the field, the done button.
    struct Seen {
        std::string field;
        std::string number;
        // The line under the field, which stays empty unless an entry was capped.
        std::string limit;
        // Found by looking for the text Done on screen, not by asking the controller, so both a
        // hidden button and a missing one read false.
        bool done;
        // The defaulted comparison lets one EXPECT_EQ check all four parts; operator<< makes a
        // failure print them all.
        friend bool operator==(const Seen&, const Seen&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Seen& s)
        {
            return out << "field \"" << s.field << "\", number \"" << s.number << "\", limit \"" << s.limit << "\", "
                       << (s.done ? "Done shown" : "no Done");
        }
    };
    Seen seen() { return {test->repsTextField()->text(), test->repsNumberLabel()->text(), test->repsLimitLabel()->text(), showsText("Done")}; }

    std::shared_ptr<UIViewController> first;
    std::shared_ptr<InitTestViewController> test;
};

TEST_F(InitTestScreenTest, TheFieldTakesACountOnlyAndDoneStaysForEveryCountItHolds)
{
    open();
    EXPECT_EQ(test->title(), "Endurance test");
    EXPECT_TRUE(showsText("Do as many repetitions as you can in one go, without a pause, then enter the number."));
    EXPECT_TRUE(test->repsTextField()->isFirstResponder());
    EXPECT_FALSE(showsText("Done"));

    // Keys typed into the empty field: only digits reach it, and never a 0 first.
    struct Case {
        const char* name;
        const char* keys;
        Seen after;
    };
    // For example, "07": the 0 is refused as a first digit, then the 7 is accepted, leaving 7 in
    // both field and number with Done shown. "0" alone leaves everything empty and no Done.
    const Case cases[] = {
        {"letters", "abc", {"", "", "", false}},
        {"a minus sign", "-3", {"3", "3", "", true}},
        {"a leading zero", "07", {"7", "7", "", true}},
        {"zero alone", "0", {"", "", "", false}},
        {"letters between digits", "4a5", {"45", "45", "", true}},
        {"blanks and signs", " 1+2.", {"12", "12", "", true}},
        {"digits of another script", "\u0663\uFF14", {"", "", "", false}},
        {"a zero after a digit", "10", {"10", "10", "", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopened for each case, so the previous case's digits are not in the field.
        open();
        type(c.keys);
        EXPECT_EQ(seen(), c.after);
    }
}

TEST_F(InitTestScreenTest, AnEntryAboveTheCapIsRewrittenAndSaysSoBesideTheField)
{
    open();
    type("15");
    EXPECT_EQ(seen(), (Seen{"15", "15", "", true}));
    type("0");
    // Typing 0 after 15 would make 150, above the push-up cap of 90, so the field is rewritten to
    // 90 and the notice appears.
    EXPECT_EQ(seen(), (Seen{"90", "90", "The test counts up to 90 repetitions.", true}));
    // Another digit is above the cap again; a deleted one brings the count under it.
    type("5");
    // A 5 after 90 would make 905, so the cap holds and the notice stays.
    EXPECT_EQ(seen(), (Seen{"90", "90", "The test counts up to 90 repetitions.", true}));
    test->repsTextField()->deleteBackward();
    run(0.5);
    // Deleting from 90 leaves 9, which is under the cap, so the notice is cleared.
    EXPECT_EQ(seen(), (Seen{"9", "9", "", true}));
    // Emptied, the field waits for a new count: no Done, and the next digit starts it.
    test->repsTextField()->deleteBackward();
    run(0.5);
    // Emptied after holding a count, the big number shows 0, whereas a field that never held a
    // count shows an empty number.
    EXPECT_EQ(seen(), (Seen{"", "0", "", false}));
    type("12");
    EXPECT_EQ(seen(), (Seen{"12", "12", "", true}));
}

TEST_F(InitTestScreenTest, ASmallResultSetsTheDifficultyAndTheInitialValueAndReturns)
{
    struct Case {
        const char* entry;
        int32_t difficulty;
    };
    // In these cases, entries of 10, 15 and 35 give difficulties 1, 2 and 3; none is high enough
    // for the Wow! offer.
    for (const Case& c : {Case{"10", 1}, Case{"15", 2}, Case{"35", 3}}) {
        SCOPED_TRACE(c.entry);
        Global& global = Global::instance();
        // Both flags are set first, so the checks after Done show that Done clears them.
        global.setShowTipsFirstTime(true);
        global.setNeedTest(true, kPushups);
        open();
        enter(c.entry);
        tapText("Done");
        EXPECT_FALSE(ScreenTestSupport::alertShows("Wow!"));
        EXPECT_EQ(test->difficulty(), c.difficulty);
        EXPECT_EQ(global.difficultyForTraining(kPushups), c.difficulty);
        // With no offer, the stored initial value is the entry itself: 10 stores 10.
        EXPECT_EQ(global.iValueForTraining(kPushups), std::stoi(c.entry));
        EXPECT_EQ(global.dayForTraining(kPushups), 0);
        EXPECT_FALSE(global.needTestForTraining(kPushups));
        EXPECT_FALSE(global.showTipsFirstTime());
        run(0.5);
        // After the run, the test screen has popped back to first.
        EXPECT_EQ(navigation->topViewController(), first);
    }
}

TEST_F(InitTestScreenTest, AStrongResultOffersALaterWeek)
{
    struct Case {
        const char* entry;
        int32_t week;
        const char* figure;
    };
    // Each strong entry gives an offered week and the figure the message names: 45 offers week 3
    // as "more than 40", and 90 offers week 6 as "more than 70".
    for (const Case& c : {Case{"45", 3, "40"}, Case{"55", 4, "50"}, Case{"65", 5, "60"}, Case{"90", 6, "70"}}) {
        SCOPED_TRACE(c.entry);
        open();
        enter(c.entry);
        tapText("Done");
        EXPECT_EQ(test->difficulty(), 3);
        EXPECT_EQ(test->jumpToWeek(), c.week);
        EXPECT_TRUE(ScreenTestSupport::alertShows("Wow!"));
        EXPECT_TRUE(showsText(std::string("You managed more than ") + c.figure +
                              " repetitions. Start the programme at week " + std::to_string(c.week) + "?"));
        // Declining closes the alert before the next case opens a new screen.
        tapText("No");
    }
}

// The initial value is derived from the entry for the first day of the offered week, whatever the
// answer; only the day differs.
TEST_F(InitTestScreenTest, TheAnswerToTheOfferSetsTheDayAndTheInitialValueComesFromTheOfferedWeek)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        Global& global = Global::instance();
        open();
        enter("55");
        tapText("Done");
        tapText(yes ? "Yes" : "No");
        // The 55 entry offers week 4; Yes stores day 9 and No keeps day 0.
        EXPECT_EQ(global.dayForTraining(kPushups), yes ? 9 : 0);
        EXPECT_EQ(global.difficultyForTraining(kPushups), 3);

        // Rebuilds the expected initial value for the offered week: its goal factor scales the 55
        // entry, the result is truncated to int, and calcInitValueByReps turns it into the initial
        // value.
        CustomTraining week4(kPushups);
        week4.setDay(9);
        week4.calcGoalFactorForTraining(kPushups);
        week4.calcInitValueByReps(int32_t(55.0f * week4.goalFactor()));
        EXPECT_EQ(global.iValueForTraining(kPushups), week4.initValue());
        // Shows that the scaling changed the value, so the stored value is not just the raw entry.
        EXPECT_NE(week4.initValue(), 55);
        // The progress went to the app group too.
        NSUserDefaults group(Global::GroupSuiteName);
        // The days array in the group suite is indexed by exercise, so it is read at kPushups.
        const auto days = group.arrayForKey("days");
        ASSERT_TRUE(days.has_value());
        EXPECT_EQ((*days)[kPushups].intValue(), yes ? 9 : 0);
        run(0.5);
        EXPECT_EQ(navigation->topViewController(), first);
    }
}

TEST_F(InitTestScreenTest, TheCapFollowsTheExercisesGoalAndAnEntryOfExactlyTheCapStandsWithoutTheNotice)
{
    struct Case {
        int32_t training;
        int32_t cap;
    };
    // Exercise 0 is push-ups, and 1 to 4 are the others, each with the cap this test expects of
    // it.
    for (const Case& c : {Case{kPushups, 90}, Case{1, 180}, Case{2, 135}, Case{3, 180}, Case{4, 18}}) {
        SCOPED_TRACE(c.training);
        const std::string cap = std::to_string(c.cap);
        const std::string notice = "The test counts up to " + cap + " repetitions.";
        open(c.training);
        // enter empties the field first, so each check starts from nothing.
        enter(cap);
        EXPECT_EQ(seen(), (Seen{cap, cap, "", true})) << "exactly the cap";
        // One above the cap, for example 91 for push-ups, is rewritten to 90 and the notice shows.
        enter(std::to_string(c.cap + 1));
        EXPECT_EQ(seen(), (Seen{cap, cap, notice, true})) << "one above the cap";
        // 999 is above every cap in these cases.
        enter("999");
        EXPECT_EQ(seen(), (Seen{cap, cap, notice, true})) << "far above the cap";
    }
}

}  // namespace
