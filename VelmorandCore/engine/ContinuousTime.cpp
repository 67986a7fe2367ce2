#include "VelmorandCore/engine/ContinuousTime.hpp"

#include <time.h>

#include <cstdint>

namespace VelmorandCore::ContinuousTime {

ContinuousInstant now() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const auto nanoseconds =
        static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
    return ContinuousInstant(Seconds(static_cast<double>(nanoseconds) / 1e9));
}

}  // namespace VelmorandCore::ContinuousTime
