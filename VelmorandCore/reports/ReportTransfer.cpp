/*
 * Runs the transfer of one compressed report half as a tagged state: Idle, or AwaitingHeader then
 * Receiving for the requester, or Building then Sending for the server. Peer packets reach
 * receive, which sends each body to the matching on overload; each handler acts only when the
 * current state belongs to the packet's id. tick drives time-outs and the single resend request,
 * while cancel, refuse and startSending serve the owner. Every path that ends a transfer returns
 * the state to Idle. Ids that completed with all chunks or an acknowledgement go into finished_,
 * so a late repeat of their request is ignored.
 */
#include "VelmorandCore/reports/ReportTransfer.hpp"

#include <algorithm>

#include "VelmorandCore/support/CRC32.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

using Action = ReportTransfer::Action;
using Failure = ReportTransfer::Failure;

// A cap on the build time stamped in the header, below the largest uint32 value.
constexpr double mostBuildMillis = 4'000'000'000;

Action sendTo(std::uint32_t id, ReportPacket::Body body) { return Action::send({id, std::move(body)}); }

// Every chunk holds at least one byte (the peer's reader refuses an empty one), so a total
// below the chunk count could never arrive.
bool isWithinBounds(const ReportPacket::Header& header) {
    return header.total <= ReportTransfer::maxPayloadBytes && header.chunks >= 1 &&
           header.chunks <= ReportTransfer::maxChunks && header.total >= header.chunks;
}

}  // namespace

// Idle is the only state without an id; every other state carries the one its transfer runs under.
std::optional<std::uint32_t> ReportTransfer::activeID() const {
    return std::visit(
        [](const auto& state) -> std::optional<std::uint32_t> {
            if constexpr (std::is_same_v<std::decay_t<decltype(state)>, Idle>) {
                return std::nullopt;
            } else {
                return state.id;
            }
        },
        state_);
}

ReportTransfer::Actions ReportTransfer::request(std::uint32_t id, std::optional<ProtocolHello> peer,
                                                ContinuousInstant now) {
    // A missing or unsupported hello is checked before busy, so a peer that is too old reports
    // peerTooOld even while a transfer runs.
    if (!peer || !ReportPacket::isSupported(peer->version)) return {Action::failed(Failure::peerTooOld)};
    if (!isIdle()) return {Action::failed(Failure::busy)};
    // Both instants start at the request: requestSent feeds the clock estimate, and started feeds
    // the header and transfer time-outs.
    state_ = AwaitingHeader{id, now, now};
    return {sendTo(id, ReportPacket::Request{})};
}

