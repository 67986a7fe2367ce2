/*
 * Reads a POSIX clock and joins its whole seconds and nanoseconds into one floating-point Seconds
 * value.
 */
#include "Platform/linux/PosixClock.hpp"

namespace Velmorand::posix {

VelmorandCore::Seconds clockTime(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return VelmorandCore::Seconds(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
}

}  // namespace Velmorand::posix
