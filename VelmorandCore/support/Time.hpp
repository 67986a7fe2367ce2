#pragma once

// The kinds of time, each its own type so that the compiler keeps the clocks apart:
// `Uptime` and `ContinuousInstant` are instants of two different clocks, `Date` (Date.hpp)
// is the wall clock's stored form, and `Seconds` is the one duration. None converts into
// another; numbers enter and leave only at the edges (stored files, frames, the debug log).

#include <chrono>
#include <ratio>

namespace VelmorandCore {

using Seconds = std::chrono::duration<double>;

// A clock counted in seconds; the tag makes each clock's instants a type of their own.
template <class Tag>
struct TaggedClock {
    using rep = double;
    using period = std::ratio<1>;
    using duration = Seconds;
    using time_point = std::chrono::time_point<TaggedClock>;
    static constexpr bool is_steady = true;
};

// System uptime, which stops while the computer sleeps (CLOCK_MONOTONIC): the clock of the
// lock engine, the heads-up warnings and the warning card. The core never reads it; the
// app reads it through its clock and passes the time in.
using UptimeClock = TaggedClock<struct UptimeTag>;
using Uptime = UptimeClock::time_point;

// Time that keeps counting while the computer sleeps (CLOCK_BOOTTIME), for waits that must
// span a suspend. Only differences mean anything. Read by ContinuousTime::now().
using ContinuousClock = TaggedClock<struct ContinuousTag>;
using ContinuousInstant = ContinuousClock::time_point;

// The instant a number of seconds after the clock's origin, and back: for the edges only.
constexpr Uptime uptimeAt(double seconds) { return Uptime(Seconds(seconds)); }
constexpr double uptimeSeconds(Uptime time) { return time.time_since_epoch().count(); }

// Named spans. A day here is always 86,400 s: these spans measure elapsed time, not the calendar.
inline constexpr Seconds oneDay{86'400};
inline constexpr Seconds oneWeek{7 * 86'400};
inline constexpr Seconds fourteenDays{14 * 86'400};

}  // namespace VelmorandCore
