#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// What the computer's own heads-up card shows. Times are engine time (system uptime).
struct MacWarningCard {
    static constexpr Seconds maySoonLimit{30};  // a card without a countdown lasts this long after the start

    class Headline {
    public:
        enum class Kind : std::uint8_t { lockingIn, lockingNow, maySoon };

        // Whole seconds to the lock, at least 1.
        static constexpr Headline lockingIn(std::int64_t seconds) {
            return Headline(Kind::lockingIn, seconds < 1 ? 1 : seconds);
        }
        static constexpr Headline lockingNow() { return Headline(Kind::lockingNow, 0); }
        static constexpr Headline maySoon() { return Headline(Kind::maySoon, 0); }

        constexpr Kind kind() const { return kind_; }
        constexpr std::int64_t seconds() const { return seconds_; }  // 0 unless lockingIn

        bool operator==(const Headline&) const = default;

    private:
        constexpr Headline(Kind kind, std::int64_t seconds) : kind_(kind), seconds_(seconds) {}
        Kind kind_;
        std::int64_t seconds_;
    };

    enum class Hint : std::uint8_t {
        touchToStay,   // the idle-away lock is coming after a warning: a touch stops it
        iPhoneMoving,  // every other case
    };

    Headline headline;
    Hint hint;

    bool operator==(const MacWarningCard&) const = default;

    // The card for these inputs, or none when `showing` is false or a card without a
    // countdown has been up for `maySoonLimit`.
    static std::optional<MacWarningCard> make(bool showing, std::optional<LockReason> pendingReason,
                                              std::optional<Uptime> lockDeadline, std::optional<Uptime> stretchWarnedAt,
                                              Seconds warningMinimum, Uptime startedAt, Uptime now);

    // When the lock will actually come, or none when that is not known. The engine holds a
    // due lock until a warning has been out for the warning minimum.
    static std::optional<Uptime> countdownDeadline(std::optional<LockReason> pendingReason,
                                                   std::optional<Uptime> lockDeadline,
                                                   std::optional<Uptime> stretchWarnedAt, Seconds warningMinimum);
};

}  // namespace VelmorandCore