ReportTransfer::Actions ReportTransfer::receive(const ReportPacket& packet, Date wallClock, ContinuousInstant now) {
    return std::visit([&](const auto& body) { return on(body, packet.id, wallClock, now); }, packet.body);
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Header& header, std::uint32_t id, Date wallClock,
                                           ContinuousInstant now) {
    const auto* awaiting = stateFor<AwaitingHeader>(id);
    if (!awaiting) return {};
    const ContinuousInstant requestSent = awaiting->requestSent;
    const ContinuousInstant started = awaiting->started;
    // A header out of bounds ends the request and cancels it at the peer, so no chunks for it are
    // collected.
    if (!isWithinBounds(header)) {
        state_ = Idle{};
        return {sendTo(id, ReportPacket::Cancel{}), Action::failed(Failure::tooLarge)};
    }
    // The peer's stamp is its clock when it sent the header; half the exchange, less the
    // time it spent building, is our best guess at the header's time on the way.
    const double exchange = (now - requestSent).count() - header.builtMillis / 1000.0;
    // Example: request sent at 0 s, header at 3 s, builtMillis 1000, so exchange is 2 s and
    // uncertainty 1 s. A peer stamp of 100.0 s against our 100.5 s gives an offset of 0.5 s. A NaN
    // fails the > 0 test.
    const Seconds uncertainty{exchange > 0 ? exchange * 0.5 : 0.0};  // a NaN counts as 0 too
    const Seconds offset{header.clockMillis / 1000.0 - wallClock.unixSeconds() + uncertainty.count()};
    state_ = Receiving{id, header, {}, started, now, false, offset, uncertainty};
    return {};
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Chunk& chunk, std::uint32_t id, Date,
                                           ContinuousInstant now) {
    auto* receiving = stateFor<Receiving>(id);
    // An empty chunk is refused here, which is why isWithinBounds requires total to be at least
    // the chunk count.
    if (!receiving || chunk.index >= receiving->header.chunks || chunk.bytes.empty()) return {};
    // A repeat changes nothing, not even the time of the last new chunk.
    if (!receiving->chunks.try_emplace(chunk.index, chunk.bytes).second) return {};
    receiving->lastNewChunk = now;
    if (receiving->chunks.size() < receiving->header.chunks) return {};

    // The map iterates in index order, so the bytes join in the order they were sent, whatever
    // order they arrived in.
    std::vector<std::uint8_t> joined;
    for (const auto& [index, bytes] : receiving->chunks) joined.insert(joined.end(), bytes.begin(), bytes.end());
    const bool good = joined.size() == receiving->header.total && CRC32::checksum(joined) == receiving->header.crc;
    Delivery delivery{std::move(joined), receiving->clockOffset, receiving->uncertainty};
    // Idle and finished_ are set whether or not the checks pass. The peer hears the verdict
    // through the Ack flag.
    state_ = Idle{};
    finished_.insert(id);
    if (!good) return {sendTo(id, ReportPacket::Ack{false}), Action::failed(Failure::badChecksum)};
    return {sendTo(id, ReportPacket::Ack{true}), Action::completed(std::move(delivery))};
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Resend& resend, std::uint32_t id, Date,
                                           ContinuousInstant) {
    const auto* sending = stateFor<Sending>(id);
    if (!sending) return {};
    Actions actions;
    // Indexes beyond the stored chunks are skipped, and repeats are sent again as often as they
    // are listed.
    for (const std::uint16_t index : resend.indexes) {
        if (index < sending->chunks.size())
            actions.push_back(sendTo(id, ReportPacket::Chunk{index, sending->chunks[index]}));
    }
    return actions;
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Ack& ack, std::uint32_t id, Date, ContinuousInstant) {
    if (!stateFor<Sending>(id)) return {};
    state_ = Idle{};
    finished_.insert(id);
    // Either flag ends the serving role. Only a positive one produces Sent, and a negative one
    // returns no action.
    if (!ack.flag) return {};
    return {Action::sent()};
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Request&, std::uint32_t id, Date,
                                           ContinuousInstant now) {
    // Comparing the optional with an id is false while Idle, so a fresh request always passes this
    // test.
    if (activeID() == id) return {};        // a repeat of the request in progress
    if (finished_.contains(id)) return {};  // a late repeat of one already done
    // A request for another id while busy gets a Busy reply, and the running transfer is left
    // untouched.
    if (!isIdle()) return {sendTo(id, ReportPacket::Busy{})};
    state_ = Building{id, now};
    return {Action::buildSection(id)};
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Cancel&, std::uint32_t id, Date, ContinuousInstant) {
    // A peer cancel ends either role, but only for the id that is running.
    if (activeID() != id) return {};
    state_ = Idle{};
    return {Action::failed(Failure::peerCancelled)};
}

ReportTransfer::Actions ReportTransfer::on(const ReportPacket::Busy&, std::uint32_t id, Date, ContinuousInstant) {
    // Busy means something only as the answer to this side's request, before its header has
    // arrived.
    if (!stateFor<AwaitingHeader>(id)) return {};
    state_ = Idle{};
    return {Action::failed(Failure::peerBusy)};
}

