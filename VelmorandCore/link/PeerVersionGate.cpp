#include "VelmorandCore/link/PeerVersionGate.hpp"

#include "VelmorandCore/link/HeadsUpAnswerMessage.hpp"
#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/LockResultMessage.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/link/SetupStateMessage.hpp"
#include "VelmorandCore/link/UsageSummaryMessage.hpp"

namespace VelmorandCore {

std::uint8_t minimumPeerVersion(PeerVersionGate gate) {
    using Answer = HeadsUpAnswerMessage::Answer;
    switch (gate) {
        case PeerVersionGate::usageSummary: return UsageSummaryMessage::minimumPeerVersion;
        case PeerVersionGate::setupState: return SetupStateMessage::minimumPeerVersion;
        case PeerVersionGate::pauseFrames: return 5;
        case PeerVersionGate::headsUpFrames: return 6;
        case PeerVersionGate::headsUpAnswers:
            return static_cast<std::uint8_t>(HeadsUpAnswerMessage::minimumPeerVersion(Answer::stillHere));
        case PeerVersionGate::dontLockThisTimeAnswer:
            return static_cast<std::uint8_t>(HeadsUpAnswerMessage::minimumPeerVersion(Answer::dontLockThisTime));
        case PeerVersionGate::headsUpOutcomeFrames: return 8;
        case PeerVersionGate::lockResult: return LockResultMessage::minimumPeerVersion;
        case PeerVersionGate::lockRequest: return LockRequestMessage::minimumMacVersion;
        case PeerVersionGate::reportPackets: return ReportPacket::minimumPeerVersion;
        case PeerVersionGate::followUpAnswer: return 11;
    }
    return ProtocolVersion::current;
}

bool passes(PeerVersionGate gate, const std::optional<ProtocolHello>& peer) {
    if (!peer) return gate == PeerVersionGate::lockRequest;
    return peer->version >= minimumPeerVersion(gate);
}

}  // namespace VelmorandCore
