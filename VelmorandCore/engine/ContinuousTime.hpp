#pragma once

namespace VelmorandCore::ContinuousTime {

// Seconds of the clock that keeps counting while the system sleeps (CLOCK_BOOTTIME), for
// waits that must span a suspend. The origin is arbitrary: only differences mean anything.
// The one clock read in the core; safe from any thread.
double now();

}  // namespace VelmorandCore::ContinuousTime
