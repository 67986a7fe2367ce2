#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "VelmorandCore/link/ProtocolHello.hpp"
#include "VelmorandCore/link/ReportPacket.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Moves one compressed report half between the devices in report packets. The requesting
// role asks, collects the chunks, asks once for missing ones and checks length and CRC-32;
// the serving role answers with a header and the chunks. A pure state machine: each
// operation takes the continuous time (it counts through sleep) and returns the actions to
// carry out, in order. It never picks the direction marker: the owner's encoder does.
class ReportTransfer {
public:
    static constexpr std::size_t maxPayloadBytes = 49'152;
    static constexpr std::size_t maxChunks = 1000;
    static constexpr Seconds headerTimeout{20};
    // Both roles count it from the request: the requester from sending it, the server from
    // receiving it.
    static constexpr Seconds transferTimeout{40};
    static constexpr Seconds resendAfter{6};
    static constexpr std::size_t maxResendIndices = ReportPacket::maxResendCount;
    // What an encoded half may take (used by the session).
    static constexpr std::int64_t sectionBudget = 16'384;

    enum class Failure {
        peerTooOld,  // no hello from the peer, or one below version 10
        busy,        // asked to request while a transfer runs
        peerBusy,    // the peer answered the request with busy
        timedOut,
        badChecksum,  // every chunk came, but the length or CRC-32 is wrong (or the half unreadable)
        peerCancelled,
        tooLarge,   // a header out of bounds, or a payload that cannot be sent
        cancelled,  // this side gave up its request
    };

    // A payload that passed the checks, and the peer's wall clock as measured on the way.
    struct Delivery {
        std::vector<std::uint8_t> payload;
        Seconds clockOffset{0};  // how far the peer's wall clock is ahead of ours; negative when behind
        Seconds uncertainty{0};  // half the exchange time, never negative

        bool operator==(const Delivery&) const = default;
    };

    struct Action {
        struct Send {  // write this packet to the peer
            ReportPacket packet;
            bool operator==(const Send&) const = default;
        };
        struct BuildSection {  // the peer asked for this device's half under this id
            std::uint32_t id;
            bool operator==(const BuildSection&) const = default;
        };
        struct Completed {
            Delivery delivery;
            bool operator==(const Completed&) const = default;
        };
        struct Failed {
            Failure failure;
            bool operator==(const Failed&) const = default;
        };
        struct Sent {  // the served payload was acknowledged as good
            bool operator==(const Sent&) const = default;
        };

        std::variant<Send, BuildSection, Completed, Failed, Sent> value;

        static Action send(ReportPacket packet) { return {Send{std::move(packet)}}; }
        static Action buildSection(std::uint32_t id) { return {BuildSection{id}}; }
        static Action completed(Delivery delivery) { return {Completed{std::move(delivery)}}; }
        static Action failed(Failure failure) { return {Failed{failure}}; }
        static Action sent() { return {Sent{}}; }

        bool operator==(const Action&) const = default;
    };
    using Actions = std::vector<Action>;

    // Starts the requesting role; refused while the peer's hello is missing or too old, or
    // while a transfer runs (both leave the state as it was).
    Actions request(std::uint32_t id, std::optional<ProtocolHello> peer, ContinuousInstant now);
    // One packet from the peer. Packets for another id, the wrong state, out-of-range
    // indices and repeats change nothing.
    Actions receive(const ReportPacket& packet, Date wallClock, ContinuousInstant now);
    // Time-outs and the one resend request; about once a second.
    Actions tick(ContinuousInstant now);
    // Ends whatever runs and tells the peer.
    Actions cancel();
    // The answer to the peer's request once this device's half is built: the header, then
    // every chunk. Nothing unless building under this id.
    Actions startSending(std::span<const std::uint8_t> payload, std::uint32_t id, Date wallClock,
                         std::int64_t chunkSize, ContinuousInstant now);
    // Ends a build under this id whose half cannot be sent at all, as a payload that is too
    // large would. Nothing unless building under this id.
    Actions refuse(std::uint32_t id);

    bool isIdle() const { return std::holds_alternative<Idle>(state_); }
    std::optional<std::uint32_t> activeID() const;

    bool operator==(const ReportTransfer&) const = default;

private:
    using Header = ReportPacket::Header;
    using Chunk = std::vector<std::uint8_t>;

    struct AwaitingHeader {
        std::uint32_t id;
        ContinuousInstant requestSent;
        ContinuousInstant started;
        bool operator==(const AwaitingHeader&) const = default;
    };
    struct Receiving {
        std::uint32_t id;
        Header header;
        std::map<std::uint16_t, Chunk> chunks;  // keyed, so repeats and gaps show without a scan
        ContinuousInstant started;
        ContinuousInstant lastNewChunk;
        bool resendRequested;
        Seconds clockOffset;
        Seconds uncertainty;
        bool operator==(const Receiving&) const = default;
    };
    struct Building {
        std::uint32_t id;
        ContinuousInstant requestArrived;
        bool operator==(const Building&) const = default;
    };
    struct Sending {
        std::uint32_t id;
        std::vector<Chunk> chunks;
        Header header;
        ContinuousInstant started;
        bool operator==(const Sending&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };

    template <class State>
    State* stateFor(std::uint32_t id) {
        auto* state = std::get_if<State>(&state_);
        return state && state->id == id ? state : nullptr;
    }

    Actions on(const ReportPacket::Header& header, std::uint32_t id, Date wallClock, ContinuousInstant now);
    Actions on(const ReportPacket::Chunk& chunk, std::uint32_t id, Date wallClock, ContinuousInstant now);
    Actions on(const ReportPacket::Resend& resend, std::uint32_t id, Date wallClock, ContinuousInstant now);
    Actions on(const ReportPacket::Ack& ack, std::uint32_t id, Date wallClock, ContinuousInstant now);
    Actions on(const ReportPacket::Request& request, std::uint32_t id, Date wallClock, ContinuousInstant now);
    Actions on(const ReportPacket::Cancel& cancel, std::uint32_t id, Date wallClock, ContinuousInstant now);
    Actions on(const ReportPacket::Busy& busy, std::uint32_t id, Date wallClock, ContinuousInstant now);

    std::variant<AwaitingHeader, Receiving, Building, Sending, Idle> state_ = Idle{};
    // Ids this value is done with, in either role; a peer request for one is ignored.
    std::set<std::uint32_t> finished_;
};

template <>
struct EnumTable<ReportTransfer::Failure> {
    using Failure = ReportTransfer::Failure;
    static constexpr TextCase<Failure> cases[] = {
        {Failure::peerTooOld, "peerTooOld"},   {Failure::busy, "busy"},
        {Failure::peerBusy, "peerBusy"},       {Failure::timedOut, "timedOut"},
        {Failure::badChecksum, "badChecksum"}, {Failure::peerCancelled, "peerCancelled"},
        {Failure::tooLarge, "tooLarge"},       {Failure::cancelled, "cancelled"},
    };
};

}  // namespace VelmorandCore
