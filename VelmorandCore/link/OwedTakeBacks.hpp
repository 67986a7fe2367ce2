#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Take-backs of heads-up warnings that the phone has not confirmed yet: a lost take-back
// leaves the user looking at a warning for a lock that is not coming, so it is sent again,
// a few times. Times are on the continuous clock.
class OwedTakeBacks {
public:
    static constexpr Seconds giveUpAfter{600};
    static constexpr std::int64_t maxTries = 3;  // also: given up after this many failed tries
    static constexpr Seconds retryInterval{40};  // longer than the outbox's reply wait

    struct Entry {
        std::uint16_t id = 0;  // the warning taken back
        ContinuousInstant owedAt;
        std::int64_t tries = 0;                    // times handed to the outbox
        std::optional<ContinuousInstant> lastTry;  // absent when never tried, or after a link loss
        bool inFlight = false;                     // the last try awaits its reply
        bool operator==(const Entry&) const = default;
    };

    // A take-back is owed for a cancel frame while a phone is paired, even when it cannot be
    // sent now.
    static constexpr bool owes(HeadsUpMessage::Kind kind, bool paired) {
        return kind == HeadsUpMessage::Kind::cancel && paired;
    }

    // Adds an entry unless this warning's take-back is owed already.
    void owe(std::uint16_t id, ContinuousInstant now);
    // The take-back was handed to the outbox. It counts as a try even when the outbox dropped
    // it as pointless: it is then due again later, and a cancel for a warning the phone never
    // saw does no harm.
    void markSent(std::uint16_t id, ContinuousInstant now);
    // The phone confirmed it.
    void settle(std::uint16_t id);
    // The try failed or got no reply.
    void writeFailed(std::uint16_t id);
    // The link ended: every entry is due at once on the next link, keeping its count.
    void resetInFlight();
    // Gives up entries past 600 s or with three tries none of which is in flight, then lists
    // what to send now: tried at most twice, and never or at least 40 s ago. A try still in
    // flight after 40 s is due again, since the outbox gave up on it after 35.
    std::vector<std::uint16_t> due(bool canSend, ContinuousInstant now);
    std::vector<std::uint16_t> ids() const;
    void clear() { entries_.clear(); }

    // In the order they were owed, one per warning.
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const OwedTakeBacks&) const = default;

private:
    Entry* find(std::uint16_t id);

    std::vector<Entry> entries_;
};

}  // namespace VelmorandCore
