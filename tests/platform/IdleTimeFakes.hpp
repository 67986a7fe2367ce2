#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/SystemLog.hpp"
#include "platform/LogLines.hpp"
#include "platform/PrivateBus.hpp"

namespace Velmorand::test {

// GNOME's idle monitor, hand-made on dbusmock: until told what to answer, `GetIdletime` is
// unknown to it.
class FakeMutterIdleMonitor {
public:
    explicit FakeMutterIdleMonitor(PrivateBus& bus);
    ~FakeMutterIdleMonitor() { stop(); }
    FakeMutterIdleMonitor(const FakeMutterIdleMonitor&) = delete;
    FakeMutterIdleMonitor& operator=(const FakeMutterIdleMonitor&) = delete;

    // `GetIdletime` answers these milliseconds from now on.
    void answer(std::uint64_t milliseconds) { define("t", "ret = " + std::to_string(milliseconds)); }
    // `GetIdletime` returns what the Python code sets `ret` to, in the given signature.
    void define(const std::string& outSignature, const std::string& code);
    // The monitor leaves the bus.
    void stop();

private:
    PrivateBus& bus_;
    std::optional<pid_t> pid_;
};

// A clock that moves only when the test moves it, so that answers can be checked exactly.
class HeldClock final : public Clock {
public:
    VelmorandCore::Uptime uptime() const override { return uptime_; }
    VelmorandCore::ContinuousInstant continuous() const override {
        return VelmorandCore::ContinuousInstant(uptime_.time_since_epoch());
    }
    VelmorandCore::Date wall() const override { return VelmorandCore::Date{800'000'000} + uptime_.time_since_epoch(); }
    std::optional<VelmorandCore::Date> bootTime() const override { return std::nullopt; }

    void advance(VelmorandCore::Seconds span) { uptime_ += span; }

private:
    VelmorandCore::Uptime uptime_;
};

// A log that keeps its lines, as "subsystem/category: text".
}  // namespace Velmorand::test
