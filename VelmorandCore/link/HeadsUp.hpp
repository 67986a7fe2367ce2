#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Decides once a second, from the engine's status and the warn level, whether to warn the
// phone that the computer may lock soon, take an earlier warning back, or do nothing.
// Times are engine time: system uptime, the clock of `Status`.
//
// A stretch is a span in which a lock is coming closer: armed, connected, the user not at
// the computer, and either a lock deadline or the signal below the warn level. At most one
// warning goes out per stretch.
class HeadsUp {
public:
    static constexpr Seconds leadTime{7};    // warn when the lock deadline is this close
    static constexpr Seconds belowHold{1};   // how long the signal must stay below the warn level
    static constexpr double hysteresis = 2;  // dB above the warn level at which being below ends
    static constexpr Seconds spacing{60};    // least time between two warnings, unless forced

    class Action {
    public:
        enum class Kind : std::uint8_t { warn, cancel, none };

        static constexpr Action warn(std::uint16_t id) { return Action(Kind::warn, id); }
        static constexpr Action cancel(std::uint16_t id) { return Action(Kind::cancel, id); }
        static constexpr Action none() { return Action(Kind::none, 0); }

        constexpr Kind kind() const { return kind_; }
        constexpr std::uint16_t id() const { return id_; }  // 0 for none

        bool operator==(const Action&) const = default;

    private:
        constexpr Action(Kind kind, std::uint16_t id) : kind_(kind), id_(id) {}
        Kind kind_;
        std::uint16_t id_;
    };

    // Warning ids are never 0: a start of 0 becomes 1.
    explicit HeadsUp(std::uint16_t nextID);

    // `force` is the engine's holdingForWarning: a held lock skips the spacing.
    Action step(const Status& status, std::optional<double> warnLevel, bool force, Uptime now);

    bool isActive(std::uint16_t id) const { return activeID_ == id; }
    // Ends the active warning when it is this one (the user answered it).
    bool end(std::uint16_t id);
    // The warning could not be sent: a later step may warn again with a new id.
    void forgetWarning();
    // After a still-here answer the next warning may go out as soon as the signal is low again.
    void clearTimes();

    std::optional<std::uint16_t> activeID() const { return activeID_; }
    std::optional<Uptime> stretchWarnedAt() const { return stretchWarnedAt_; }  // the engine's warning-sent time
    bool warnedThisStretch() const { return warnedThisStretch_; }
    std::optional<Uptime> belowSince() const { return belowSince_; }
    std::optional<Uptime> lastWarnedAt() const { return lastWarnedAt_; }
    std::uint16_t nextID() const { return nextID_; }

    bool operator==(const HeadsUp&) const = default;

private:
    void endStretch();
    Action cancelActive();

    std::optional<std::uint16_t> activeID_;
    std::optional<Uptime> stretchWarnedAt_;
    bool warnedThisStretch_ = false;
    std::optional<Uptime> belowSince_;
    std::optional<Uptime> lastWarnedAt_;
    std::uint16_t nextID_;
};

}  // namespace VelmorandCore
