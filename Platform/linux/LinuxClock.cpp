#include "Platform/linux/LinuxClock.hpp"

#include <time.h>

#include <charconv>
#include <cstdint>

#include "Platform/linux/PosixFiles.hpp"
#include "VelmorandCore/engine/ContinuousTime.hpp"

namespace Velmorand {

using VelmorandCore::Seconds;

namespace {

double secondsOf(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

VelmorandCore::Uptime LinuxClock::uptime() const { return VelmorandCore::uptimeAt(secondsOf(CLOCK_MONOTONIC)); }

VelmorandCore::ContinuousInstant LinuxClock::continuous() const { return VelmorandCore::ContinuousTime::now(); }

VelmorandCore::Date LinuxClock::wall() const { return VelmorandCore::Date::fromUnix(secondsOf(CLOCK_REALTIME)); }

std::optional<VelmorandCore::Date> LinuxClock::bootTime() const {
    const auto text = posix::readFile("/proc/stat");
    if (!text) return std::nullopt;
    return parseBootTime(text.value());
}

std::optional<VelmorandCore::Date> LinuxClock::parseBootTime(std::string_view procStat) {
    constexpr std::string_view label = "btime ";
    for (std::size_t start = 0; start < procStat.size();) {
        auto end = procStat.find('\n', start);
        if (end == std::string_view::npos) end = procStat.size();
        const auto line = procStat.substr(start, end - start);
        if (line.starts_with(label)) {
            const auto digits = line.substr(label.size());
            std::uint64_t unixSeconds = 0;
            const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), unixSeconds);
            if (error != std::errc() || rest != digits.data() + digits.size()) return std::nullopt;
            return VelmorandCore::Date::fromUnix(static_cast<double>(unixSeconds));
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace Velmorand
