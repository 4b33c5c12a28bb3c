#pragma once
// NSRunLoop: one per thread. The main run loop (of the main thread) holds the process's timers, delayed
// calls, the display link, blocks posted to the main queue and whatever else is due at a time (the UI's
// local notifications plug in as a RunLoopTimedSource), and fires them in time order.
//
// Real mode: a loop sleeps until its next due source, until a block is posted, until a registered file
// descriptor becomes readable, or until wakeUp().
// Manual mode (tests): running the MAIN loop for a span jumps the clock from one due event to the next,
// firing everything due at each, and ends with the clock at the end of the span. Loops of other threads
// never move the clock; they wait until whoever moves it reaches their next event.
//
// Modes: a source is added in a mode and fires only while the loop runs in that mode. Sources added in
// NSRunLoopCommonModes fire in every common mode (default and tracking). So a timer in the default
// mode pauses while the loop runs in UITrackingRunLoopMode and fires (once, if it repeats) when the
// loop is back in the default mode.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSDate.h"

inline constexpr const char* NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline constexpr const char* NSRunLoopCommonModes = "kCFRunLoopCommonModes";
inline constexpr const char* UITrackingRunLoopMode = "UITrackingRunLoopMode";

class NSRunLoop;
class NSTimer;

// Anything that a run loop fires at a time. Subclasses (NSTimer, CADisplayLink, the dispatch timers,
// the UI's local notifications) set their next fire date and do their work in fireDue.
class RunLoopTimedSource : public std::enable_shared_from_this<RunLoopTimedSource> {
public:
    virtual ~RunLoopTimedSource() = default;
    RunLoopTimedSource(const RunLoopTimedSource&) = delete;
    RunLoopTimedSource& operator=(const RunLoopTimedSource&) = delete;

    // When it is next due; empty while it waits for nothing.
    std::optional<NSDate> nextFireDate() const;
    bool isValid() const { return valid_.load(); }
    // Stops it for good and removes it from every run loop holding it. Any thread.
    virtual void invalidate();

protected:
    RunLoopTimedSource() = default;
    // Sets when it is next due (empty: not due) and wakes the loops holding it. Any thread.
    void setNextFireDate(std::optional<NSDate> date);
    // Called on the loop's thread once the clock has reached the fire date (`due`). The source sets its
    // next date here or invalidates itself; a date left unchanged is cleared after the call.
    virtual void fireDue(NSDate due) = 0;
    // True while its coming firings do nothing anyone could see (a beat that nobody listens to). A
    // manual-clock run of the main loop then jumps over them in one step instead of stepping through
    // each; it asks on the loop's thread, outside the loop's lock.
    virtual bool firesQuietly() const { return false; }
    // Only while firesQuietly(): moves its next fire date to its first firing at or after `date`,
    // keeping its schedule (a repeating timer's grid).
    virtual void skipQuietFiringsUntil(NSDate /*date*/) {}

private:
    friend class NSRunLoop;
    void attach(const std::shared_ptr<NSRunLoop>& loop);
    void detach(const NSRunLoop* loop);

    mutable std::mutex mutex_;
    std::optional<NSDate> fireDate_;
    uint64_t dateGeneration_ = 0;   // counts setNextFireDate calls, so a loop sees whether fireDue set one
    std::atomic<bool> valid_{true};
    std::atomic<bool> firing_{false};   // set while its loop fires it: no re-entry from nested runs
    std::vector<std::weak_ptr<NSRunLoop>> loops_;
};

class NSRunLoop : public std::enable_shared_from_this<NSRunLoop> {
public:
    // The main thread's loop. Tests get a fresh one per case (Environment reset).
    static std::shared_ptr<NSRunLoop> mainRunLoop();
    // The calling thread's loop, made on first use; the main loop on the main thread.
    static std::shared_ptr<NSRunLoop> currentRunLoop();

    ~NSRunLoop();
    NSRunLoop(const NSRunLoop&) = delete;
    NSRunLoop& operator=(const NSRunLoop&) = delete;

    // --- Sources. All of these may be called from any thread. ---
    void addTimer(const std::shared_ptr<NSTimer>& timer, const std::string& mode);
    void addTimedSource(const std::shared_ptr<RunLoopTimedSource>& source, const std::string& mode);
    // Removes the source from one mode (it stays valid and may be added again).
    void removeTimedSource(const std::shared_ptr<RunLoopTimedSource>& source, const std::string& mode);

    // Runs `block` on this loop's thread on its next pass, in every common mode (the main queue posts
    // here), or only while the loop runs in `mode`. Blocks run in the order posted.
    void performBlock(std::function<void()> block);
    void performBlock(const std::string& mode, std::function<void()> block);
    // Runs `block` once after `delay` seconds, in `mode` (the default mode, as the platform's delayed
    // perform). Invalidate the returned timer to cancel.
    std::shared_ptr<NSTimer> performAfterDelay(NSTimeInterval delay, std::function<void()> block,
                                               const std::string& mode = NSDefaultRunLoopMode);

    // Input for a front end: `onReadable` runs on this loop's thread whenever `fd` is readable during a
    // pass in a common mode. The loop does not own or close the descriptor.
    void addFileDescriptor(int fd, std::function<void()> onReadable);
    void removeFileDescriptor(int fd);
    // Ends a sleeping wait at once (any thread); the loop then checks what is due.
    void wakeUp();

    // --- Running. Only on this loop's thread. ---
    // The mode of the innermost run in progress; empty when the loop is not running.
    std::string currentMode() const;
    // Runs in the default mode until stop().
    void run();
    // Makes the innermost run return after the current source; any thread.
    void stop();
    // Runs in `mode` until `limit` (or stop()). Manual mode on the main loop: jumps the clock from one due
    // event to the next and ends with the clock at `limit`.
    void runUntilDate(NSDate limit, const std::string& mode = NSDefaultRunLoopMode);
    void runFor(NSTimeInterval span, const std::string& mode = NSDefaultRunLoopMode);
    // One pass: fires what is due, then waits at most until `beforeDate` for something to become due
    // and fires that. Returns NO when the loop has no source in `mode` to wait for.
    bool runMode(const std::string& mode, NSDate beforeDate);
    // The fire date of the next source due in `mode` (distantFuture when there is none).
    NSDate limitDateForMode(const std::string& mode) const;

private:
    friend class RunLoopTimedSource;
    struct TimedEntry;
    struct PostedBlock;
    struct FdEntry;
    class ClockListener;
    struct Private;

    explicit NSRunLoop(bool isMain);
    static std::shared_ptr<NSRunLoop> make(bool isMain);
    bool isActive(const std::string& sourceMode, const std::string& runMode) const;
    bool firePosted(const std::string& mode);
    bool fireOneDueSource(const std::string& mode);
    bool pollInput(const std::string& mode, std::optional<double> timeout);
    std::optional<NSDate> nextFireDateLocked(const std::string& mode) const;
    // Manual clock, main loop: the next fire date in `mode` of a source that does something, after
    // the quiet ones due before it were moved past it (or to it).
    std::optional<NSDate> nextAudibleFireDate(const std::string& mode, NSDate limit);
    bool hasSourcesLocked(const std::string& mode) const;
    bool hasInput(const std::string& mode) const;
    void removeSourceEverywhere(const RunLoopTimedSource* source);

    const bool isMain_;
    std::unique_ptr<Private> p_;
};
