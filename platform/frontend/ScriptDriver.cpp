/*
 * Runs a text script against the launched application, one command per script line, as a person
 * would use it. run hands each line to perform, which parses it into a ScriptCommand and turns
 * parse failures and exceptions into failing Outcomes; execute then calls the one method for that
 * command kind. Most commands first call settle(false) so the screen is current, act through
 * input_ (touches) or the application, then call settle(true) so the clock moves on as after a
 * person's move. input_ is the one touch path and is replaced on restart; window_, settleSeconds_
 * and shotScale_ are set from outside before run.
 */
#include "platform/frontend/ScriptDriver.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/desktop/DesktopSession.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/WriteGathering.h"
#include "platform/frontend/ApplicationHost.h"
#include "platform/frontend/ScreenInput.h"
#include "platform/frontend/ScreenRenderer.h"
#include "platform/frontend/ScreenViews.h"
#include "platform/frontend/ScriptCommand.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

namespace {

using Outcome = ScriptDriver::Outcome;

// A finger's moves come a display frame apart.
constexpr double kFrame = 1.0 / 60;

// Builds a failing Outcome with its reason; a default-built Outcome{} means success, which is what
// the command methods return when they pass.
Outcome failure(std::string why) { return Outcome{false, false, std::move(why)}; }

// The desktop a script's run hands notifications to; null when none takes part.
std::shared_ptr<DesktopSession> scriptDesktop() { return std::dynamic_pointer_cast<DesktopSession>(DesktopServices::current()); }

// The moment `seconds` of real time from now.
std::chrono::steady_clock::time_point realTimeAfter(double seconds)
{
    // The double is cast to the clock's own duration, truncating toward zero; 0.5 gives half a
    // second past now on the steady clock, which does not follow the application's clock.
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// Wraps `s` in double quotes for messages; quotes inside `s` are left as they are.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A view's bounds on the screen.
CGRect viewOnScreen(UIView& view)
{
    // A null target converts to window coordinates; the window's own origin is then added because
    // windows may sit away from the screen's origin. A view with no window keeps window
    // coordinates.
    CGRect r = view.convertRectToView(view.bounds(), nullptr);
    if (UIWindow* w = view.window()) r = CGRectOffset(r, w->frame().origin.x, w->frame().origin.y);
    return r;
}

// A row's rectangle on the screen (whether in sight or not).
CGRect rowOnScreen(UITableView& table, NSIndexPath row)
{
    // rectForRowAtIndexPath answers for any row, shown or not, so the result can lie above or
    // below the table; bringRowIntoView relies on that to choose which way to scroll.
    CGRect r = table.convertRectToView(table.rectForRowAtIndexPath(row), nullptr);
    if (UIWindow* w = table.window()) r = CGRectOffset(r, w->frame().origin.x, w->frame().origin.y);
    return r;
}

// Sums the rows of every section; a table with no sections counts 0.
int64_t rowCount(UITableView& table)
{
    int64_t count = 0;
    for (int64_t s = 0; s < table.numberOfSections(); ++s) count += table.numberOfRowsInSection(s);
    return count;
}

// Row n of the table, counted from 0 through its sections.
std::optional<NSIndexPath> indexPathOfRow(UITableView& table, int64_t n)
{
    // Walks the sections, subtracting each one's row count. With sections of 3 and 2 rows and n =
    // 4: 4 is not below 3, so n becomes 1; 1 is below 2, giving row 1 of section 1. An n past the
    // last row gives nullopt.
    for (int64_t s = 0; s < table.numberOfSections(); ++s) {
        const int64_t rows = table.numberOfRowsInSection(s);
        if (n < rows) return NSIndexPath::indexPathForRow(n, s);
        n -= rows;
    }
    return std::nullopt;
}

// The middle of a view on the screen.
CGPoint screenCenterOf(UIView& view)
{
    // Takes the midpoint in window coordinates, then shifts it by the window's origin, as
    // viewOnScreen does for whole rectangles.
    const CGRect inWindow = view.convertRectToView(view.bounds(), nullptr);
    CGPoint p = CGPointMake(CGRectGetMidX(inWindow), CGRectGetMidY(inWindow));
    if (UIWindow* w = view.window()) {
        p.x += w->frame().origin.x;
        p.y += w->frame().origin.y;
    }
    return p;
}

// Turns wheel `component` of `picker` to `row` with a finger, as a person does: down on the wheel's
// middle, up again as many rows higher (or lower) as the wheel has to turn.
Outcome turnWheel(const std::function<bool(CGPoint, CGPoint, int)>& drag, UIPickerView& picker, int64_t component, int64_t row)
{
    // Both wheel and row are checked before any touch, so a bad argument fails with the valid
    // range in the message.
    if (component < 0 || component >= picker.numberOfComponents())
        return failure("the picker has no wheel " + std::to_string(component) + " (it has " +
                       std::to_string(picker.numberOfComponents()) + ")");
    const int64_t rows = picker.numberOfRowsInComponent(component);
    if (row < 0 || row >= rows)
        return failure("wheel " + std::to_string(component) + " has no row " + std::to_string(row) + " (it has " +
                       std::to_string(rows) + ")");
    // A wheel already at the row passes without a drag.
    const int64_t selected = picker.selectedRowInComponent(component);
    if (selected == row) return {};
    // The picker's wheels are its subviews, in order.
    if (int64_t(picker.subviews().size()) <= component) return failure("the picker shows no wheel " + std::to_string(component));
    UIView& wheel = *picker.subviews()[size_t(component)];
    const CGPoint middle = screenCenterOf(wheel);
    const CGFloat rowHeight = picker.rowSizeForComponent(component).height;
    // The finger moves up by one row height per row to gain. With selected 2, row 5 and rows 32
    // points high, `to` lies 96 points above the middle; a lower row moves the finger down.
    const CGPoint to = CGPointMake(middle.x, middle.y - CGFloat(row - selected) * rowHeight);
    // Steps are the rows to turn plus 4, capped at 60: three rows take 7 steps, one frame each.
    // drag's result is not checked; the selection check below catches any miss.
    drag(middle, to, int(std::min<int64_t>(std::llabs(row - selected) + 4, 60)));
    // The wheel's selection is read again after the drag, so a wheel that slid past or stopped
    // short fails with where it stopped.
    if (picker.selectedRowInComponent(component) != row)
        return failure("wheel " + std::to_string(component) + " stopped at row " +
                       std::to_string(picker.selectedRowInComponent(component)) + ", not " + std::to_string(row));
    return {};
}

// The row of a wheel whose title is the number `value` (titles such as "7", "07").
std::optional<int64_t> rowTitled(UIPickerView& picker, int64_t component, int64_t value)
{
    // Titles come from the picker's delegate; without one no row can be matched. Each title is
    // parsed with ScriptCommand::wholeNumber, so "07" and "7" both match 7, and the first matching
    // row is answered.
    auto delegate = picker.delegate();
    if (!delegate) return std::nullopt;
    for (int64_t r = 0; r < picker.numberOfRowsInComponent(component); ++r) {
        auto title = delegate->pickerViewTitleForRowForComponent(&picker, r, component);
        if (title && ScriptCommand::wholeNumber(*title) == value) return r;
    }
    return std::nullopt;
}

}  // namespace

// A fresh ScreenInput is made here; restart replaces it in the same way.
ScriptDriver::ScriptDriver(ApplicationHost& host, std::ostream& out, std::ostream& err, std::function<void()> afterRestart)
    : host_(host), out_(out), err_(err), afterRestart_(std::move(afterRestart)), input_(std::make_unique<ScreenInput>())
{
}

ScriptDriver::~ScriptDriver() = default;

int ScriptDriver::run(std::istream& script)
{
    // Settles before the first command so whatever the launch left pending has run.
    settle(false);
    std::string line;
    // The number counts every line read, blank and comment lines too, so reported numbers match
    // the script file.
    for (int number = 1; std::getline(script, line); ++number) {
        // The window's hook runs before every line, blank ones included.
        if (window_.beforeCommand) window_.beforeCommand();
        const Outcome outcome = perform(line);
        if (!outcome.ok) {
            // The failure report names the trimmed line and the reason, then describes the visible
            // views so the screen at the failure can be seen.
            err_ << "line " << number << ": " << ScriptCommand::trimmed(line) << ": " << outcome.why << "\n";
            err_ << "The screen shows:\n" << ScreenViews::describe();
            err_.flush();
            // The first failure ends the run with status 1; later lines are not read.
            return 1;
        }
        // quit leaves the loop with success; the end of the stream does the same.
        if (outcome.quit) break;
    }
    out_.flush();
    return 0;
}

ScriptDriver::Outcome ScriptDriver::perform(const std::string& line)
{
    std::string why;
    // On a line that is no command, parse answers nullopt and leaves its reason in `why`.
    const std::optional<ScriptCommand> command = ScriptCommand::parse(line, why);
    if (!command) return failure(why);
    // Exceptions thrown while a command runs become failing Outcomes, so run reports them with the
    // script line. NSException is caught first so its name and reason appear.
    try {
        return execute(*command);
    } catch (const NSException& e) {
        return failure("the application raised " + e.name() + ": " + e.reason());
    } catch (const std::exception& e) {
        return failure(std::string("the application failed: ") + e.what());
    }
}

ScriptDriver::Outcome ScriptDriver::execute(const ScriptCommand& c)
{
    using Kind = ScriptCommand::Kind;
    // What the desktop answered since the last command reaches the application now, at the clock's
    // present time, never in the middle of a command's stretch of time.
    if (c.kind != Kind::Nothing) {
        // Blank and comment lines (Kind::Nothing) hand nothing over; only real commands deliver
        // the desktop's answers.
        if (auto desktop = scriptDesktop()) desktop->handleArrivedAnswers();
    }
    switch (c.kind) {
    case Kind::Nothing: return {};
    case Kind::Tap: return tap(c.text);
    case Kind::TapAt: return tapAt(c.point);
    case Kind::Swipe: return swipe(c.direction);
    case Kind::Type: return type(c.text);
    case Kind::DeleteRow: return deleteRow(c.row);
    case Kind::Switch: return setSwitch(c.row, c.on);
    case Kind::Pick: return pick(c.component, c.row);
    case Kind::PickTime: return pickTime(c.hour, c.minute);
    case Kind::Wait: return wait(c.seconds);
    case Kind::Background: return background();
    case Kind::Foreground: return foreground();
    case Kind::Action: return action(c.text);
    case Kind::OpenURL: return openURL(c.text);
    case Kind::Restart: return restart();
    case Kind::Expect: return expect(c.text, true);
    case Kind::ExpectNot: return expect(c.text, false);
    case Kind::Dump: return dump();
    case Kind::Shot: return shot(c.text);
    // Quit passes and sets quit, which makes run stop reading.
    case Kind::Quit: return Outcome{true, true, {}};
    case Kind::ExpectOpened: return expectOpened(c.text);
    case Kind::Return: return pressReturn();
    case Kind::WaitNetwork: return waitNetwork(c.seconds);
    case Kind::WaitDesktop: return waitDesktop(c.seconds);
    }
    // Reached only for a kind value outside the enumerators listed above.
    return failure("unknown command");
}

void ScriptDriver::settle(bool personsMove)
{
    // runFor(0) runs only what is already due, without moving the clock.
    auto loop = NSRunLoop::mainRunLoop();
    loop->runFor(0);
    // Only a person's move with a positive settleSeconds_ lets the clock run on; setting it to 0
    // leaves only the pending work.
    if (personsMove && settleSeconds_ > 0) loop->runFor(settleSeconds_);
    // The answer is ignored, so settling never fails a command even when the background work
    // outlasts its bound.
    awaitBackgroundWork();
}

bool ScriptDriver::awaitBackgroundWork(double seconds)
{
    // Work of the queues and URL transfers go on in real time while the clock stands: wait for them
    // (bounded), running what they hand to the main loop, until everything is quiet twice in a row.
    auto loop = NSRunLoop::mainRunLoop();
    // Quiet means three things at once: no background dispatch work, no URL transfer in flight, no
    // unfinished operation in any queue.
    auto quiet = [] {
        return dispatch_background_work_idle() && NSURLSession::transfersInFlight() == 0 &&
               NSOperationQueue::unfinishedOperationsInAllQueues() == 0;
    };
    const auto deadline = realTimeAfter(seconds);
    int quietPasses = 0;
    // Two quiet passes in a row are needed because the main-loop run between them can start new
    // work, such as a completion handler beginning another transfer. With `seconds` of 0 the
    // deadline has passed already and the answer is false.
    while (quietPasses < 2 && std::chrono::steady_clock::now() < deadline) {
        loop->runFor(0);
        if (quiet()) {
            ++quietPasses;
        } else {
            quietPasses = 0;
            // The 1 ms sleep comes only while busy, giving other threads time without slowing a
            // quiet finish.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return quietPasses >= 2;
}

bool ScriptDriver::drag(CGPoint from, CGPoint to, int steps)
{
    // When no window takes the finger, nothing moves and the clock does not run.
    if (!input_->fingerDown(from)) return false;
    // At least one step, so the finger always moves to `to` before lifting.
    steps = std::max(steps, 1);
    auto loop = NSRunLoop::mainRunLoop();
    // Each step lets a frame pass and then moves to the next point on the straight line: dragging
    // 10 steps from x 200 to x 40 puts the first move at x 184.
    for (int i = 1; i <= steps; ++i) {
        loop->runFor(kFrame);
        const CGFloat f = CGFloat(i) / CGFloat(steps);
        input_->fingerMove(CGPointMake(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
    }
    // One more frame passes before the lift, so the lift comes after the last move in time; 10
    // steps take 11 frames in all.
    loop->runFor(kFrame);
    input_->fingerUp(to);
    return true;
}

ScriptDriver::Outcome ScriptDriver::tap(const std::string& text)
{
    settle(false);
    // The text is looked up after settling, so the search sees the screen as it stands after
    // pending work.
    const auto found = ScreenViews::frontmostShowing(text);
    if (!found) return failure("no visible view shows " + quoted(text));
    // A tap there would reach what lies over the view, and the script would go on as if it had not
    // missed: it stops here, saying what is in front.
    if (const auto cover = ScreenViews::coverOf(*found))
        return failure(quoted(text) + " lies under " + cover->view->className() +
                       (cover->text.empty() ? "" : " showing " + quoted(cover->text)));
    // The touch goes to the centre of the view that was found, through the application's touch
    // path.
    if (!input_->tap(found->screenCenter())) return failure("no window takes touches at " + quoted(text));
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::tapAt(CGPoint point)
{
    settle(false);
    if (!input_->tap(point)) return failure("no window lies there");
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::swipe(ScriptCommand::Direction direction)
{
    // The swipe starts at the middle of the main screen's bounds, whatever view lies there.
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGPoint middle = CGPointMake(CGRectGetMidX(screen), CGRectGetMidY(screen));
    CGPoint to = middle;
    switch (direction) {
    case ScriptCommand::Direction::Left: to.x -= 160; break;
    case ScriptCommand::Direction::Right: to.x += 160; break;
    case ScriptCommand::Direction::Up: to.y -= 240; break;
    case ScriptCommand::Direction::Down: to.y += 240; break;
    }
    settle(false);
    // Ten steps plus the final frame; the drag fails only when no window lies at the screen's
    // middle.
    if (!drag(middle, to, 10)) return failure("no window lies there");
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::type(const std::string& text)
{
    settle(false);
    // Text goes to whatever field is being edited; pressReturn sends "\n" the same way.
    if (!ScreenInput::typeText(text)) return failure("no text field is being edited");
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::deleteRow(int64_t n)
{
    settle(false);
    auto table = frontTable();
    if (!table) return failure("no table on the screen");
    const auto row = indexPathOfRow(*table, n);
    if (!row) return failure("the table has no row " + std::to_string(n) + " (it has " + std::to_string(rowCount(*table)) + ")");
    // The count is taken before any scrolling or swiping so the final check can require exactly
    // one row fewer.
    const int64_t before = rowCount(*table);
    if (!bringRowIntoView(*table, *row)) return failure("row " + std::to_string(n) + " cannot be scrolled into view");

    // The finger strokes the row from its right end to the left.
    const CGRect visible = rowOnScreen(*table, *row);
    const CGFloat y = CGRectGetMidY(visible);
    // The stroke runs from 20 points inside the row's right edge to 60 points from its left edge,
    // across the row's vertical middle.
    drag(CGPointMake(CGRectGetMaxX(visible) - 20, y), CGPointMake(CGRectGetMinX(visible) + 60, y), 10);
    settle(true);
    // The cell is fetched after the swipe has settled, and a row with no cell in sight fails the
    // same way as one with no delete button.
    auto cell = table->cellForRowAtIndexPath(*row);
    if (!cell || !cell->showingDeleteConfirmation()) return failure("row " + std::to_string(n) + " shows no delete button after the swipe");

    // The delete button: the front-most button in sight within the row, at its right end.
    std::optional<CGPoint> button;
    // Every visible button inside the cell whose right edge lies within 1 point of the row's right
    // end is a candidate; the last such one in the list is kept.
    for (const auto& entry : ScreenViews::visibleViews()) {
        auto* b = dynamic_cast<UIButton*>(entry.view.view);
        if (b && b->isDescendantOfView(cell.get()) && CGRectGetMaxX(entry.view.frame) >= CGRectGetMaxX(visible) - 1)
            button = entry.screenCenter();
    }
    if (!button) return failure("the delete button of row " + std::to_string(n) + " is not in sight");
    // The tap's answer is not checked; the row count below decides whether the delete happened.
    input_->tap(*button);
    settle(true);
    if (rowCount(*table) != before - 1) return failure("row " + std::to_string(n) + " was not deleted");
    return {};
}

ScriptDriver::Outcome ScriptDriver::setSwitch(int64_t n, bool wanted)
{
    settle(false);
    auto table = frontTable();
    if (!table) return failure("no table on the screen");
    const auto row = indexPathOfRow(*table, n);
    if (!row) return failure("the table has no row " + std::to_string(n) + " (it has " + std::to_string(rowCount(*table)) + ")");
    if (!bringRowIntoView(*table, *row)) return failure("row " + std::to_string(n) + " cannot be scrolled into view");

    // The cell is fetched again on each call because the table may have replaced it; the last
    // visible switch inside the cell is the one answered.
    auto switchInRow = [&]() -> std::optional<std::pair<UISwitch*, CGPoint>> {
        auto cell = table->cellForRowAtIndexPath(*row);
        if (!cell) return std::nullopt;
        std::optional<std::pair<UISwitch*, CGPoint>> found;
        for (const auto& entry : ScreenViews::visibleViews()) {
            auto* s = dynamic_cast<UISwitch*>(entry.view.view);
            if (s && s->isDescendantOfView(cell.get())) found = std::pair{s, entry.screenCenter()};
        }
        return found;
    };
    auto found = switchInRow();
    if (!found) return failure("row " + std::to_string(n) + " shows no switch");
    // A switch already in the wanted state passes without a tap or a settle.
    if (found->first->isOn() == wanted) return {};
    input_->tap(found->second);
    settle(true);
    // The screen may have reloaded its rows: look again.
    found = switchInRow();
    if (!found || found->first->isOn() != wanted)
        return failure("the switch of row " + std::to_string(n) + " stayed " + (wanted ? "off" : "on"));
    return {};
}

std::shared_ptr<UITableView> ScriptDriver::frontTable() const
{
    // The front table is taken as a shared pointer through sharedView, so it stays alive while the
    // command scrolls and touches it.
    UITableView* table = ScreenViews::frontmost<UITableView>();
    return table ? std::static_pointer_cast<UITableView>(table->sharedView()) : nullptr;
}

bool ScriptDriver::bringRowIntoView(UITableView& table, NSIndexPath row)
{
    // A finger scrolls the table, half its height at a time, until the row is wholly in sight.
    for (int attempt = 0; attempt < 40; ++attempt) {
        const CGRect tableOnScreen = viewOnScreen(table);
        const CGRect rowRect = rowOnScreen(table, row);
        CGFloat delta = 0;
        // A row above the table's top gives a positive delta, so the finger moves down; a row
        // below the bottom gives a negative one, so it moves up.
        if (CGRectGetMinY(rowRect) < CGRectGetMinY(tableOnScreen)) delta = CGRectGetMinY(tableOnScreen) - CGRectGetMinY(rowRect);
        else if (CGRectGetMaxY(rowRect) > CGRectGetMaxY(tableOnScreen)) delta = CGRectGetMaxY(tableOnScreen) - CGRectGetMaxY(rowRect);
        else return true;
        // A stroke covers at most half the table's height less 20 points, and never less than 20:
        // a 400-point table moves 180 points a stroke, so a delta of -500 becomes -180.
        const CGFloat reach = std::max<CGFloat>(CGRectGetHeight(tableOnScreen) / 2 - 20, 20);
        delta = std::clamp(delta, -reach, reach);
        // The start point sits half the delta away from the table's middle, so the stroke is
        // centred on it: for -180 the finger starts 90 points below the middle and ends 100 points
        // above it.
        const CGPoint from = CGPointMake(CGRectGetMidX(tableOnScreen), CGRectGetMidY(tableOnScreen) - delta / 2);
        const CGPoint before = table.contentOffset();
        // Beyond the recognizer's start distance, so that the whole stroke scrolls.
        drag(from, CGPointMake(from.x, from.y + delta + (delta > 0 ? 10 : -10)), 10);
        // Only settle(false): scrolling does not count as a person's move, so the clock does not
        // run on between strokes.
        settle(false);
        // An unchanged offset means the table cannot scroll further toward the row.
        if (table.contentOffset() == before) return false;   // at the end of its content
    }
    return false;
}

ScriptDriver::Outcome ScriptDriver::pick(int64_t component, int64_t row)
{
    settle(false);
    // A time picker's own wheels serve only when no other picker is in sight (pick-time is theirs).
    UIPickerView* picker = nullptr;
    UIPickerView* timeWheels = nullptr;
    // The last other picker in the visible list wins over any; the last time picker's wheels are
    // kept for when no other is in sight.
    for (const auto& entry : ScreenViews::visibleViews()) {
        auto* p = dynamic_cast<UIPickerView*>(entry.view.view);
        if (!p) continue;
        if (dynamic_cast<UIDatePicker*>(p->superview())) timeWheels = p;
        else picker = p;
    }
    if (!picker) picker = timeWheels;
    if (!picker) return failure("no picker on the screen");
    const Outcome turned = turnWheel([this](CGPoint a, CGPoint b, int n) { return drag(a, b, n); }, *picker, component, row);
    // Settles whether or not the wheel reached its row, so the screen is current in the failure
    // report.
    settle(true);
    return turned;
}

ScriptDriver::Outcome ScriptDriver::pickTime(int64_t hour, int64_t minute)
{
    settle(false);
    UIDatePicker* datePicker = ScreenViews::frontmost<UIDatePicker>();
    if (!datePicker) return failure("no time picker on the screen");
    UIPickerView* wheels = nullptr;
    for (const auto& sub : datePicker->subviews())
        if (auto* p = dynamic_cast<UIPickerView*>(sub.get())) wheels = p;
    if (!wheels) return failure("the time picker shows no wheels");

    // Three wheels mean a twelve-hour picker: hour, minute and AM/PM.
    const bool twelveHours = wheels->numberOfComponents() == 3;
    // On a twelve-hour picker 0 and 12 show as 12 and 13 as 1; 24-hour wheels use the hour as
    // given.
    const int64_t hourTitle = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    const auto hourRow = rowTitled(*wheels, 0, hourTitle);
    const auto minuteRow = rowTitled(*wheels, 1, minute);
    if (!hourRow) return failure("the hour wheel has no " + std::to_string(hourTitle));
    if (!minuteRow) return failure("the minute wheel has no " + std::to_string(minute));
    // AM/PM last: the hour wheel turns it where the hour passes 11 and 12.
    for (auto [component, row] : {std::pair<int64_t, int64_t>{0, *hourRow}, {1, *minuteRow}, {2, hour >= 12 ? 1 : 0}}) {
        if (component == 2 && !twelveHours) break;
        const Outcome turned = turnWheel([this](CGPoint a, CGPoint b, int n) { return drag(a, b, n); }, *wheels, component, row);
        settle(true);
        // Each wheel settles before the next turns; the first wheel that misses ends the command.
        if (!turned.ok) return turned;
    }
    auto calendar = datePicker->calendar();
    // The check reads the picker's date through its calendar, which gives 24-hour components, so
    // 13:05 must read hour 13 whichever wheels the picker shows.
    const int64_t shownHour = calendar->component(NSCalendarUnitHour, datePicker->date());
    const int64_t shownMinute = calendar->component(NSCalendarUnitMinute, datePicker->date());
    if (shownHour != hour || shownMinute != minute)
        return failure("the picker shows " + std::to_string(shownHour) + ":" + std::to_string(shownMinute));
    return {};
}

ScriptDriver::Outcome ScriptDriver::wait(double seconds)
{
    settle(false);
    {
        // A long stretch fires many timers that each rewrite a file: each file is written once at its end.
        WriteGathering stretch;
        // The braces end the gathering, and with it the gathered writes, before the command
        // returns. No settle follows, so background work is not awaited.
        NSRunLoop::mainRunLoop()->runFor(seconds);
    }
    return {};
}

ScriptDriver::Outcome ScriptDriver::background()
{
    auto app = host_.application();
    // Going to the background twice in a row fails rather than repeating the state change.
    if (app->applicationState() == UIApplicationStateBackground) return failure("the application is in the background already");
    // A window's own hook takes the place of the headless state change when one is set.
    if (window_.moveAway) window_.moveAway(true);
    else app->enterBackground();
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::foreground()
{
    auto app = host_.application();
    // Any state other than background, inactive included, counts as already in front.
    if (app->applicationState() != UIApplicationStateBackground) return failure("the application is not in the background");
    if (window_.moveAway) window_.moveAway(false);
    else app->enterForeground();
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::action(const std::string& identifier)
{
    settle(false);
    auto app = host_.application();
    const auto delivered = app->deliveredLocalNotifications();
    if (delivered.empty()) return failure("no notification has been delivered");
    // Only the most recently delivered notification is considered.
    const auto& notification = delivered.back();
    std::string offered;
    bool found = false;
    // Gathers the offered identifiers for the message, such as "30min, 1hr", while looking for the
    // wanted one.
    for (const auto& a : app->actionsForLocalNotification(notification)) {
        offered += (offered.empty() ? "" : ", ") + a->identifier();
        found = found || a->identifier() == identifier;
    }
    if (!found)
        return failure("the last notification offers no action " + quoted(identifier) +
                       (offered.empty() ? " (it offers none)" : " (it offers " + offered + ")"));
    app->performActionForLocalNotification(identifier, notification);
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::openURL(const std::string& url)
{
    settle(false);
    // No source application: as the platform's browser hands it on.
    host_.application()->openURLFromSourceApplication(url, "");
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::restart()
{
    // A fresh ScreenInput before the restart, so no finger or touch state carries over into the
    // new application.
    input_ = std::make_unique<ScreenInput>();
    // The host ends the application and launches it again, running afterRestart_ in between.
    host_.restart(afterRestart_);
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::expect(const std::string& text, bool shown)
{
    settle(false);
    const auto found = ScreenViews::frontmostShowing(text);
    if (shown && !found) return failure("no visible view shows " + quoted(text));
    if (!shown && found)
        return failure("a visible view shows " + quoted(text) + ": " + found->view.className + " " +
                       NSStringFromCGRect(found->view.frame) + " " + quoted(found->view.text));
    return {};
}

ScriptDriver::Outcome ScriptDriver::expectOpened(const std::string& text)
{
    settle(false);
    // Any URL containing `text` passes; only the last one handed on is checked.
    const std::string opened = UIApplication::lastOpenedURL();
    // An empty string means no URL has been handed on.
    if (opened.empty()) return failure("no URL has been handed to another application");
    if (opened.find(text) == std::string::npos) return failure("the last URL handed on was " + quoted(opened));
    return {};
}

ScriptDriver::Outcome ScriptDriver::pressReturn()
{
    settle(false);
    if (!ScreenInput::typeText("\n")) return failure("no text field is being edited");
    settle(true);
    return {};
}

ScriptDriver::Outcome ScriptDriver::waitNetwork(double seconds)
{
    // Runs what is already due on the main loop first, so work queued there has started before the
    // wait checks for quiet.
    NSRunLoop::mainRunLoop()->runFor(0);
    if (!awaitBackgroundWork(seconds))
        return failure("transfers or queued work still pending after " + NSString::format("%g", seconds) + " s");
    return {};
}

ScriptDriver::Outcome ScriptDriver::waitDesktop(double seconds)
{
    const auto desktop = scriptDesktop();
    if (!desktop) return failure("no desktop takes part (headless, start with --desktop-notifications)");
    // The desktop's answers come over the bus in real time; each is handed to the application as it
    // arrives, the clock standing.
    auto loop = NSRunLoop::mainRunLoop();
    const auto deadline = realTimeAfter(seconds);
    for (;;) {
        // Each pass hands over arrived answers and runs the main loop before counting, so an
        // answer that lands is handled before the count is checked.
        desktop->handleArrivedAnswers();
        loop->runFor(0);
        // Success comes only when no notification the desktop shows is still waiting for an
        // answer.
        if (desktop->notificationsShown() == 0) break;
        if (std::chrono::steady_clock::now() >= deadline)
            return failure("the desktop has not answered " + std::to_string(desktop->notificationsShown()) +
                           " notification(s) after " + NSString::format("%g", seconds) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Settles without running the clock on, so the handled answers' follow-up work ends before the
    // next command.
    settle(false);
    return {};
}

ScriptDriver::Outcome ScriptDriver::dump()
{
    settle(false);
    // Writes the same view description that run writes on a failure, to the output stream instead.
    out_ << ScreenViews::describe();
    out_.flush();
    return {};
}

ScriptDriver::Outcome ScriptDriver::shot(const std::string& file)
{
    settle(false);
    // shotScale_ of 0 leaves the scale to the renderer.
    ScreenRenderer renderer(shotScale_);
    if (!renderer.writePNG(file)) return failure("cannot write " + quoted(file));
    return {};
}
