#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "VelmorandCore/reports/ReportTransfer.hpp"
#include "VelmorandCore/support/CRC32.hpp"
#include "common/TestSupport.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Action = ReportTransfer::Action;
using Actions = ReportTransfer::Actions;
using Failure = ReportTransfer::Failure;
using Header = ReportPacket::Header;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t id = 7;
constexpr ProtocolHello hello10{10, 0};
const Date wall = Date::fromUnix(1'700'000'000);

ReportPacket packet(ReportPacket::Body body, std::uint32_t transfer = id) { return {transfer, std::move(body)}; }
Action send(ReportPacket::Body body, std::uint32_t transfer = id) {
    return Action::send(packet(std::move(body), transfer));
}
Action failed(Failure failure) { return Action::failed(failure); }

Bytes payloadOf(std::size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

Header headerFor(const Bytes& payload, std::uint16_t chunks) {
    return {static_cast<std::uint32_t>(payload.size()), chunks, CRC32::checksum(payload), 0, 0};
}

ReportPacket::Chunk chunkOf(const Bytes& payload, std::size_t size, std::uint16_t index) {
    const std::size_t from = index * size;
    const std::size_t to = std::min(payload.size(), from + size);
    return {index, Bytes(payload.begin() + std::ptrdiff_t(from), payload.begin() + std::ptrdiff_t(to))};
}

// A requester that asked at 100 and took the header at 101.
ReportTransfer receiving(const Header& header) {
    ReportTransfer transfer;
    transfer.request(id, hello10, ct(100));
    transfer.receive(packet(header), wall, ct(101));
    return transfer;
}

// A server that took the request at 100 and is building.
ReportTransfer building() {
    ReportTransfer transfer;
    transfer.receive(packet(ReportPacket::Request{}), wall, ct(100));
    return transfer;
}

ReportTransfer sending(const Bytes& payload, std::int64_t chunkSize) {
    auto transfer = building();
    transfer.startSending(payload, id, wall, chunkSize, ct(101));
    return transfer;
}

}  // namespace

TEST(ReportTransfer, OneExchangeInBothRoles) {
    ReportTransfer requester;
    ReportTransfer server;
    EXPECT_TRUE(requester.isIdle());
    EXPECT_EQ(requester.activeID(), std::nullopt);

    EXPECT_EQ(requester.request(id, hello10, ct(100)), Actions{send(ReportPacket::Request{})});
    EXPECT_EQ(requester.activeID(), id);
    EXPECT_EQ(server.receive(packet(ReportPacket::Request{}), wall, ct(500)), Actions{Action::buildSection(id)});
    EXPECT_EQ(server.activeID(), id);

    const Bytes payload = payloadOf(25);
    const Date serverWall = wall + Seconds(30.25);
    const auto sent = server.startSending(payload, id, serverWall, 10, ct(501.5));
    const Header header{25, 3, CRC32::checksum(payload), 1'700'000'030'250, 1500};
    EXPECT_EQ(sent, (Actions{send(header), send(chunkOf(payload, 10, 0)), send(chunkOf(payload, 10, 1)),
                             send(chunkOf(payload, 10, 2))}));

    // Request at 100, header at 103.5: the exchange took 3.5 s, 1.5 s of it building.
    EXPECT_EQ(requester.receive(packet(header), wall + Seconds(3.5), ct(103.5)), Actions{});
    EXPECT_EQ(requester.receive(packet(chunkOf(payload, 10, 2)), wall, ct(104)), Actions{});
    EXPECT_EQ(requester.receive(packet(chunkOf(payload, 10, 0)), wall, ct(104)), Actions{});
    EXPECT_EQ(requester.receive(packet(chunkOf(payload, 10, 1)), wall, ct(104)),
              (Actions{send(ReportPacket::Ack{true}), Action::completed({payload, Seconds(27.75), Seconds(1.0)})}));
    EXPECT_TRUE(requester.isIdle());

    EXPECT_EQ(server.receive(packet(ReportPacket::Ack{true}), wall, ct(505)), Actions{Action::sent()});
    EXPECT_TRUE(server.isIdle());
    // Served once: a late repeat of the request is ignored, not answered busy.
    EXPECT_EQ(server.receive(packet(ReportPacket::Request{}), wall, ct(506)), Actions{});
    // So is a request for the id this side fetched.
    EXPECT_EQ(requester.receive(packet(ReportPacket::Request{}), wall, ct(506)), Actions{});
}

TEST(ReportTransfer, RequestNeedsARecentPeerAndAnIdleTransfer) {
    ReportTransfer transfer;
    EXPECT_EQ(transfer.request(id, std::nullopt, ct(0)), Actions{failed(Failure::peerTooOld)});
    EXPECT_EQ(transfer.request(id, ProtocolHello{9, 0}, ct(0)), Actions{failed(Failure::peerTooOld)});
    EXPECT_TRUE(transfer.isIdle());
    EXPECT_EQ(transfer.request(id, hello10, ct(0)), Actions{send(ReportPacket::Request{})});
    const auto running = transfer;
    EXPECT_EQ(transfer.request(8, hello10, ct(1)), Actions{failed(Failure::busy)});
    EXPECT_EQ(transfer.request(8, ProtocolHello{9, 0}, ct(1)), Actions{failed(Failure::peerTooOld)});
    EXPECT_EQ(transfer, running);
}

TEST(ReportTransfer, ClockOffsetFromTheHeader) {
    struct Case {
        std::uint32_t builtMillis;
        std::int64_t clockMillis;
        double uncertainty, offset;
    };
    const Case cases[] = {
        {1000, 1'700'000'010'000, 1.0, 11.0},  // 3 s exchange, 1 s of it building
        {0, 1'699'999'990'500, 1.5, -8.0},     // the peer's clock is behind
        {5000, 1'700'000'010'000, 0.0, 10.0},  // building took longer than the exchange
    };
    for (const auto& c : cases) {
        ReportTransfer transfer;
        transfer.request(id, hello10, ct(100));
        const Bytes payload = payloadOf(3);
        Header header = headerFor(payload, 1);
        header.builtMillis = c.builtMillis;
        header.clockMillis = c.clockMillis;
        transfer.receive(packet(header), Date::fromUnix(1'700'000'000), ct(103));
        const auto done = transfer.receive(packet(chunkOf(payload, 3, 0)), wall, ct(104));
        ASSERT_EQ(done.size(), 2u);
        EXPECT_EQ(done[1], Action::completed({payload, Seconds(c.offset), Seconds(c.uncertainty)})) << c.builtMillis;
    }
}

TEST(ReportTransfer, HeaderBounds) {
    struct Case {
        std::uint32_t total;
        std::uint16_t chunks;
        bool accepted;
    };
    const Case cases[] = {
        {49'152, 1000, true}, {49'153, 1, false}, {100, 0, false}, {49'152, 1001, false},
        {1, 1, true},         {5, 6, false},      {0, 1, false},   {0, 0, false},
    };
    for (const auto& c : cases) {
        ReportTransfer transfer;
        transfer.request(id, hello10, ct(100));
        const auto actions = transfer.receive(packet(Header{c.total, c.chunks, 0, 0, 0}), wall, ct(101));
        if (c.accepted) {
            EXPECT_EQ(actions, Actions{}) << c.total << "/" << c.chunks;
            EXPECT_EQ(transfer.activeID(), id);
        } else {
            EXPECT_EQ(actions, (Actions{send(ReportPacket::Cancel{}), failed(Failure::tooLarge)}))
                << c.total << "/" << c.chunks;
            EXPECT_TRUE(transfer.isIdle());
            // Not finished: the peer may still ask under this id.
            EXPECT_EQ(transfer.receive(packet(ReportPacket::Request{}), wall, ct(102)),
                      Actions{Action::buildSection(id)});
        }
    }
}

TEST(ReportTransfer, StrayPacketsChangeNothing) {
    const Bytes payload = payloadOf(30);
    const Header header = headerFor(payload, 3);
    const ReportTransfer waiting = [] {
        ReportTransfer transfer;
        transfer.request(id, hello10, ct(100));
        return transfer;
    }();
    const ReportTransfer collecting = receiving(header);
    const ReportTransfer serving = sending(payload, 10);
    struct Case {
        const char* what;
        const ReportTransfer& transfer;
        ReportPacket packet;
    };
    const Case cases[] = {
        {"chunk before the header", waiting, packet(chunkOf(payload, 10, 0))},
        {"header for another id", waiting, packet(header, 8)},
        {"ack while requesting", waiting, packet(ReportPacket::Ack{true})},
        {"resend while requesting", waiting, packet(ReportPacket::Resend{{0}})},
        {"second header", collecting, packet(Header{1, 1, 0, 0, 0})},
        {"chunk index equal to the count", collecting, packet(ReportPacket::Chunk{3, {1}})},
        {"chunk without bytes", collecting, packet(ReportPacket::Chunk{0, {}})},
        {"chunk for another id", collecting, packet(chunkOf(payload, 10, 0), 8)},
        {"busy after the header", collecting, packet(ReportPacket::Busy{})},
        {"cancel for another id", collecting, packet(ReportPacket::Cancel{}, 8)},
        {"repeated request while sending", serving, packet(ReportPacket::Request{})},
        {"ack for another id", serving, packet(ReportPacket::Ack{true}, 8)},
        {"header while sending", serving, packet(header)},
        {"busy while sending", serving, packet(ReportPacket::Busy{})},
    };
    for (const auto& c : cases) {
        auto transfer = c.transfer;
        EXPECT_EQ(transfer.receive(c.packet, wall, ct(102)), Actions{}) << c.what;
        EXPECT_EQ(transfer, c.transfer) << c.what;
    }
    ReportTransfer idle;
    for (const auto& body : {ReportPacket::Body{ReportPacket::Cancel{}}, ReportPacket::Body{ReportPacket::Busy{}},
                             ReportPacket::Body{ReportPacket::Ack{true}}, ReportPacket::Body{header}}) {
        EXPECT_EQ(idle.receive(packet(body), wall, ct(1)), Actions{});
        EXPECT_TRUE(idle.isIdle());
    }
}

TEST(ReportTransfer, ResendOnceForALostChunk) {
    const Bytes payload = payloadOf(100);
    auto deliverAllBut = [&](ReportTransfer& transfer, std::uint16_t lost) {
        for (std::uint16_t i = 0; i < 10; ++i) {
            if (i != lost) transfer.receive(packet(chunkOf(payload, 10, i)), wall, ct(102));
        }
    };
    // Lost once: one resend of [3] 6 s after the last new chunk; a repeat does not put it off.
    auto once = receiving(headerFor(payload, 10));
    deliverAllBut(once, 3);
    EXPECT_EQ(once.receive(packet(chunkOf(payload, 10, 5)), wall, ct(105)), Actions{});
    EXPECT_EQ(once.tick(ct(107.9)), Actions{});
    EXPECT_EQ(once.tick(ct(108)), Actions{send(ReportPacket::Resend{{3}})});
    const auto done = once.receive(packet(chunkOf(payload, 10, 3)), wall, ct(109));
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0], send(ReportPacket::Ack{true}));

    // Lost twice: no second resend; the transfer times out 40 s after the request.
    auto twice = receiving(headerFor(payload, 10));
    deliverAllBut(twice, 3);
    EXPECT_EQ(twice.tick(ct(108)), Actions{send(ReportPacket::Resend{{3}})});
    for (double t = 109; t < 140; t += 1) EXPECT_EQ(twice.tick(ct(t)), Actions{}) << t;
    EXPECT_EQ(twice.tick(ct(139.999)), Actions{});
    EXPECT_EQ(twice.tick(ct(140)), (Actions{send(ReportPacket::Cancel{}), failed(Failure::timedOut)}));
    EXPECT_TRUE(twice.isIdle());
}

TEST(ReportTransfer, ResendListsTheFortyLowestMissing) {
    const Bytes payload = payloadOf(200);
    auto transfer = receiving(headerFor(payload, 200));
    for (std::uint16_t i = 0; i < 200; i += 2) {
        if (i < 50 || i >= 150) transfer.receive(packet(chunkOf(payload, 1, i)), wall, ct(101));
        transfer.receive(packet(chunkOf(payload, 1, std::uint16_t(i + 1))), wall, ct(101));
    }
    ReportPacket::Resend expected;
    for (std::uint16_t i = 50; i < 130; i += 2) expected.indexes.push_back(i);
    EXPECT_EQ(transfer.tick(ct(107)), Actions{send(expected)});
}

TEST(ReportTransfer, ServerAnswersResendWithValidIndicesOnly) {
    const Bytes payload = payloadOf(25);
    auto transfer = sending(payload, 10);
    EXPECT_EQ(transfer.receive(packet(ReportPacket::Resend{{2, 3, 0, 2, 900}}), wall, ct(102)),
              (Actions{send(chunkOf(payload, 10, 2)), send(chunkOf(payload, 10, 0)), send(chunkOf(payload, 10, 2))}));
    EXPECT_EQ(transfer.receive(packet(ReportPacket::Resend{{3, 4}}), wall, ct(102)), Actions{});
    EXPECT_EQ(transfer.receive(packet(ReportPacket::Resend{}), wall, ct(102)), Actions{});
    EXPECT_EQ(transfer.activeID(), id);
}

TEST(ReportTransfer, ChecksOfTheJoinedPayload) {
    const Bytes payload = payloadOf(20);
    Header wrongCrc = headerFor(payload, 2);
    wrongCrc.crc ^= 1;
    Header wrongLength = headerFor(payload, 2);
    wrongLength.total = 21;
    for (const Header& header : {wrongCrc, wrongLength}) {
        auto transfer = receiving(header);
        transfer.receive(packet(chunkOf(payload, 10, 0)), wall, ct(102));
        EXPECT_EQ(transfer.receive(packet(chunkOf(payload, 10, 1)), wall, ct(102)),
                  (Actions{send(ReportPacket::Ack{false}), failed(Failure::badChecksum)}));
        EXPECT_TRUE(transfer.isIdle());
        EXPECT_EQ(transfer.receive(packet(ReportPacket::Request{}), wall, ct(103)), Actions{});
    }
}

TEST(ReportTransfer, RequestsFromThePeerWhileBusy) {
    const Bytes payload = payloadOf(25);
    // Another id while requesting or serving: busy under the peer's id, nothing else changes.
    ReportTransfer requesting;
    requesting.request(id, hello10, ct(100));
    auto serving = sending(payload, 10);
    for (ReportTransfer* transfer : {&requesting, &serving}) {
        const auto before = *transfer;
        EXPECT_EQ(transfer->receive(packet(ReportPacket::Request{}, 99), wall, ct(102)),
                  Actions{send(ReportPacket::Busy{}, 99)});
        EXPECT_EQ(*transfer, before);
    }
    // The same id while building is the request in progress.
    auto build = building();
    EXPECT_EQ(build.receive(packet(ReportPacket::Request{}), wall, ct(101)), Actions{});
}

TEST(ReportTransfer, AcknowledgementsEndTheServingRole) {
    const Bytes payload = payloadOf(25);
    auto good = sending(payload, 10);
    EXPECT_EQ(good.receive(packet(ReportPacket::Ack{true}), wall, ct(102)), Actions{Action::sent()});
    auto bad = sending(payload, 10);
    EXPECT_EQ(bad.receive(packet(ReportPacket::Ack{false}), wall, ct(102)), Actions{});
    EXPECT_TRUE(bad.isIdle());
    EXPECT_EQ(bad.receive(packet(ReportPacket::Request{}), wall, ct(103)), Actions{});
}

TEST(ReportTransfer, StartSendingRefusals) {
    struct Case {
        std::size_t size;
        std::int64_t chunkSize;
        std::size_t chunks;  // 0: refused
    };
    const Case cases[] = {
        {49'152, 49, 0}, {49'152, 50, 984}, {49'153, 1000, 0}, {10, 0, 0},         {10, -5, 0},
        {0, 10, 0},      {1000, 1, 1000},   {1001, 1, 0},      {10, INT64_MAX, 1}, {10, 3, 4},
    };
    for (const auto& c : cases) {
        auto transfer = building();
        const auto actions = transfer.startSending(payloadOf(c.size), id, wall, c.chunkSize, ct(101));
        if (c.chunks == 0) {
            EXPECT_EQ(actions, (Actions{send(ReportPacket::Cancel{}), failed(Failure::tooLarge)}))
                << c.size << " at " << c.chunkSize;
            EXPECT_TRUE(transfer.isIdle());
        } else {
            EXPECT_EQ(actions.size(), c.chunks + 1) << c.size << " at " << c.chunkSize;
            EXPECT_EQ(transfer.activeID(), id);
        }
    }
    // Only while building under this id.
    ReportTransfer idle;
    EXPECT_EQ(idle.startSending(payloadOf(10), id, wall, 5, ct(1)), Actions{});
    auto other = building();
    EXPECT_EQ(other.startSending(payloadOf(10), 8, wall, 5, ct(1)), Actions{});
    EXPECT_EQ(other.refuse(8), Actions{});
    other.receive(packet(ReportPacket::Cancel{}), wall, ct(101));
    EXPECT_EQ(other.startSending(payloadOf(10), id, wall, 5, ct(102)), Actions{});
}

TEST(ReportTransfer, HeaderStamps) {
    struct Case {
        double builtAt;  // the request came at 100
        double wallUnix;
        std::uint32_t builtMillis;
        std::int64_t clockMillis;
    };
    const Case cases[] = {
        {101.2345, 1'700'000'000.25, 1234, 1'700'000'000'250},
        {99, 1'700'000'000.2506, 0, 1'700'000'000'251},  // the clock went back: 0
        {100 + 4'000'000.5, 0, 4'000'000'000, 0},        // capped
        {100 + 5e9, -1.25, 4'000'000'000, -1250},
        {kNaN, kNaN, 0, 0},
    };
    for (const auto& c : cases) {
        auto transfer = building();
        const auto actions = transfer.startSending(payloadOf(5), id, Date::fromUnix(c.wallUnix), 5, ct(c.builtAt));
        ASSERT_FALSE(actions.empty());
        const auto& header = std::get<ReportPacket::Header>(std::get<Action::Send>(actions[0].value).packet.body);
        EXPECT_EQ(header.builtMillis, c.builtMillis) << c.builtAt;
        EXPECT_EQ(header.clockMillis, c.clockMillis) << c.wallUnix;
    }
}

TEST(ReportTransfer, TimeOutsAreAtLeastAndLeaveNoFinishedID) {
    const Bytes payload = payloadOf(25);
    const Actions withCancel{send(ReportPacket::Cancel{}), failed(Failure::timedOut)};
    const Actions silent{failed(Failure::timedOut)};
    ReportTransfer waiting;
    waiting.request(id, hello10, ct(100));
    struct Case {
        const char* state;
        ReportTransfer transfer;
        double due;
        Actions actions;
    };
    Case cases[] = {
        {"awaiting the header", waiting, 120, withCancel},
        {"receiving", receiving(headerFor(payload, 3)), 140, withCancel},
        {"building", building(), 140, silent},
        {"sending", sending(payload, 10), 140, silent},
    };
    for (auto& c : cases) {
        auto& transfer = c.transfer;
        // Ticks up to the due time do nothing (the receiver's one resend aside).
        for (double t = 101; t < c.due; t += 1) {
            const auto actions = transfer.tick(ct(t));
            if (!actions.empty()) {
                EXPECT_TRUE(std::holds_alternative<Action::Send>(actions[0].value)) << c.state;
            }
        }
        EXPECT_EQ(transfer.tick(ct(c.due - 0.001)), Actions{}) << c.state;
        EXPECT_EQ(transfer.tick(ct(c.due)), c.actions) << c.state;
        EXPECT_TRUE(transfer.isIdle()) << c.state;
        EXPECT_EQ(transfer.receive(packet(ReportPacket::Request{}), wall, ct(c.due + 1)),
                  Actions{Action::buildSection(id)})
            << c.state;
    }
    ReportTransfer idle;
    EXPECT_EQ(idle.tick(ct(1e9)), Actions{});
}

TEST(ReportTransfer, CancelInEachState) {
    const Bytes payload = payloadOf(25);
    ReportTransfer waiting;
    waiting.request(id, hello10, ct(100));
    const Actions requesterCancel{send(ReportPacket::Cancel{}), failed(Failure::cancelled)};
    const Actions serverCancel{send(ReportPacket::Cancel{})};
    struct Case {
        const char* state;
        ReportTransfer transfer;
        Actions local;
    };
    const Case cases[] = {
        {"awaiting the header", waiting, requesterCancel},
        {"receiving", receiving(headerFor(payload, 3)), requesterCancel},
        {"building", building(), serverCancel},
        {"sending", sending(payload, 10), serverCancel},
        {"idle", ReportTransfer{}, {}},
    };
    for (const auto& c : cases) {
        auto local = c.transfer;
        EXPECT_EQ(local.cancel(), c.local) << c.state;
        EXPECT_TRUE(local.isIdle()) << c.state;
        auto byPeer = c.transfer;
        const Actions peer = c.local.empty() ? Actions{} : Actions{failed(Failure::peerCancelled)};
        EXPECT_EQ(byPeer.receive(packet(ReportPacket::Cancel{}), wall, ct(102)), peer) << c.state;
        EXPECT_TRUE(byPeer.isIdle()) << c.state;
    }
}

TEST(ReportTransfer, PeerBusyEndsTheRequest) {
    ReportTransfer transfer;
    transfer.request(id, hello10, ct(100));
    EXPECT_EQ(transfer.receive(packet(ReportPacket::Busy{}, 8), wall, ct(101)), Actions{});
    EXPECT_EQ(transfer.receive(packet(ReportPacket::Busy{}), wall, ct(101)), Actions{failed(Failure::peerBusy)});
    EXPECT_TRUE(transfer.isIdle());
}