ReportTransfer::Actions ReportTransfer::tick(ContinuousInstant now) {
    const auto id = activeID();
    if (!id) return {};
    if (const auto* awaiting = std::get_if<AwaitingHeader>(&state_)) {
        if (now - awaiting->started < headerTimeout) return {};
        state_ = Idle{};
        return {sendTo(*id, ReportPacket::Cancel{}), Action::failed(Failure::timedOut)};
    }
    if (auto* receiving = std::get_if<Receiving>(&state_)) {
        // Receiving keeps started from AwaitingHeader, so the 40-second limit counts from the
        // request, not from the header.
        if (now - receiving->started >= transferTimeout) {
            state_ = Idle{};
            return {sendTo(*id, ReportPacket::Cancel{}), Action::failed(Failure::timedOut)};
        }
        // The resend waits for 6 seconds with no new chunk. Resetting lastNewChunk below gives the
        // resent chunks a new window.
        if (receiving->resendRequested || now - receiving->lastNewChunk < resendAfter) return {};
        // Asked once only: what is still missing afterwards ends at the time-out.
        ReportPacket::Resend resend;
        // Only the lowest missing indices are listed, up to the packet's limit. Example: chunks 0
        // to 9 with 2 and 7 missing gives the list {2, 7}.
        for (std::uint16_t index = 0; index < receiving->header.chunks && resend.indexes.size() < maxResendIndices;
             ++index) {
            if (!receiving->chunks.contains(index)) resend.indexes.push_back(index);
        }
        receiving->resendRequested = true;
        receiving->lastNewChunk = now;
        return {sendTo(*id, std::move(resend))};
    }
    // The serving role times out without a word: the requester times out on its own.
    const auto* building = std::get_if<Building>(&state_);
    // Idle returned early above, and the requester's two states were handled, so only Building or
    // Sending can remain here.
    const ContinuousInstant started = building ? building->requestArrived : std::get<Sending>(state_).started;
    if (now - started < transferTimeout) return {};
    state_ = Idle{};
    return {Action::failed(Failure::timedOut)};
}

ReportTransfer::Actions ReportTransfer::cancel() {
    const auto id = activeID();
    if (!id) return {};
    // Only the requester reports cancelled. The server just tells the peer, whose own request then
    // ends.
    const bool requesting = std::holds_alternative<AwaitingHeader>(state_) || std::holds_alternative<Receiving>(state_);
    state_ = Idle{};
    if (!requesting) return {sendTo(*id, ReportPacket::Cancel{})};
    return {sendTo(*id, ReportPacket::Cancel{}), Action::failed(Failure::cancelled)};
}

ReportTransfer::Actions ReportTransfer::refuse(std::uint32_t id) {
    // Outside Building under this id, the call does nothing and sends no cancel.
    if (!stateFor<Building>(id)) return {};
    state_ = Idle{};
    return {sendTo(id, ReportPacket::Cancel{}), Action::failed(Failure::tooLarge)};
}

ReportTransfer::Actions ReportTransfer::startSending(std::span<const std::uint8_t> payload, std::uint32_t id,
                                                     Date wallClock, std::int64_t chunkSize, ContinuousInstant now) {
    const auto* building = stateFor<Building>(id);
    if (!building) return {};
    const ContinuousInstant requestArrived = building->requestArrived;
    // An empty payload could never arrive: the peer refuses a chunk without bytes.
    if (payload.empty() || payload.size() > maxPayloadBytes || chunkSize <= 0) return refuse(id);
    const auto size = static_cast<std::uint64_t>(chunkSize);
    // The count rounds up: 10,000 bytes in 4096-byte chunks gives 2 + 1 = 3 chunks of 4096, 4096
    // and 1808 bytes.
    const std::uint64_t count = payload.size() / size + (payload.size() % size != 0 ? 1 : 0);
    // This test comes before any copying, so an oversized count costs nothing.
    if (count > maxChunks) return refuse(id);

    std::vector<Chunk> chunks;
    chunks.reserve(count);
    for (std::uint64_t offset = 0; offset < payload.size(); offset += size) {
        const auto piece = payload.subspan(offset, std::min<std::uint64_t>(size, payload.size() - offset));
        chunks.emplace_back(piece.begin(), piece.end());
    }
    // The build time goes in the header, so the requester can subtract it from the round trip when
    // it estimates the clock.
    const double builtMillis = (now - requestArrived).count() * 1000;
    const Header header{
        .total = static_cast<std::uint32_t>(payload.size()),
        .chunks = static_cast<std::uint16_t>(count),
        .crc = CRC32::checksum(payload),
        .clockMillis = roundedInt<std::int64_t>(wallClock.unixSeconds() * 1000),
        .builtMillis = saturatingCast<std::uint32_t>(std::min(builtMillis, mostBuildMillis)),
    };

    Actions actions{sendTo(id, header)};
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        actions.push_back(sendTo(id, ReportPacket::Chunk{static_cast<std::uint16_t>(index), chunks[index]}));
    }
    // The chunks stay in Sending so a Resend can repeat them by index until the Ack arrives.
    state_ = Sending{id, std::move(chunks), header, requestArrived};
    return actions;
}

}  // namespace VelmorandCore
