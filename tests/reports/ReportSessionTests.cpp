/*
 * Exercises ReportSession, which runs one report exchange at a time over ReportTransfer packets
 * and returns its work as lists of effects: packets to send, dropping queued chunks, building a
 * section, and finished outcomes. As requester it sends Request, takes a Header and chunks,
 * acknowledges them, and finishes with the peer's half and a clock estimate. As server it answers
 * a peer Request with buildSection, then sends through sendSection. A request made while busy is
 * queued; at most one waits, and a newer request replaces it. tick(ct(...)) drives the time-outs
 * the tests pin down: 20 s for a header, 40 s for completion, 40 s for a serving exchange from its
 * Request, and 40 s for a queued request; it also starts the queued request.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "VelmorandCore/reports/ReportSession.hpp"
#include "VelmorandCore/support/CRC32.hpp"
#include "common/TestSupport.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Failure = ReportTransfer::Failure;
using Bytes = std::vector<std::uint8_t>;

// The id of the first request a session sends.
constexpr std::uint32_t firstID = 5;
// Peer protocol version 10 is accepted, while version 9 is refused as too old below.
constexpr ProtocolHello hello10{10, 0};
// The local wall clock at which packets are received.
const Date wall = Date::fromUnix(1'700'000'000);
// Discards chunks still queued for sending once an exchange ends.
const ReportEffect drop = ReportEffect::dropQueuedChunks();
// A small section whose compressed form fits the section budget. The success test expects it back
// unchanged.
const ReportSection phoneHalf{ReportSide::iPhone, {{"Phone", {"iOS 18", "Velmorand 3.1"}}}, {{wall, "woke"}}, {"n"}};

// Wraps a packet body and an id into a send effect, using firstID unless told otherwise.
ReportEffect send(ReportPacket::Body body, std::uint32_t id = firstID) {
    return ReportEffect::send({id, std::move(body)});
}
// An outcome without the peer's half, stating why the half is missing.
ReportEffect finished(ReportMissing missing) { return ReportEffect::finished(ReportOutcome::without(missing)); }
ReportEffect failedWith(Failure failure) { return finished(ReportMissing::failed(failure)); }

// The phone's side of one exchange: its transfer took the request at 200 and sends `payload`
// at 201 with its wall clock at `peerWall`.
std::vector<ReportPacket> served(const Bytes& payload, std::uint32_t id = firstID,
                                 Date peerWall = Date::fromUnix(1'700'000'010)) {
    // A real ReportTransfer plays the phone. It takes the Request at 200 and sends in 20-byte
    // chunks at 201, so its header reports 1 s of building. Every action is read as a Send;
    // std::get throws if any is not.
    ReportTransfer phone;
    phone.receive({id, ReportPacket::Request{}}, peerWall, ct(200));
    std::vector<ReportPacket> packets;
    for (auto& action : phone.startSending(payload, id, peerWall, 20, ct(201))) {
        packets.push_back(std::get<ReportTransfer::Action::Send>(action.value).packet);
    }
    return packets;
}

// Feeds the packets and gives what the last one returned.
ReportEffects deliver(ReportSession& session, const std::vector<ReportPacket>& packets, Date at,
                      ContinuousInstant now) {
    // Only the effects of the last packet are returned, so tests check just the final result.
    ReportEffects last;
    for (const auto& packet : packets) last = session.receive(packet, at, now);
    return last;
}

// A session that sent its Request at 100.
ReportSession requesting(std::uint32_t first = firstID) {
    ReportSession session(first);
    session.request(hello10, true, ct(100));
    return session;
}

// Serving the peer's request `id`, which came at 100.
ReportSession serving(std::uint32_t id = 77) {
    // The buildSection effect this returns is ignored; the session is left serving request `id`.
    ReportSession session(firstID);
    session.receive({id, ReportPacket::Request{}}, wall, ct(100));
    return session;
}

std::size_t finishedCount(const ReportEffects& effects) {
    return std::size_t(std::count_if(effects.begin(), effects.end(), [](const ReportEffect& effect) {
        return std::holds_alternative<ReportEffect::Finished>(effect.value);
    }));
}

}  // namespace

// The full requesting path, ending with an Ack and a success that carries the decoded half.
TEST(ReportSession, FetchesThePeersHalfWithItsClock) {
    ReportSession session(firstID);
    EXPECT_EQ(session.request(hello10, true, ct(100)), ReportEffects{send(ReportPacket::Request{})});
    EXPECT_TRUE(session.isRequesting());
    EXPECT_TRUE(session.isActive());
    // compressed gives an optional, dereferenced here because this small section fits the budget.
    const auto packets = served(*phoneHalf.compressed(ReportTransfer::sectionBudget));
    // Request at 100, header at 103 after 1 s of building: ± 1 s, and the phone's clock 10 s
    // ahead plus that second.
    session.receive(packets.front(), wall, ct(103));
    // The remaining chunks arrive at 104, and the last of them returns the Ack and the outcome.
    const auto last = deliver(session, {packets.begin() + 1, packets.end()}, wall, ct(104));
    EXPECT_EQ(last, (ReportEffects{send(ReportPacket::Ack{true}),
                                   ReportEffect::finished(ReportOutcome::success(
                                       phoneHalf, ClockEstimate{Seconds(11.0), Seconds(1.0)}))}));
    EXPECT_FALSE(session.isRequesting());
    EXPECT_FALSE(session.isActive());
}

// The chunks match their checksum, so Ack{true} is sent, but the payload does not inflate, and the
// outcome is still a badChecksum failure.
TEST(ReportSession, UnreadableHalfIsAcknowledgedButDamaged) {
    auto session = requesting();
    const auto last = deliver(session, served(utf8("not deflate at all")), wall, ct(103));
    EXPECT_EQ(last, (ReportEffects{send(ReportPacket::Ack{true}), failedWith(Failure::badChecksum)}));
    EXPECT_FALSE(session.isRequesting());
}

TEST(ReportSession, FailuresOfTheRequest) {
    const Bytes payload = *phoneHalf.compressed(ReportTransfer::sectionBudget);
    auto damaged = served(payload);
    // Flipping the lowest CRC bit makes the received chunks fail the check, so the requester
    // answers Ack{false}.
    std::get<ReportPacket::Header>(damaged.front().body).crc ^= 1;
    struct Case {
        const char* what;
        std::vector<ReportPacket> packets;
        double tickAt;  // 0: no tick
        ReportEffects effects;
    };
    // When the peer itself is busy or cancels, no Cancel is sent back. Every other failure sends
    // Cancel before the drop and the outcome.
    const Case cases[] = {
        {"peer busy", {{firstID, ReportPacket::Busy{}}}, 0, {drop, failedWith(Failure::peerBusy)}},
        {"header out of bounds",
         {{firstID, ReportPacket::Header{49'153, 1, 0, 0, 0}}},
         0,
         {send(ReportPacket::Cancel{}), drop, failedWith(Failure::tooLarge)}},
        {"no header in 20 s", {}, 120, {send(ReportPacket::Cancel{}), drop, failedWith(Failure::timedOut)}},
        {"incomplete in 40 s",
         {served(payload).front()},
         140,
         {send(ReportPacket::Cancel{}), drop, failedWith(Failure::timedOut)}},
        {"checksum mismatch", damaged, 0, {send(ReportPacket::Ack{false}), drop, failedWith(Failure::badChecksum)}},
        {"peer cancels", {{firstID, ReportPacket::Cancel{}}}, 0, {drop, failedWith(Failure::peerCancelled)}},
    };
    for (const auto& c : cases) {
        auto session = requesting();
        // All packets arrive at 101, one second after the request.
        auto effects = deliver(session, c.packets, wall, ct(101));
        if (c.tickAt > 0) {
            // The one resend request may go out on the way; the outcome comes at the time-out.
            for (double t = 101; t < c.tickAt; t += 1) EXPECT_EQ(finishedCount(session.tick(ct(t))), 0u) << c.what;
            effects = session.tick(ct(c.tickAt));
        }
        EXPECT_EQ(effects, c.effects) << c.what;
        EXPECT_FALSE(session.isRequesting()) << c.what;
        EXPECT_FALSE(session.isActive()) << c.what;
    }
}

TEST(ReportSession, RequestGates) {
    // Not connected: reported at once, and a transfer in progress is not touched.
    auto session = requesting();
    // Copied so the test can show that refused requests leave the running transfer untouched.
    const auto before = session;
    EXPECT_EQ(session.request(hello10, false, ct(101)), ReportEffects{finished(ReportMissing::notConnected())});
    EXPECT_EQ(session.request(std::nullopt, true, ct(101)), ReportEffects{finished(ReportMissing::versionUnknown())});
    EXPECT_EQ(session, before);

    // Too old: no packet, not requesting, and the id is used up.
    ReportSession old(firstID);
    // A peer that is too old fails at once but still uses up an id, so the next request carries
    // firstID + 1.
    EXPECT_EQ(old.request(ProtocolHello{9, 0}, true, ct(100)), ReportEffects{failedWith(Failure::peerTooOld)});
    EXPECT_FALSE(old.isRequesting());
    EXPECT_FALSE(old.isActive());
    EXPECT_EQ(old.request(hello10, true, ct(101)), ReportEffects{send(ReportPacket::Request{}, firstID + 1)});
}

// Ids run up to the largest uint32 value and then wrap to 1; 0 is never used, even as a starting
// id.
TEST(ReportSession, IDsWrapToOne) {
    constexpr auto last = std::numeric_limits<std::uint32_t>::max();
    ReportSession session(last);
    EXPECT_EQ(session.request(hello10, true, ct(100)), ReportEffects{send(ReportPacket::Request{}, last)});
    EXPECT_EQ(session.nextID(), 1u);
    // Ends the running request so the next one can start immediately.
    session.cancel();
    EXPECT_EQ(session.request(hello10, true, ct(101)), ReportEffects{send(ReportPacket::Request{}, 1)});
    EXPECT_EQ(ReportSession(0).nextID(), 1u);
}

TEST(ReportSession, ServesThePeer) {
    // The quarter second shows up as 250 in the header's millisecond stamp.
    const Date stamp = Date::fromUnix(1'700'000'000.25);
    auto session = serving();
    auto answer = session.sendSection(phoneHalf, 77, stamp, ct(102), 20);
    const Bytes payload = *phoneHalf.compressed(ReportTransfer::sectionBudget);
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer.front(),
              send(ReportPacket::Header{std::uint32_t(payload.size()), std::uint16_t((payload.size() + 19) / 20),
                                        CRC32::checksum(payload), 1'700'000'000'250, 2000},
                   77));
    // One header, then one send per chunk.
    EXPECT_EQ(answer.size(), 1 + (payload.size() + 19) / 20);
    // A positive Ack ends serving without any effects.
    EXPECT_EQ(session.receive({77, ReportPacket::Ack{true}}, wall, ct(103)), ReportEffects{});
    EXPECT_FALSE(session.isActive());

    // Not building under that id (any more): nothing.
    EXPECT_EQ(session.sendSection(phoneHalf, 77, wall, ct(104), 20), ReportEffects{});
}

// The serving side never reports an outcome: a refusal, a peer cancel or a time-out ends it with
// at most a Cancel and a drop.
TEST(ReportSession, ServingEndsWithADropOnly) {
    // A fixed seed keeps the 40,000 random letters the same on every run; they compress too poorly
    // to fit the budget, so the section is refused.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string title;
    for (int i = 0; i < 40'000; ++i) title += char(letter(random));
    const ReportSection tooBig{ReportSide::mac, {{title, {}}}, {}, {}};
    const ReportEffects refused{send(ReportPacket::Cancel{}, 77), drop};

    auto unfit = serving();
    EXPECT_EQ(unfit.sendSection(tooBig, 77, wall, ct(101), 20), refused);
    EXPECT_FALSE(unfit.isActive());
    EXPECT_EQ(unfit.sendSection(tooBig, 77, wall, ct(101), 20), ReportEffects{});

    auto noRoom = serving();
    // A chunk size of 0 is refused in the same way as a section that is too big.
    EXPECT_EQ(noRoom.sendSection(phoneHalf, 77, wall, ct(101), 0), refused);

    auto cancelled = serving();
    EXPECT_EQ(cancelled.receive({77, ReportPacket::Cancel{}}, wall, ct(101)), ReportEffects{drop});

    auto late = serving();
    late.sendSection(phoneHalf, 77, wall, ct(101), 20);
    // Serving times out 40 s after the peer's Request at 100, not after sendSection at 101.
    EXPECT_EQ(late.tick(ct(139.5)), ReportEffects{});
    EXPECT_EQ(late.tick(ct(140)), ReportEffects{drop});
}

TEST(ReportSession, QueuedRequestStartsOnTheTickAfterServing) {
    auto session = serving();
    // While serving, a request is queued and sends nothing.
    EXPECT_EQ(session.request(hello10, true, ct(101)), ReportEffects{});
    session.sendSection(phoneHalf, 77, wall, ct(101), 20);
    EXPECT_EQ(session.receive({77, ReportPacket::Ack{true}}, wall, ct(110.2)), ReportEffects{});
    // Idle between two ticks, but a request waits.
    EXPECT_TRUE(session.transfer().isIdle());
    EXPECT_TRUE(session.isActive());
    // The queued request is only started by a tick, not by the Ack that ended serving.
    EXPECT_EQ(session.tick(ct(111)), ReportEffects{send(ReportPacket::Request{})});
    EXPECT_TRUE(session.isRequesting());
    // Its 20 s run from that tick.
    EXPECT_EQ(session.tick(ct(130.5)), ReportEffects{});
    EXPECT_EQ(session.tick(ct(131)),
              (ReportEffects{send(ReportPacket::Cancel{}), drop, failedWith(Failure::timedOut)}));
}

// In a single tick, the running request times out at 120 and the queued one starts under the next
// id.
TEST(ReportSession, QueuedRequestStartsInTheTickThatEndsTheRunningOne) {
    auto session = requesting();
    EXPECT_EQ(session.request(hello10, true, ct(105)), ReportEffects{});
    EXPECT_EQ(session.tick(ct(120)), (ReportEffects{send(ReportPacket::Cancel{}), drop, failedWith(Failure::timedOut),
                                                    send(ReportPacket::Request{}, firstID + 1)}));
}

// A request made while the transfer is idle but before the next tick starts at once. The older
// queued request keeps waiting and starts on the first tick after this one ends.
TEST(ReportSession, RequestBetweenATransferAndTheTickGoesFirst) {
    auto session = requesting();
    session.request(hello10, true, ct(101));
    const auto packets = served(*phoneHalf.compressed(ReportTransfer::sectionBudget));
    EXPECT_EQ(finishedCount(deliver(session, packets, wall, ct(102))), 1u);
    // Idle until the tick: the new request starts at once and the queued one waits on.
    EXPECT_EQ(session.request(hello10, true, ct(102.5)), ReportEffects{send(ReportPacket::Request{}, firstID + 1)});
    EXPECT_EQ(session.tick(ct(103)), ReportEffects{});
    EXPECT_EQ(session.receive({firstID + 1, ReportPacket::Busy{}}, wall, ct(104)),
              (ReportEffects{drop, failedWith(Failure::peerBusy)}));
    EXPECT_EQ(session.tick(ct(105)), ReportEffects{send(ReportPacket::Request{}, firstID + 2)});
    // The cancelled request gets an outcome. In every cancel here the effect list ends with a
    // further drop, even for an idle session.
    EXPECT_EQ(session.cancel(),
              (ReportEffects{send(ReportPacket::Cancel{}, firstID + 2), drop, failedWith(Failure::cancelled), drop}));
}

// The queued request was last replaced at 105, so it gives up at 145 with a busy failure. It never
// took an id, so nextID is still firstID.
TEST(ReportSession, QueuedRequestGivesUpAfter40s) {
    // Back-to-back transfers for the peer keep the queued request waiting.
    auto session = serving(77);
    session.request(hello10, true, ct(101));
    EXPECT_EQ(session.request(hello10, true, ct(105)), ReportEffects{});  // replaces it; the 40 s restart
    session.sendSection(phoneHalf, 77, wall, ct(101), 20);
    session.receive({77, ReportPacket::Ack{true}}, wall, ct(110));
    // A new peer request arriving while idle is served at once, ahead of the queued request.
    EXPECT_EQ(session.receive({78, ReportPacket::Request{}}, wall, ct(110.5)),
              ReportEffects{ReportEffect::buildSection(78)});
    EXPECT_EQ(session.tick(ct(141)), ReportEffects{});
    EXPECT_EQ(session.tick(ct(144.9)), ReportEffects{});
    EXPECT_EQ(session.tick(ct(145)), ReportEffects{failedWith(Failure::busy)});
    EXPECT_EQ(session.tick(ct(146)), ReportEffects{});
    EXPECT_EQ(session.nextID(), firstID);
}

TEST(ReportSession, Cancel) {
    auto asking = requesting();
    asking.request(hello10, true, ct(101));  // queued: ends without an outcome
    EXPECT_EQ(asking.cancel(),
              (ReportEffects{send(ReportPacket::Cancel{}), drop, failedWith(Failure::cancelled), drop}));
    EXPECT_FALSE(asking.isActive());
    // Cancel also removed the queued request, so a tick afterwards finds nothing to start.
    EXPECT_EQ(asking.tick(ct(102)), ReportEffects{});

    auto answering = serving();
    EXPECT_EQ(answering.cancel(), (ReportEffects{send(ReportPacket::Cancel{}, 77), drop}));

    ReportSession idle(firstID);
    EXPECT_EQ(idle.cancel(), ReportEffects{drop});
}

TEST(ReportSession, PeerDisconnected) {
    // Losing the peer yields a single notConnected outcome when a request of ours is running or
    // queued. Serving alone or being idle yields only the drop.
    const ReportEffects owed{drop, finished(ReportMissing::notConnected())};
    auto asking = requesting();
    auto askingTwice = requesting();
    askingTwice.request(hello10, true, ct(101));
    auto answering = serving();
    auto answeringWithQueue = serving();
    answeringWithQueue.request(hello10, true, ct(101));
    ReportSession idle(firstID);
    struct Case {
        const char* what;
        // Held by reference, so each case acts on the session built above.
        ReportSession& session;
        ReportEffects effects;
    };
    const Case cases[] = {
        {"requesting", asking, owed},   {"requesting with one queued", askingTwice, owed},
        {"serving", answering, {drop}}, {"serving with one queued", answeringWithQueue, owed},
        {"idle", idle, {drop}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.session.peerDisconnected(), c.effects) << c.what;
        EXPECT_FALSE(c.session.isActive()) << c.what;
        EXPECT_FALSE(c.session.isRequesting()) << c.what;
        // Afterwards no queued request survives to be started by a tick.
        EXPECT_EQ(c.session.tick(ct(200)), ReportEffects{}) << c.what;
    }
}
