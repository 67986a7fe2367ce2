#pragma once

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore::ContinuousTime {

// Now on the clock that keeps counting while the system sleeps (CLOCK_BOOTTIME). The one
// clock read in the core; the app reaches it only through its clock. Safe from any thread.
ContinuousInstant now();

}  // namespace VelmorandCore::ContinuousTime
