#pragma once

#include <optional>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// The three clocks, never mixed: uptime stops while the computer sleeps, continuous time
// counts through sleep, and the wall clock is whatever the user or the network set.
class Clock {
public:
    virtual ~Clock() = default;
    virtual VelmorandCore::Uptime uptime() const = 0;
    virtual VelmorandCore::ContinuousInstant continuous() const = 0;
    virtual VelmorandCore::Date wall() const = 0;
    // When the system started, on the wall clock; none when it cannot be read. A restart of
    // the computer changes it, a restart of the app does not.
    virtual std::optional<VelmorandCore::Date> bootTime() const = 0;
};

}  // namespace Velmorand
