#pragma once
// The clock: the one source of "now". Real mode reads the system clock; manual mode holds a time that
// only moves when the main run loop is run for a span (RunLoop) or when a test sets it.

#include "platform/foundation/NSDate.h"

namespace Clock {

NSDate now();
bool isManual();
// Manual mode starting at `start`; time then moves only through advanceTo / the run loop.
void setManual(NSDate start);
void setReal();
// Manual mode only: moves the time forward (never backward) without running anything.
void advanceTo(NSDate t);

// Monotonic seconds for measuring spans (real mode: steady clock; manual mode: the manual time).
double monotonicSeconds();

}  // namespace Clock
