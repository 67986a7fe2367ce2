#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Clock.hpp"
#include "Velmorand/link/Diagnostics.hpp"
#include "Velmorand/link/HeartbeatSender.hpp"
#include "VelmorandCore/link/HeadsUpMessage.hpp"
#include "VelmorandCore/link/OwedTakeBacks.hpp"
#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/support/Callback.hpp"
#include "VelmorandCore/values/HeadsUpIssue.hpp"

namespace Velmorand {

// The writes a lock leaves owing to the phone: its lock card, and the take-back of a heads-up
// warning for a lock that is not coming. Each must reach the phone even when the link is away
// at the time, so a card is held until the link is back (or dropped after a while) and a
// take-back is sent again until the phone confirms it.
class LockCardDuty {
public:
    LockCardDuty(Clock& clock, HeartbeatSender& heartbeat, Diagnostics& diagnostics,
                 std::function<std::string()> computerName);
    LockCardDuty(const LockCardDuty&) = delete;
    LockCardDuty& operator=(const LockCardDuty&) = delete;

    // Sent at once when the link is writable, else held; a newer card replaces a held one.
    void sendLockCard(std::uint16_t lockID, const std::string& computerName);
    // False when the phone's hello is missing or too old for this kind, or the link is not
    // writable. A take-back is owed even then, while a phone is paired.
    bool sendHeadsUp(const VelmorandCore::HeadsUpMessage& message, bool paired,
                     const std::optional<VelmorandCore::ProtocolHello>& hello);
    // Why a heads-up cannot go out now; nothing when it can.
    std::optional<VelmorandCore::HeadsUpIssue> headsUpIssue(
        const std::optional<VelmorandCore::ProtocolHello>& hello) const;

    // Once a second: a held card goes out late or is dropped.
    void upkeep();
    // Once a second: take-backs that are due go out again.
    void resendTakeBacks(bool hasWriteChannel, const std::optional<VelmorandCore::ProtocolHello>& hello);
    // Every owed take-back is due at once on the next link.
    void linkEnded();
    // The phone is forgotten: nothing is owed to it any more.
    void forget();

    // The lock id and the seconds the card waited: 0 when queued at once, -1 when dropped.
    VelmorandCore::Callback<void(std::uint16_t, double)> onDelivery;

private:
    struct HeldCard {
        std::uint16_t lockID = 0;
        std::string name;
        VelmorandCore::ContinuousInstant at;
    };

    void holdDroppedCard(const std::vector<VelmorandCore::MacOutbox::Write>& writes);
    void reportExpiredCards(const std::vector<std::uint16_t>& lockIDs);
    void finishTakeBack(std::uint16_t id, bool ok);
    void delivered(std::uint16_t lockID, double seconds);

    Clock& clock_;
    HeartbeatSender& heartbeat_;
    Diagnostics& diagnostics_;
    std::function<std::string()> computerName_;
    VelmorandCore::OwedTakeBacks owedTakeBacks_;
    std::optional<HeldCard> heldCard_;
};

}  // namespace Velmorand
