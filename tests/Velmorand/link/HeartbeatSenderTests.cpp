#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/link/HeartbeatSender.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "VelmorandCore/link/MacWrite.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;
using namespace VelmorandCore::test;
using Velmorand::test::DiagnosticsLine;
using Velmorand::test::RecordingDiagnostics;
using Kind = MacOutbox::Kind;

namespace {

// A phone that records each write and, when given a latency, answers it on the loop.
class WritablePhone final : public BlePeripheral {
public:
    explicit WritablePhone(SimWorld& world) : world_(world) {}

    Uuid id() const override { return Uuid{}; }
    std::optional<std::string> name() const override { return "Phone"; }
    bool isConnected() const override { return connected; }
    std::vector<BleService> services() const override { return {}; }
    void discoverServices(std::vector<Uuid>) override {}
    void discoverCharacteristics(const BleService&, std::vector<Uuid>) override {}
    void read(const BleCharacteristic&) override {}
    void setNotify(const BleCharacteristic&, bool) override {}
    std::size_t maxWriteLength() const override { return 182; }

    BleWriteId write(const BleCharacteristic&, std::vector<std::uint8_t> value) override {
        writes.push_back(value);
        const BleWriteId id{++lastWrite_};
        if (answerAfter && sender) {
            world_.loop().after(TimerClock::uptime, *answerAfter, [this, id] {
                if (sender->writeAnswered(id, std::nullopt)) sender->pump();
            });
        }
        return id;
    }
    BleWriteId lastWrite() const { return {lastWrite_}; }

    bool connected = true;
    std::optional<Seconds> answerAfter;
    HeartbeatSender* sender = nullptr;
    std::vector<std::vector<std::uint8_t>> writes;

private:
    SimWorld& world_;
    std::uint64_t lastWrite_ = 0;
};

const BleCharacteristic writeCharacteristic{serviceUUID(), writeUUID()};

class HeartbeatSenderTest : public ::testing::Test {
protected:
    SimWorld world;
    RecordingDiagnostics diagnostics;
    HeartbeatSender sender{world.clock(), world.systemEvents(), diagnostics};
    std::shared_ptr<WritablePhone> phone = makePhone();
    std::vector<std::vector<std::uint16_t>> dropped;  // lock ids of each drop report
    std::vector<std::pair<std::uint16_t, bool>> takeBacks;

    void SetUp() override {
        sender.onLockCardsDropped = [this](const std::vector<MacOutbox::Write>& writes) {
            std::vector<std::uint16_t> ids;
            for (const auto& write : writes) ids.push_back(*write.kind.id());
            dropped.push_back(ids);
        };
        sender.onTakeBackFinished = [this](std::uint16_t id, bool ok) { takeBacks.emplace_back(id, ok); };
    }

