#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/reports/ReportMissing.hpp"
#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/reports/ReportTransfer.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// What came back for one request of this side: the other half with the clock measured on
// the way, or why it is missing.
struct ReportOutcome {
    std::optional<ReportSection> section;
    std::optional<ReportMissing> missing;
    std::optional<ClockEstimate> clock;

    static ReportOutcome success(ReportSection section, ClockEstimate clock) {
        return {std::move(section), std::nullopt, clock};
    }
    static ReportOutcome without(ReportMissing missing) { return {std::nullopt, missing, std::nullopt}; }

    bool operator==(const ReportOutcome&) const = default;
};

// What the session's owner carries out, in order.
struct ReportEffect {
    struct Send {  // encode with this side's marker and queue for the link
        ReportPacket packet;
        bool operator==(const Send&) const = default;
    };
    struct BuildSection {  // build this device's half and hand it to sendSection with this id
        std::uint32_t id;
        bool operator==(const BuildSection&) const = default;
    };
    struct Finished {  // this side's request is over
        ReportOutcome outcome;
        bool operator==(const Finished&) const = default;
    };
    struct DropQueuedChunks {  // the transfer ended: report packets not yet sent are dropped
        bool operator==(const DropQueuedChunks&) const = default;
    };

    std::variant<Send, BuildSection, Finished, DropQueuedChunks> value;

    static ReportEffect send(ReportPacket packet) { return {Send{std::move(packet)}}; }
    static ReportEffect buildSection(std::uint32_t id) { return {BuildSection{id}}; }
    static ReportEffect finished(ReportOutcome outcome) { return {Finished{std::move(outcome)}}; }
    static ReportEffect dropQueuedChunks() { return {DropQueuedChunks{}}; }

    bool operator==(const ReportEffect&) const = default;
};
using ReportEffects = std::vector<ReportEffect>;

// One device's side of the problem-report exchange: asks the peer for its half (one request
// at a time, one more queued), answers the peer's requests, and turns its transfer's actions
// into effects. Each request of this side ends in exactly one `finished`, except a queued
// one dropped by cancel; a link that ends covers a running and a queued request with one.
// `now` is continuous time; the wall clock is passed where clocks are stamped or measured.
class ReportSession {
public:
    static constexpr Seconds queueTimeout{40};

    // Ids step by one from the first and skip 0 (a first id of 0 starts at 1).
    explicit ReportSession(std::uint32_t firstID);

    ReportEffects request(std::optional<ProtocolHello> peer, bool connected, ContinuousInstant now);
    ReportEffects receive(const ReportPacket& packet, Date wallClock, ContinuousInstant now);
    ReportEffects tick(ContinuousInstant now);
    // The owner's answer to buildSection, with the largest chunk the link carries.
    ReportEffects sendSection(const ReportSection& section, std::uint32_t id, Date wallClock, ContinuousInstant now,
                              std::int64_t chunkSize);
    // The user abandoned the report; a queued request ends without an outcome.
    ReportEffects cancel();
    ReportEffects peerDisconnected();

    // True while the transfer runs or a request waits.
    bool isActive() const { return !transfer_.isIdle() || queued_.has_value(); }
    bool isRequesting() const { return requesting_; }
    std::uint32_t nextID() const { return nextID_; }
    const ReportTransfer& transfer() const { return transfer_; }

    bool operator==(const ReportSession&) const = default;

private:
    struct QueuedRequest {
        ProtocolHello peer;
        ContinuousInstant since;
        bool operator==(const QueuedRequest&) const = default;
    };

    ReportEffects start(ProtocolHello peer, ContinuousInstant now);
    ReportEffects effects(ReportTransfer::Actions actions);

    ReportTransfer transfer_;
    // From sending this side's request until its outcome is reported.
    bool requesting_ = false;
    std::uint32_t nextID_;
    std::optional<QueuedRequest> queued_;
};

}  // namespace VelmorandCore
