/*
 * Gives the Linux clocks as the core's time types. Uptime and wall time come from posix::clockTime
 * on CLOCK_MONOTONIC and CLOCK_REALTIME, and the continuous instant comes from the core's
 * ContinuousTime. The boot time comes from the "btime" line that parseBootTime() finds in
 * /proc/stat.
 */
#include "Platform/linux/LinuxClock.hpp"

#include <charconv>
#include <cstdint>

#include "Platform/linux/PosixClock.hpp"
#include "Platform/linux/PosixFiles.hpp"
#include "VelmorandCore/engine/ContinuousTime.hpp"

namespace Velmorand {

VelmorandCore::Uptime LinuxClock::uptime() const {
    return VelmorandCore::uptimeAt(posix::clockTime(CLOCK_MONOTONIC).count());
}

VelmorandCore::ContinuousInstant LinuxClock::continuous() const { return VelmorandCore::ContinuousTime::now(); }

VelmorandCore::Date LinuxClock::wall() const {
    return VelmorandCore::Date::fromUnix(posix::clockTime(CLOCK_REALTIME).count());
}

std::optional<VelmorandCore::Date> LinuxClock::bootTime() const {
    const auto text = posix::readFile("/proc/stat");
    // An unreadable /proc/stat gives no boot time, not an error.
    if (!text) return std::nullopt;
    return parseBootTime(text.value());
}

// The first line starting with "btime " decides. The rest must be decimal digits only, so "btime
// 1000" gives Unix second 1000, while "btime 1000 " or "btime x" gives none.
std::optional<VelmorandCore::Date> LinuxClock::parseBootTime(std::string_view procStat) {
    constexpr std::string_view label = "btime ";
    for (std::size_t start = 0; start < procStat.size();) {
        auto end = procStat.find('\n', start);
        // The last line may have no newline.
        if (end == std::string_view::npos) end = procStat.size();
        const auto line = procStat.substr(start, end - start);
        if (line.starts_with(label)) {
            const auto digits = line.substr(label.size());
            std::uint64_t unixSeconds = 0;
            const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), unixSeconds);
            if (error != std::errc() || rest != digits.data() + digits.size()) return std::nullopt;
            return VelmorandCore::Date::fromUnix(static_cast<double>(unixSeconds));
        }
        // After the last line start passes the end and the loop stops.
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace Velmorand