    std::shared_ptr<WritablePhone> makePhone() {
        auto made = std::make_shared<WritablePhone>(world);
        made->sender = &sender;
        return made;
    }
    // Attached, with the first heartbeat answered.
    void attachAnswered() {
        sender.attach(phone, writeCharacteristic);
        answer();
    }
    // As the scanner does: the answer, then the next write.
    void answer(Failure error = std::nullopt) {
        if (sender.writeAnswered(phone->lastWrite(), error)) sender.pump();
    }
};

TEST_F(HeartbeatSenderTest, AttachWritesAnAliveHeartbeatAtOnce) {
    sender.attach(phone, writeCharacteristic);
    EXPECT_EQ(phone->writes, (std::vector<std::vector<std::uint8_t>>{hex("01")}));
    EXPECT_EQ(sender.lastSent(), world.clock().wall());
    EXPECT_EQ(diagnostics.lines.front(), (DiagnosticsLine{"link attached", {}}));
}

TEST_F(HeartbeatSenderTest, AttachKeepsTheQueueOnlyForTheSamePeripheral) {
    sender.attach(phone, writeCharacteristic);  // heartbeat in flight
    EXPECT_TRUE(sender.send(hex("0B 01 02 01"), Kind::lockCard(1)));
    EXPECT_TRUE(sender.send(hex("0B 01 02 02"), Kind::lockCard(2)));
    sender.attach(phone, writeCharacteristic);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(sender.outbox().first().size(), 2u);
    EXPECT_EQ(phone->writes.size(), 1u);  // the heartbeat is still in flight

    answer();  // lock card 1 goes out
    sender.attach(makePhone(), writeCharacteristic);
    EXPECT_EQ(dropped, (std::vector<std::vector<std::uint16_t>>{{1, 2}}));  // in flight first
}

TEST_F(HeartbeatSenderTest, HeartbeatsQueuedBehindAWriteCollapseToOne) {
    sender.attach(phone, writeCharacteristic);
    sender.sendHeartbeat(Heartbeat::alive);
    sender.sendHeartbeat(Heartbeat::alive);
    EXPECT_EQ(sender.outbox().upkeep().size(), 1u);
}

TEST_F(HeartbeatSenderTest, HeadsUpKindsChooseTheirLane) {
    attachAnswered();
    EXPECT_TRUE(sender.sendHeadsUp({HeadsUpMessage::Kind::warning, 7}));
    answer();
    sender.send(hex("01"), Kind::heartbeat());  // keeps later writes queued
    EXPECT_TRUE(sender.sendHeadsUp({HeadsUpMessage::Kind::cancel, 7}));
    EXPECT_TRUE(sender.sendHeadsUp({HeadsUpMessage::Kind::answered, 7}));
    EXPECT_TRUE(sender.sendHeadsUp({HeadsUpMessage::Kind::warning, 8}));
    std::vector<Kind> kinds;
    for (const auto& write : sender.outbox().first()) kinds.push_back(write.kind);
    EXPECT_EQ(kinds, (std::vector{Kind::takeBack(7), Kind::message(), Kind::warning(8)}));

    phone->connected = false;
    EXPECT_FALSE(sender.sendHeadsUp({HeadsUpMessage::Kind::warning, 9}));
    EXPECT_EQ(sender.outbox().first().size(), 3u);
}

TEST_F(HeartbeatSenderTest, EachOneLineSenderWritesItsFrameInItsLane) {
    const struct {
        const char* name;
        std::function<void(HeartbeatSender&)> send;
        MacWrite written;
        Kind kind;
    } cases[] = {
        {"usage summary",
         [](HeartbeatSender& s) {
             s.sendUsage({1234, 17, 300, 92, 40});
         },
         MacWrite::usage({{1234, 17, 300, 92, 40}}), Kind::usage()},
        {"pause status",
         [](HeartbeatSender& s) {
             s.sendPauseStatus({.isPaused = true, .minutesLeft = 42, .initiator = PauseInitiator::app, .label = "CI"});
         },
         MacWrite::pauseStatus({.isPaused = true, .minutesLeft = 42, .initiator = PauseInitiator::app, .label = "CI"}),
         Kind::pauseStatus()},
        {"pause notice",
         [](HeartbeatSender& s) {
             s.sendPauseNotice({PauseNoticeMessage::Kind::ended, 60, PauseInitiator::phone, ""});
         },
         MacWrite::pauseNotice({PauseNoticeMessage::Kind::ended, 60, PauseInitiator::phone, ""}), Kind::pauseNotice()},
        {"lock result", [](HeartbeatSender& s) { s.sendLockResult(LockResultMessage::Result::alreadyLocked); },
         MacWrite::lockResult({LockResultMessage::Result::alreadyLocked}), Kind::message()},
        {"outcome", [](HeartbeatSender& s) { s.sendOutcome(7, FeedbackOutcome::movedFarther(4)); },
         MacWrite::outcome({7, FeedbackOutcome::movedFarther(4)}), Kind::message()},
    };
    attachAnswered();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = phone->writes.size();
        c.send(sender);
        ASSERT_EQ(phone->writes.size(), before + 1);
        EXPECT_EQ(MacWrite::decode(phone->writes.back()), c.written);
        ASSERT_TRUE(sender.outbox().inFlight().has_value());
        EXPECT_EQ(sender.outbox().inFlight()->write.kind, c.kind);
        answer();
    }
}

TEST_F(HeartbeatSenderTest, NothingIsQueuedWithoutAWritableLink) {
    EXPECT_FALSE(sender.send(hex("01"), Kind::heartbeat()));
    sender.sendHeartbeat(Heartbeat::alive);
    EXPECT_EQ(sender.lastSent(), std::nullopt);
    EXPECT_TRUE(sender.outbox().queued().empty());
}

TEST_F(HeartbeatSenderTest, AnUnansweredWriteBlocksFor35Seconds) {
    attachAnswered();
    sender.send(hex("0B 01 02 05"), Kind::lockCard(5));
    sender.send(hex("06 0B 00"), Kind::hello());
    world.runFor(Seconds(34.9));
    sender.pump();
    EXPECT_EQ(phone->writes.size(), 2u);
    EXPECT_TRUE(diagnostics.withEvent("write finished").empty());

    world.runFor(Seconds(0.1));
    sender.pump();
    ASSERT_EQ(diagnostics.withEvent("write finished").size(), 1u);
    EXPECT_EQ(diagnostics.withEvent("write finished")[0].fields.back(),
              (std::pair<std::string, std::string>{"result", "no reply"}));
    EXPECT_EQ(phone->writes.back(), hex("06 0B 00"));  // same pump
}

TEST_F(HeartbeatSenderTest, ALateAnswerAfterTheGiveUpIsIgnored) {
    attachAnswered();
    sender.send(hex("0C 01 01 00 09"), Kind::warning(9));
    const auto given = phone->lastWrite();
    sender.send(hex("0C 01 02 00 09"), Kind::takeBack(9));
    world.runFor(Seconds(35));
    sender.pump();  // gives up the warning, starts the take-back
    EXPECT_FALSE(sender.writeAnswered(given, std::nullopt));
    EXPECT_TRUE(takeBacks.empty());
    EXPECT_TRUE(sender.outbox().inFlight().has_value());

    answer();
    EXPECT_EQ(takeBacks, (std::vector<std::pair<std::uint16_t, bool>>{{9, true}}));
}

