#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "VelmorandCore/link/MacOutbox.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Kind = MacOutbox::Kind;
using Write = MacOutbox::Write;

template <class Writes>
std::vector<Kind> kinds(const Writes& writes) {
    std::vector<Kind> out;
    for (const auto& write : writes) out.push_back(write.kind);
    return out;
}

std::vector<std::uint16_t> ids(const std::vector<Write>& writes) {
    std::vector<std::uint16_t> out;
    for (const auto& write : writes) out.push_back(write.kind.id().value_or(0));
    return out;
}

// An outbox with these writes queued at `now`, in this order, one byte of data each.
MacOutbox queuedWith(std::initializer_list<Kind> writes, double now = 0) {
    MacOutbox outbox;
    for (const auto& kind : writes) outbox.enqueue(kind, {0xAB}, onContinuous(now));
    return outbox;
}

}  // namespace

TEST(MacOutbox, TakeBacksOfWarningsThePhoneNeverSawAreDropped) {
    auto outbox = queuedWith({Kind::warning(7), Kind::takeBack(7)});
    EXPECT_TRUE(outbox.first().empty());
    EXPECT_EQ(outbox.next(onContinuous(1)).send, std::nullopt);

    // Once the warning is in flight, its take-back must go out.
    outbox = queuedWith({Kind::warning(7)});
    ASSERT_EQ(outbox.next(onContinuous(0)).send->kind, Kind::warning(7));
    outbox.enqueue(Kind::takeBack(7), {0xAB}, onContinuous(1));
    EXPECT_EQ(kinds(outbox.first()), std::vector{Kind::takeBack(7)});

    // A lock card pushes the waiting warning out and remembers it, so its take-back is dropped.
    outbox = queuedWith({Kind::warning(7), Kind::lockCard(3)});
    EXPECT_EQ(kinds(outbox.first()), std::vector{Kind::lockCard(3)});
    EXPECT_EQ(outbox.unsentWarnings(), std::set<std::uint16_t>{7});
    outbox.enqueue(Kind::takeBack(7), {0xAB}, onContinuous(1));
    EXPECT_EQ(kinds(outbox.first()), std::vector{Kind::lockCard(3)});
    EXPECT_TRUE(outbox.unsentWarnings().empty());

    // While a lock card waits, any take-back is pointless; so is a queued one it overtakes.
    outbox = queuedWith({Kind::message(), Kind::lockCard(3), Kind::takeBack(9)});
    EXPECT_EQ(kinds(outbox.first()), (std::vector{Kind::message(), Kind::lockCard(3)}));
    outbox = queuedWith({Kind::takeBack(9), Kind::message(), Kind::lockCard(3)});
    EXPECT_EQ(kinds(outbox.first()), (std::vector{Kind::message(), Kind::lockCard(3)}));
}

TEST(MacOutbox, UnsentWarningsAreForgottenPastSixteen) {
    MacOutbox outbox;
    for (std::uint16_t id = 1; id <= 17; ++id) {
        outbox.enqueue(Kind::warning(id), {0xAB}, onContinuous(id));
        outbox.enqueue(Kind::lockCard(id), {0xAB}, onContinuous(id));
        EXPECT_EQ(outbox.unsentWarnings().size(), id < 17 ? id : 0u);
    }
}

TEST(MacOutbox, UpkeepKeepsOnlyTheLatestStateOfEachKind) {
    auto outbox = queuedWith({Kind::heartbeat(), Kind::hello(), Kind::heartbeat()});
    EXPECT_EQ(kinds(outbox.upkeep()), (std::vector{Kind::hello(), Kind::heartbeat()}));

    // The pause status goes ahead of its notice; a newer status replaces it and waits in upkeep.
    outbox = queuedWith({Kind::pauseStatus(), Kind::pauseNotice()});
    EXPECT_EQ(kinds(outbox.first()), (std::vector{Kind::pauseStatus(), Kind::pauseNotice()}));
    EXPECT_TRUE(outbox.upkeep().empty());
    outbox.enqueue(Kind::pauseStatus(), {0xCD}, onContinuous(1));
    EXPECT_EQ(kinds(outbox.first()), std::vector{Kind::pauseNotice()});
    ASSERT_EQ(kinds(outbox.upkeep()), std::vector{Kind::pauseStatus()});
    EXPECT_EQ(outbox.upkeep().front().data, std::vector<std::uint8_t>{0xCD});

    // Standing down goes first, once, and makes the waiting heartbeat pointless.
    outbox = queuedWith({Kind::message(), Kind::heartbeat(), Kind::standingDown(), Kind::standingDown()});
    EXPECT_EQ(kinds(outbox.first()), (std::vector{Kind::standingDown(), Kind::message()}));
    EXPECT_TRUE(outbox.upkeep().empty());
}

