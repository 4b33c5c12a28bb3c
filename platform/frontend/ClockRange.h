#pragma once
// ClockRange: the times at which the program may start, by the real clock or by --now. Every part of the
// program keeps a time within it whole; outside it one of them cannot:
//
//   - the crash-reporting kit's session identifier, which names the run's crash record, session file and
//     analytics session, holds whole seconds since 1970 in 32 bits: after 1970-01-01 00:00:00 UTC and up
//     to 2106-02-07 06:28:15 UTC;
//   - the desktop's timers for the reminders take the years 1970 to 2199;
//   - the database's dates (STATISTICS_DATE) the years 1583 to 9999, property lists (settings, scheduled
//     notifications, the agents' files) the years 1 to 9999, dispatch times 1970 to 2554, the calendar
//     far more.
//
// A start outside the range is refused with a message and status 2. A clock that moves past its end while
// the program runs (a script's waits) is not stopped; the crash-reporting kit then starts without crash
// handling at the next launch.

#include <string>

#include "platform/foundation/NSDate.h"

namespace ClockRange {

// The first and the last whole second of the range, in seconds since 1970.
inline constexpr double kFirstSince1970 = 1;            // 1970-01-01 00:00:01 UTC
inline constexpr double kLastSince1970 = 4294967295;    // 2106-02-07 06:28:15 UTC

bool contains(NSDate date);
// The range as a user reads it: "from 1970-01-01 00:00:01 to 2106-02-07 06:28:15 UTC".
std::string text();

}  // namespace ClockRange
