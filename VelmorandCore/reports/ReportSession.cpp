#include "VelmorandCore/reports/ReportSession.hpp"

#include <limits>

namespace VelmorandCore {
namespace {

using Action = ReportTransfer::Action;
using Failure = ReportTransfer::Failure;

ReportEffect finishedWithout(ReportMissing missing) { return ReportEffect::finished(ReportOutcome::without(missing)); }

}  // namespace

ReportSession::ReportSession(std::uint32_t firstID) : nextID_(firstID == 0 ? 1 : firstID) {}

ReportEffects ReportSession::request(std::optional<ProtocolHello> peer, bool connected, ContinuousInstant now) {
    // A transfer in progress goes on untouched in either case.
    if (!connected) return {finishedWithout(ReportMissing::notConnected())};
    if (!peer) return {finishedWithout(ReportMissing::versionUnknown())};
    if (transfer_.isIdle()) return start(*peer, now);
    queued_ = QueuedRequest{*peer, now};  // a newer request replaces the waiting one
    return {};
}

ReportEffects ReportSession::start(ProtocolHello peer, ContinuousInstant now) {
    // Used up even when the request fails at once.
    const std::uint32_t id = nextID_;
    nextID_ = id == std::numeric_limits<std::uint32_t>::max() ? 1 : id + 1;
    auto actions = transfer_.request(id, peer, now);
    if (!actions.empty() && std::holds_alternative<Action::Send>(actions.front().value)) requesting_ = true;
    return effects(std::move(actions));
}

ReportEffects ReportSession::effects(ReportTransfer::Actions actions) {
    ReportEffects out;
    for (auto& action : actions) {
        if (auto* send = std::get_if<Action::Send>(&action.value)) {
            out.push_back(ReportEffect::send(std::move(send->packet)));
        } else if (const auto* build = std::get_if<Action::BuildSection>(&action.value)) {
            out.push_back(ReportEffect::buildSection(build->id));
        } else if (const auto* completed = std::get_if<Action::Completed>(&action.value)) {
            requesting_ = false;
            // The peer already has its positive acknowledgement; a half that will not read
            // still counts as damaged.
            const auto& delivery = completed->delivery;
            auto section = ReportSection::fromPayload(delivery.payload);
            out.push_back(section ? ReportEffect::finished(ReportOutcome::success(
                                        std::move(*section), {delivery.clockOffset, delivery.uncertainty}))
                                  : finishedWithout(ReportMissing::failed(Failure::badChecksum)));
        } else if (const auto* failed = std::get_if<Action::Failed>(&action.value)) {
            if (failed->failure == Failure::peerTooOld || failed->failure == Failure::busy) {
                requesting_ = false;
                out.push_back(finishedWithout(ReportMissing::failed(failed->failure)));
                continue;
            }
            out.push_back(ReportEffect::dropQueuedChunks());
            // The serving role's failures end with the drop alone.
            if (requesting_) {
                requesting_ = false;
                out.push_back(finishedWithout(ReportMissing::failed(failed->failure)));
            }
        }
    }
    return out;
}

ReportEffects ReportSession::receive(const ReportPacket& packet, Date wallClock, ContinuousInstant now) {
    return effects(transfer_.receive(packet, wallClock, now));
}

ReportEffects ReportSession::tick(ContinuousInstant now) {
    auto out = effects(transfer_.tick(now));
    if (!queued_) return out;
    if (transfer_.isIdle()) {
        // Starts with this tick's time, possibly in the tick that ended the previous transfer.
        const ProtocolHello peer = queued_->peer;
        queued_.reset();
        auto started = start(peer, now);
        out.insert(out.end(), started.begin(), started.end());
    } else if (now - queued_->since >= queueTimeout) {
        queued_.reset();
        out.push_back(finishedWithout(ReportMissing::failed(Failure::busy)));
    }
    return out;
}

ReportEffects ReportSession::sendSection(const ReportSection& section, std::uint32_t id, Date wallClock,
                                         ContinuousInstant now, std::int64_t chunkSize) {
    const auto payload = section.compressed(ReportTransfer::sectionBudget);
    // A half that cannot fit ends the transfer as an oversized payload would; the peer sees
    // the cancel.
    if (!payload) return effects(transfer_.refuse(id));
    return effects(transfer_.startSending(*payload, id, wallClock, chunkSize, now));
}

ReportEffects ReportSession::cancel() {
    queued_.reset();
    auto out = effects(transfer_.cancel());
    out.push_back(ReportEffect::dropQueuedChunks());
    return out;
}

ReportEffects ReportSession::peerDisconnected() {
    const bool owed = requesting_ || queued_.has_value();
    requesting_ = false;
    queued_.reset();
    transfer_.cancel();  // nothing can reach the peer any more
    ReportEffects out{ReportEffect::dropQueuedChunks()};
    if (owed) out.push_back(finishedWithout(ReportMissing::notConnected()));
    return out;
}

}  // namespace VelmorandCore