TEST(MacOutbox, FirstLaneThenUpkeepThenReports) {
    auto outbox = queuedWith({Kind::report(), Kind::heartbeat(), Kind::message()});
    EXPECT_EQ(kinds(outbox.queued()), (std::vector{Kind::message(), Kind::heartbeat(), Kind::report()}));
    for (const auto& expected : {Kind::message(), Kind::heartbeat(), Kind::report()}) {
        const auto next = outbox.next(onContinuous(10));
        ASSERT_TRUE(next.send);
        EXPECT_EQ(next.send->kind, expected);
        EXPECT_EQ(outbox.inFlight(), (MacOutbox::InFlight{*next.send, onContinuous(10)}));
        EXPECT_EQ(outbox.finish(onContinuous(12)), (MacOutbox::Finished{*next.send, Seconds(10), Seconds(2)}));
    }
    EXPECT_EQ(outbox.next(onContinuous(13)), MacOutbox::Next{});
    EXPECT_EQ(outbox.finish(onContinuous(13)), std::nullopt);
}

TEST(MacOutbox, AWriteWithoutReplyTimesOutOnceAndIsNotRetried) {
    auto outbox = queuedWith({Kind::takeBack(4)}, 90);
    ASSERT_TRUE(outbox.next(onContinuous(100)).send);
    outbox.enqueue(Kind::message(), {0xAB}, onContinuous(101));
    EXPECT_EQ(outbox.next(onContinuous(134.9)), MacOutbox::Next{});

    const auto next = outbox.next(onContinuous(135));
    ASSERT_TRUE(next.timedOut);
    EXPECT_EQ(next.timedOut->write.kind, Kind::takeBack(4));
    EXPECT_EQ(next.timedOut->waitedInQueue, Seconds(10));
    EXPECT_EQ(next.timedOut->waitedForReply, Seconds(35));
    ASSERT_TRUE(next.send);
    EXPECT_EQ(next.send->kind, Kind::message());

    outbox.finish(onContinuous(136));
    EXPECT_EQ(outbox.next(onContinuous(200)), MacOutbox::Next{});
}

TEST(MacOutbox, LockCardsWaitingOverFiveMinutesExpire) {
    auto outbox = queuedWith({Kind::lockCard(3)});
    EXPECT_EQ(outbox.next(onContinuous(300)).send->kind, Kind::lockCard(3));

    outbox = queuedWith({Kind::lockCard(3)});
    EXPECT_EQ(outbox.next(onContinuous(300.5)), (MacOutbox::Next{.expiredLockCards = {3}}));
    EXPECT_TRUE(outbox.first().empty());

    // Cards expire in queue order, also while another write is in flight.
    outbox = queuedWith({Kind::lockCard(3), Kind::lockCard(4)});
    outbox.enqueue(Kind::lockCard(5), {0xAB}, onContinuous(200));
    outbox.enqueue(Kind::standingDown(), {0xAB}, onContinuous(290));
    EXPECT_EQ(outbox.next(onContinuous(290)).send->kind, Kind::standingDown());
    EXPECT_EQ(outbox.next(onContinuous(301)), (MacOutbox::Next{.expiredLockCards = {3, 4}}));
    EXPECT_EQ(kinds(outbox.first()), std::vector{Kind::lockCard(5)});
}

