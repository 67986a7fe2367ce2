#pragma once

// Uptime instants from plain seconds, so that test timelines stay short to read.

#include <optional>

#include "VelmorandCore/support/Time.hpp"

namespace TestSupport {

constexpr VelmorandCore::Uptime at(double seconds) { return VelmorandCore::uptimeAt(seconds); }

constexpr std::optional<VelmorandCore::Uptime> at(std::optional<double> seconds) {
    if (!seconds) return std::nullopt;
    return VelmorandCore::uptimeAt(*seconds);
}

}  // namespace TestSupport
