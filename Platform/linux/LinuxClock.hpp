#pragma once

#include <optional>
#include <string_view>

#include "Platform/Clock.hpp"

namespace Velmorand {

// CLOCK_MONOTONIC, CLOCK_BOOTTIME and CLOCK_REALTIME; the boot time from /proc/stat.
class LinuxClock final : public Clock {
public:
    VelmorandCore::Uptime uptime() const override;
    VelmorandCore::ContinuousInstant continuous() const override;
    VelmorandCore::Date wall() const override;
    std::optional<VelmorandCore::Date> bootTime() const override;

    // The "btime" line of /proc/stat's text.
    static std::optional<VelmorandCore::Date> parseBootTime(std::string_view procStat);
};

}  // namespace Velmorand