TEST(MacOutbox, ResetHandsBackLockCardsInFlightFirst) {
    auto outbox = queuedWith({Kind::lockCard(1), Kind::message(), Kind::lockCard(2), Kind::heartbeat()});
    outbox.next(onContinuous(1));
    outbox.enqueue(Kind::lockCard(3), {0xAB}, onContinuous(2));
    outbox.enqueue(Kind::report(), {0xAB}, onContinuous(2));

    const auto kept = outbox;
    EXPECT_TRUE(outbox.resetUnless(true).empty());
    EXPECT_EQ(outbox, kept);

    EXPECT_EQ(ids(outbox.resetUnless(false)), (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_EQ(outbox, MacOutbox());

    outbox = queuedWith({Kind::warning(7), Kind::lockCard(8)});
    outbox.next(onContinuous(1));
    EXPECT_EQ(ids(outbox.reset()), std::vector<std::uint16_t>{8});
    EXPECT_TRUE(outbox.unsentWarnings().empty());
}

TEST(MacOutbox, DroppingReportsKeepsThePacketInFlight) {
    auto outbox = queuedWith({Kind::report(), Kind::report(), Kind::report()});
    outbox.next(onContinuous(1));
    EXPECT_EQ(outbox.queuedReportCount(), 2u);
    outbox.dropQueuedReports();
    outbox.enqueue(Kind::standingDown(), {0xAB}, onContinuous(2));
    EXPECT_EQ(outbox.queuedReportCount(), 0u);
    EXPECT_EQ(outbox.inFlight()->write.kind, Kind::report());
    EXPECT_EQ(outbox.finish(onContinuous(3))->write.kind, Kind::report());
    EXPECT_EQ(outbox.next(onContinuous(3)).send->kind, Kind::standingDown());
}

TEST(MacOutbox, KindsCompareByCaseAndTheirOwnID) {
    EXPECT_EQ(Kind::warning(7), Kind::warning(7));
    EXPECT_NE(Kind::warning(7), Kind::warning(8));
    EXPECT_NE(Kind::warning(7), Kind::takeBack(7));
    EXPECT_EQ(Kind::heartbeat(), Kind::heartbeat());
    EXPECT_EQ(Kind::heartbeat().id(), std::nullopt);
    EXPECT_EQ(Kind::lockCard(3).id(), 3);
    EXPECT_EQ(std::hash<Kind>()(Kind::lockCard(3)), std::hash<Kind>()(Kind::lockCard(3)));
    EXPECT_NE(std::hash<Kind>()(Kind::lockCard(3)), std::hash<Kind>()(Kind::warning(3)));
    EXPECT_EQ(Kind::takeBack(1).logName(), "take-back");
    EXPECT_EQ(Kind::lockCard(1).logName(), "lock card");
    EXPECT_EQ(Kind::standingDown().logName(), "standing down");
    EXPECT_EQ(Kind::pauseStatus().logName(), "pause status");
}

// Random enqueues, pumps and replies: whatever happens, one write is in flight at most, upkeep
// holds one write per kind, at most 16 warnings are remembered, each lane goes out in order
// and nothing is sent twice or after it left the queue.
TEST(MacOutbox, RandomTrafficKeepsTheInvariants) {
    const Kind anyKind[] = {Kind::warning(0),     Kind::takeBack(0), Kind::lockCard(0), Kind::pauseNotice(),
                            Kind::standingDown(), Kind::message(),   Kind::report(),    Kind::heartbeat(),
                            Kind::hello(),        Kind::settings(),  Kind::usage(),     Kind::pauseStatus()};
    const auto serialOf = [](const Write& write) {
        return std::uint32_t{write.data[0]} << 24 | std::uint32_t{write.data[1]} << 16 |
               std::uint32_t{write.data[2]} << 8 | write.data[3];
    };
    const auto isUpkeep = [](const Kind& kind) { return kind.value() >= Kind::Case::heartbeat; };

    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        MacOutbox outbox;
        std::set<std::uint32_t> sent;
        std::uint32_t lastReportSent = 0;
        double now = 0;
        std::uint32_t serial = 0;

        for (int step = 0; step < 600; ++step) {
            const auto roll = random() % 10;
            if (roll < 5) {
                // A third are report packets, as during a problem report.
                auto kind = random() % 3 == 0 ? Kind::report() : anyKind[random() % std::size(anyKind)];
                const auto id = static_cast<std::uint16_t>(random() % 6);
                if (kind.value() == Kind::Case::warning) kind = Kind::warning(id);
                if (kind.value() == Kind::Case::takeBack) kind = Kind::takeBack(id);
                if (kind.value() == Kind::Case::lockCard) kind = Kind::lockCard(id);
                ++serial;
                outbox.enqueue(kind,
                               {static_cast<std::uint8_t>(serial >> 24), static_cast<std::uint8_t>(serial >> 16),
                                static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial)},
                               onContinuous(now));
                EXPECT_LE(outbox.unsentWarnings().size(), MacOutbox::unsentWarningLimit);
            } else if (roll < 7) {
                // Mostly short steps; now and then past the reply wait or towards the card age limit.
                const auto leap = random() % 10;
                now += leap == 0 ? 150 : leap < 3 ? 30 + (random() % 100) / 10.0 : (random() % 100) / 10.0;
                const auto before = outbox;
                const auto next = outbox.next(onContinuous(now));
                const auto tooOld = [&](const Write& write) {
                    return write.kind.value() == Kind::Case::lockCard &&
                           onContinuous(now) - write.queuedAt > MacOutbox::lockCardMaxAge;
                };
                std::vector<std::uint16_t> expired;
                for (const auto& write : before.first()) {
                    if (tooOld(write)) expired.push_back(*write.kind.id());
                }
                EXPECT_EQ(next.expiredLockCards, expired);
                if (next.timedOut) {
                    ASSERT_TRUE(before.inFlight());
                    EXPECT_EQ(next.timedOut->write, before.inFlight()->write);
                    EXPECT_GE(onContinuous(now) - before.inFlight()->since, MacOutbox::replyWait);
                } else if (before.inFlight()) {
                    EXPECT_FALSE(next.send) << "a second write in flight";
                }
                if (next.send) {
                    // The head of the first lane that is not empty, once expired cards are gone.
                    std::deque<Write> first;
                    std::remove_copy_if(before.first().begin(), before.first().end(), std::back_inserter(first),
                                        tooOld);
                    const auto& lane = !first.empty()             ? first
                                       : !before.upkeep().empty() ? before.upkeep()
                                                                  : before.reportLane();
                    ASSERT_FALSE(lane.empty());
                    EXPECT_EQ(*next.send, lane.front());
                    EXPECT_TRUE(sent.insert(serialOf(*next.send)).second) << "sent twice";
                    if (next.send->kind == Kind::report()) {
                        EXPECT_GT(serialOf(*next.send), lastReportSent);
                        lastReportSent = serialOf(*next.send);
                    }
                    EXPECT_EQ(outbox.inFlight()->write, *next.send);
                }
            } else if (roll < 9) {
                now += (random() % 50) / 10.0;
                outbox.finish(onContinuous(now));
            } else if (random() % 8 == 0) {
                outbox.reset();
            }

            std::set<Kind::Case> upkeepKinds;
            for (const auto& write : outbox.upkeep()) {
                EXPECT_TRUE(isUpkeep(write.kind));
                EXPECT_TRUE(upkeepKinds.insert(write.kind.value()).second) << "two of one kind in upkeep";
            }
            for (std::size_t i = 0; i < outbox.first().size(); ++i) {
                const auto& kind = outbox.first()[i].kind;
                EXPECT_NE(kind, Kind::report());
                if (kind == Kind::standingDown()) {
                    EXPECT_EQ(i, 0u);
                }
            }
            for (const auto& write : outbox.reportLane()) EXPECT_EQ(write.kind, Kind::report());
            for (const auto& write : outbox.queued()) EXPECT_EQ(sent.count(serialOf(write)), 0u);
            if (HasFailure()) return;  // the first broken step tells the story
        }
    }
}
