#pragma once
// The headless front end's script: one command a line, run against the launched application as a
// person would use it. Blank lines and lines starting with '#' are skipped. A text argument is the rest
// of the line; double quotes around it are dropped (to keep blanks at its ends).
//
//   tap TEXT            tap the middle of the front-most visible view showing TEXT (its whole text
//                       preferred, else a text containing it). Fails when that middle lies under
//                       another view that would take the touch (an alert's dimming, a sheet, a window
//                       above), naming the text that one shows (ScreenViews::coverOf)
//   tap-at X Y          tap a screen point
//   swipe DIRECTION     a finger drags across the middle of the screen: left, right (160 points), up or
//                       down (240 points), in a sixth of a second (pages turn, lists scroll)
//   type TEXT           type TEXT into the text field being edited (the keyboard)
//   delete-row N        swipe row N (from 0, counted through the sections) of the front table and
//                       tap the delete button that shows; a finger scrolls the row into sight first
//   switch N on|off     set the switch in row N of the front table (tapping it when it differs)
//   pick C R            turn wheel C (from 0) of the front picker to row R (from 0); a time picker's
//                       wheels only when no other picker is in sight
//   pick-time HH:MM     turn the wheels of the front time picker to that time
//   wait SECONDS        let that much time pass on the clock, running what comes due
//   background          the application leaves the front (a window is minimised); foreground: it
//                       comes back
//   action ID           choose the action ID ("30min", "1hr") on the last delivered notification
//   open-url URL        another application opens URL in this one
//   expect-opened TEXT  fail unless the last URL handed to another application contains TEXT
//   return              press the return key on the field being edited
//   wait-network [SECS] wait in real time (30 s at most, or SECS up to 600) until no URL transfer and
//                       no queued work is pending and the main queue is empty; the clock stays. Fails
//                       when the work has not ended by then
//   wait-desktop [SECS] wait in real time (30 s at most, or SECS up to 600) until the desktop has
//                       answered every notification it shows (a button chosen, the notification
//                       clicked or closed) and the application has handled the answers; the clock
//                       stays. Fails when an answer is still missing then, or when no desktop takes
//                       part (headless without --desktop-notifications)
//   restart             end the application and launch it again on the same data folder
//   expect TEXT         fail unless a visible view shows TEXT; expect-not TEXT: fail if one does
//   dump                print the visible views (class, frame, text), indented by depth
//   shot FILE.png       write the screen as a PNG image
//   quit                stop here (success)
//
// What the desktop answers to a notification (a button, a click, a dismissal; DesktopSession's
// answersBetweenSteps) reaches the application as the next command starts, at the clock's time then,
// never in the middle of a command's stretch of time; wait-desktop waits for it. What a later start
// hands over (HandOver.h) has reached the main run loop by the time that start ends: the next command
// handles it.
//
// Every touch goes through the application's touch path (ScreenInput), never into a screen. After a
// command the main run loop runs what is pending; after a command that a person performs (taps,
// swipes, typing, wheels, switches, background and foreground, actions, URLs, restart) it runs half a
// second more, the time a person takes before the next move, so that transitions end. Either way it
// then waits (in real time, bounded) until the queues are idle and no URL transfer is under way, so
// that a run does the same whatever the machine's speed.
//
// A failing command stops the script: "line N: COMMAND: why" and the visible views go to the error
// stream. Main thread only.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/frontend/ScriptCommand.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/NSIndexPath.h"

class ApplicationHost;
class ScreenInput;
class UITableView;

class ScriptDriver {
public:
    // `afterRestart` runs between the end of the old application and the launch of the new one.
    ScriptDriver(ApplicationHost& host, std::ostream& out, std::ostream& err, std::function<void()> afterRestart = {});
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Seconds the clock runs after a person's command (0.5).
    double settleSeconds() const { return settleSeconds_; }
    void setSettleSeconds(double seconds) { settleSeconds_ = seconds; }
    // Pixels per point of shots (0: the main screen's).
    void setShotScale(CGFloat scale) { shotScale_ = scale; }

    // A window that runs the script: `beforeCommand` runs before each line (the window's events, a
    // frame); `moveAway` takes the application out of the front (true: background) or back as the
    // window does it, in place of the headless state change.
    struct Window {
        std::function<void()> beforeCommand;
        std::function<void(bool away)> moveAway;
    };
    void setWindow(Window window) { window_ = std::move(window); }

    // Runs the lines of `script` until its end or `quit`; stops at the first failing command.
    // Answers the exit status: 0 when every command passed, 1 when one failed.
    int run(std::istream& script);

    struct Outcome {
        bool ok = true;
        bool quit = false;
        std::string why;   // when not ok
    };
    // One line of a script (a comment or a blank line passes); a line that is no command fails with the
    // reason ScriptCommand::parse gives.
    Outcome perform(const std::string& line);

private:
    Outcome execute(const ScriptCommand& command);
    void settle(bool personsMove);
    // Until no queue has work and no URL transfer is under way (at most `seconds` of real time, by
    // default kBackgroundWorkSeconds), running the main loop meanwhile. False when the time ran out.
    bool awaitBackgroundWork(double seconds = kBackgroundWorkSeconds);
    static constexpr int kBackgroundWorkSeconds = 30;
    // A finger drag that takes time: the clock runs a frame between the finger's moves. False when no
    // window lies at `from`.
    bool drag(CGPoint from, CGPoint to, int steps);
    std::shared_ptr<UITableView> frontTable() const;
    // Scrolls the table with a finger until the row is wholly in sight; false when it cannot.
    bool bringRowIntoView(UITableView& table, NSIndexPath row);

    Outcome tap(const std::string& text);
    Outcome tapAt(CGPoint point);
    Outcome swipe(ScriptCommand::Direction direction);
    Outcome type(const std::string& text);
    Outcome deleteRow(int64_t row);
    Outcome setSwitch(int64_t row, bool on);
    Outcome pick(int64_t component, int64_t row);
    Outcome pickTime(int64_t hour, int64_t minute);
    Outcome wait(double seconds);
    Outcome background();
    Outcome foreground();
    Outcome action(const std::string& identifier);
    Outcome openURL(const std::string& url);
    Outcome restart();
    Outcome expect(const std::string& text, bool shown);
    Outcome expectOpened(const std::string& text);
    Outcome pressReturn();
    Outcome waitNetwork(double seconds);
    Outcome waitDesktop(double seconds);
    Outcome dump();
    Outcome shot(const std::string& file);

    ApplicationHost& host_;
    std::ostream& out_;
    std::ostream& err_;
    std::function<void()> afterRestart_;
    std::unique_ptr<ScreenInput> input_;
    double settleSeconds_ = 0.5;
    CGFloat shotScale_ = 0;
    Window window_;
};
