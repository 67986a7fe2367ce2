#pragma once

#include <functional>
#include <optional>

#include "Platform/Clock.hpp"
#include "Platform/IdleTime.hpp"
#include "Platform/Lifetime.hpp"
#include "Platform/MainLoop.hpp"

namespace Velmorand {

// What asking an idle-time source once gave: whether the source answered at all, and the idle
// time when it knows it now.
struct IdleAnswer {
    bool reached = false;
    std::optional<VelmorandCore::Seconds> idle;
    bool operator==(const IdleAnswer&) const = default;
};

// Asks the source once; `done` gets the answer, later or at once. Asks come one at a time.
using IdleAsk = std::function<void(std::function<void(IdleAnswer)> done)>;

// Idle time from a source asked once a second, never twice at once. Between answers the last
// one grows with uptime, so a reading costs no call. A failed asking, or a negative or
// non-finite answer, leaves the idle time unknown until the source answers again.
class PolledIdleTime final : public IdleTime {
public:
    static constexpr VelmorandCore::Seconds period{1};

    // `first` is the answer the source gave when it was chosen, just now.
    PolledIdleTime(MainLoop& loop, const Clock& clock, IdleAsk ask, IdleAnswer first);
    ~PolledIdleTime() override;
    PolledIdleTime(const PolledIdleTime&) = delete;
    PolledIdleTime& operator=(const PolledIdleTime&) = delete;

    std::optional<VelmorandCore::Seconds> secondsSinceInput() const override;

private:
    struct Reading {
        VelmorandCore::Seconds idle;
        VelmorandCore::Uptime at;
    };

    void poll();
    void take(const IdleAnswer& answer);

    MainLoop& loop_;
    const Clock& clock_;
    IdleAsk ask_;
    std::optional<Reading> reading_;
    bool asking_ = false;
    TimerId timer_;
    Lifetime lifetime_;  // answers that come after us are dropped
};

}  // namespace Velmorand
