#pragma once

#include <time.h>

#include "VelmorandCore/support/Time.hpp"

namespace Velmorand::posix {

// A POSIX clock's reading (CLOCK_MONOTONIC, CLOCK_BOOTTIME, CLOCK_REALTIME): the time since
// its origin.
VelmorandCore::Seconds clockTime(clockid_t clock);

}  // namespace Velmorand::posix
