#pragma once
// The clock: the one source of "now". Real mode reads the system clock; manual mode holds a time that
// only moves when the main run loop is run for a span (NSRunLoop::runFor) or when a test moves it.

#include <memory>
#include <optional>

#include "platform/foundation/NSDate.h"

namespace Clock {

NSDate now();
bool isManual();
// Manual mode starting at `start`; time then moves only through advanceTo / the main run loop.
void setManual(NSDate start);
void setReal();
// Manual mode only (ignored in real mode): moves the time forward (never backward). It runs nothing of
// the main run loop, whose due timers fire on its next pass; it does release the work of other threads
// that waits on manual time (see ManualTimeListener), stepping through their deadlines in time order.
void advanceTo(NSDate t);

// Monotonic seconds for measuring spans (real mode: steady clock; manual mode: the manual time, i.e.
// seconds since the reference date). Dispatch times are counted on this line.
double monotonicSeconds();

// Something that waits for the manual time on another thread than the one moving it: the run loops of
// other threads, timed dispatch work on background queues, dispatch waits with a timeout. advanceTo
// moves the time to each listener deadline that lies on its way, in order, and tells every listener
// after each step. Listeners are held weakly and are called on the advancing thread, without locks of
// the clock held; they must not move the clock themselves.
class ManualTimeListener {
public:
    virtual ~ManualTimeListener() = default;
    // The earliest manual time at which something of this listener is due; empty when nothing is.
    virtual std::optional<NSDate> nextManualDeadline() = 0;
    virtual void manualTimeAdvanced(NSDate now) = 0;
};

void addManualTimeListener(const std::shared_ptr<ManualTimeListener>& listener);
void removeManualTimeListener(const ManualTimeListener* listener);

}  // namespace Clock
