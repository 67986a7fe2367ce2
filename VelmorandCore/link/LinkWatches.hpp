#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// A link can look connected while nothing useful flows over it. These small watches tell the
// phone scanner when to look for the write channel again, when to reconnect, when pairing was
// refused and when the phone has been out of reach too long. Their times are system uptime,
// as the scanner's one-second tick passes them.

// Before any look or reconnect: every wait since then has passed.
inline constexpr Uptime neverBefore = uptimeAt(-std::numeric_limits<double>::infinity());

// Connected, but no write channel: look for it again, and reconnect after a while.
struct WriteChannelWatch {
    static constexpr Seconds firstLookAfter{6};
    static constexpr Seconds lookInterval{10};
    static constexpr Seconds reconnectAfter{30};

    class Action {
    public:
        enum class Kind : std::uint8_t { lookAgain, nothing, reconnect };

        static constexpr Action lookAgain(Seconds missingFor) { return Action(Kind::lookAgain, missingFor); }
        static constexpr Action nothing() { return Action(Kind::nothing, Seconds(0)); }
        static constexpr Action reconnect() { return Action(Kind::reconnect, Seconds(0)); }

        constexpr Kind kind() const { return kind_; }
        constexpr Seconds missingFor() const { return missingFor_; }  // 0 unless lookAgain

        bool operator==(const Action&) const = default;

    private:
        constexpr Action(Kind kind, Seconds missingFor) : kind_(kind), missingFor_(missingFor) {}
        Kind kind_;
        Seconds missingFor_;
    };

    std::optional<Uptime> missingSince;
    Uptime lastLook = neverBefore;

    // `missing`: a phone is connected but the write channel to it is not usable.
    // `mayReconnect`: a phone is paired. The first look comes 6 s after the channel went
    // missing, then one every 10 s, and the first look at 30 s or later reconnects instead.
    Action step(bool missing, bool mayReconnect, Uptime now);

    bool operator==(const WriteChannelWatch&) const = default;
};

// Connected, but the link answers nothing at all: reconnect, at most every two minutes.
struct SilentLinkWatch {
    static constexpr Seconds silentLimit{60};
    static constexpr Seconds reconnectSpacing{120};

    std::optional<Uptime> silentSince;
    Uptime lastReconnect = neverBefore;

    // True: reconnect now.
    bool step(bool silent, Uptime now);

    bool operator==(const SilentLinkWatch&) const = default;
};

// Refusals of a pairing read that came at once: tried again twice, then shown as refused.
struct PairingRefusals {
    static constexpr std::int64_t refusedAfter = 2;  // also the number of new tries
    static constexpr Seconds quickRefusal{3};        // a slower failure is no refusal

    std::int64_t count = 0;

    // True: try pairing again.
    bool note(bool refusedAtOnce, Seconds secondsSinceRead);
    bool refused() const { return count >= refusedAfter; }
    void reset() { count = 0; }

    bool operator==(const PairingRefusals&) const = default;
};

// A paired phone that has not been reachable for two minutes.
struct UnreachableWatch {
    static constexpr Seconds limit{120};

    std::optional<Uptime> since;

    // True: out of reach for two minutes. `watching`: a phone is paired and Bluetooth is on.
    bool step(bool reachable, bool watching, Uptime now);

    bool operator==(const UnreachableWatch&) const = default;
};

}  // namespace VelmorandCore