TEST_F(HeartbeatSenderTest, ALockCardAnswerLogsItsWaits) {
    attachAnswered();
    sender.send(hex("01"), Kind::heartbeat());
    sender.send(hex("0B 01 02 01"), Kind::lockCard(513));
    world.runFor(Seconds(0.26));
    answer();  // the lock card goes out
    world.runFor(Seconds(0.04));
    answer();
    EXPECT_EQ(diagnostics.withEvent("write finished"),
              (std::vector<DiagnosticsLine>{
                  {"write finished",
                   {{"kind", "lock card"}, {"lock", "513"}, {"queue", "0.3s"}, {"reply", "0.0s"}, {"result", "ok"}}}}));
}

TEST_F(HeartbeatSenderTest, OnlyHeadsUpAndLockCardWritesAreLogged) {
    const MacOutbox::Write writes[] = {
        {Kind::settings(), {}, onContinuous(0)},  {Kind::hello(), {}, onContinuous(0)},
        {Kind::heartbeat(), {}, onContinuous(0)}, {Kind::message(), {}, onContinuous(0)},
        {Kind::report(), {}, onContinuous(0)},
    };
    for (const auto& write : writes) sender.logQueueEvent({write, Seconds(1), Seconds(1)}, "ok");
    EXPECT_TRUE(diagnostics.lines.empty());
    sender.logQueueEvent({{Kind::warning(3), {}, onContinuous(0)}, Seconds(1), Seconds(1)}, "ok");
    EXPECT_EQ(diagnostics.lines.at(0).fields.at(1), (std::pair<std::string, std::string>{"lock", "-"}));
}

TEST_F(HeartbeatSenderTest, ATakeBackAnsweredWithAnErrorReportsFalse) {
    attachAnswered();
    sender.send(hex("0C 01 01 00 04"), Kind::warning(4));
    answer();
    sender.send(hex("0C 01 02 00 04"), Kind::takeBack(4));
    answer(attError(224));
    EXPECT_EQ(takeBacks, (std::vector<std::pair<std::uint16_t, bool>>{{4, false}}));
    EXPECT_EQ(diagnostics.withEvent("write finished").back().fields.back().second, "224");
}

TEST_F(HeartbeatSenderTest, PowerOffStandsDownAtTheHeadOfTheQueue) {
    attachAnswered();
    sender.send(hex("0C 01 01 00 04"), Kind::warning(4));  // in flight
    sender.send(hex("01"), Kind::heartbeat());
    sender.send(hex("12 01"), Kind::report());
    world.announce(SystemEvent::willPowerOff);
    EXPECT_TRUE(sender.outbox().reportLane().empty());
    EXPECT_TRUE(sender.outbox().upkeep().empty());
    EXPECT_EQ(sender.outbox().first().front().kind, Kind::standingDown());
    EXPECT_EQ(sender.lastSent(), std::nullopt);
    EXPECT_EQ(sender.outbox().inFlight()->write.kind, Kind::warning(4));
}

TEST_F(HeartbeatSenderTest, ASleepWaitsUntilTheStandingDownWriteIsAnswered) {
    phone->answerAfter = Seconds(0.5);
    sender.attach(phone, writeCharacteristic);
    world.runFor(Seconds(1));
    world.sleepFor(Seconds(60));
    EXPECT_EQ(phone->writes.back(), hex("00"));
    EXPECT_EQ(world.clock().uptime(), uptimeAt(1.5));

    phone->answerAfter.reset();  // the answer never comes: the hold runs out
    sender.attach(phone, writeCharacteristic);
    world.sleepFor(Seconds(60));
    EXPECT_EQ(world.clock().uptime(), uptimeAt(4.5));
    EXPECT_NE(world.transcriptText().find("sleep holds ran out"), std::string::npos);
}

TEST_F(HeartbeatSenderTest, StandingDownWhileDetachedHoldsNothing) {
    world.sleepFor(Seconds(60));
    EXPECT_EQ(world.clock().uptime(), uptimeAt(0));
    EXPECT_TRUE(phone->writes.empty());
}

TEST_F(HeartbeatSenderTest, DetachHandsBackTheLockCardsAndForgetsTheHeartbeat) {
    sender.attach(phone, writeCharacteristic);
    sender.send(hex("0B 01 02 01"), Kind::lockCard(3));
    sender.detach();
    EXPECT_EQ(dropped, (std::vector<std::vector<std::uint16_t>>{{3}}));
    EXPECT_EQ(sender.lastSent(), std::nullopt);
    EXPECT_FALSE(sender.isWritable());
    EXPECT_EQ(diagnostics.lines.back(), (DiagnosticsLine{"link detached", {}}));
}

}  // namespace
