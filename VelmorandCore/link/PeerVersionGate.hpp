#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/link/ProtocolHello.hpp"

namespace VelmorandCore {

// Frames and features that older peers do not understand; a sender checks the peer's
// stored hello before it sends one.
enum class PeerVersionGate {
    usageSummary,            // to the phone
    setupState,              // to the computer
    pauseFrames,             // pause status and notice, to the phone
    headsUpFrames,           // warning, cancel, their resends and take-backs, to the phone
    headsUpAnswers,          // answers other than dontLockThisTime, to the computer
    dontLockThisTimeAnswer,  // to the computer
    headsUpOutcomeFrames,    // answered and ignored, to the phone
    lockResult,              // to the phone
    lockRequest,             // the phone's lock button, to the computer
    reportPackets,           // either way
    followUpAnswer,          // to the computer
};

// The oldest peer protocol version that passes the gate.
std::uint8_t minimumPeerVersion(PeerVersionGate gate);

// Whether the frame may go to a peer with this stored hello. An absent hello fails every
// gate but the lock request's: the phone offers its lock button before the computer's
// hello has come. The unknown hello (version 0) fails them all.
bool passes(PeerVersionGate gate, const std::optional<ProtocolHello>& peer);

}  // namespace VelmorandCore
