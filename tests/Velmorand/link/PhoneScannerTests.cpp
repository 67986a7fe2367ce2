#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "Platform/sim/SimCentral.hpp"
#include "Velmorand/link/PhoneScanner.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"
#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/MacLockMessage.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;
using Velmorand::test::DiagnosticsLine;
using Velmorand::test::RecordingDiagnostics;
using Link = PhoneScanner::Link;

namespace {

const Uuid phoneA = *Uuid::fromText("6F1A7A8C-3E0B-4C3A-9D35-0C4E1B2A3F40");
const Uuid phoneB = *Uuid::fromText("0D2E4F60-1A2B-4C3D-8E9F-A0B1C2D3E4F5");

// A computer of its own with nothing paired, for one row of a table.
struct FreshComputer {
    SimWorld world;
    SimCentral central{world};
    RecordingDiagnostics diagnostics;
    std::unique_ptr<KeyValueStore> defaults = world.openKeyValueStore();
    PhoneScanner scanner{
        {world.clock(), world.loop(), world.systemEvents(), *defaults, central, central, world.log(), diagnostics, {}}};
};

class PhoneScannerTest : public ::testing::Test {
protected:
    SimWorld world;
    SimCentral central{world};
    RecordingDiagnostics diagnostics;
    std::unique_ptr<KeyValueStore> defaults = world.openKeyValueStore();
    std::unique_ptr<PhoneScanner> scanner;
    std::vector<DebugLogRecord::Kind> engineEvents;

    void launch() {
        scanner = std::make_unique<PhoneScanner>(PhoneScanner::Ports{world.clock(), world.loop(), world.systemEvents(),
                                                                     *defaults, central, central, world.log(),
                                                                     diagnostics, [] { return std::string("Desk"); }});
        scanner->monitor().onRecord = [this](const DebugLogRecord& record) { engineEvents.push_back(record.kind); };
        world.runDue();
    }
    void storePairing(const Uuid& id) { setText(*defaults, "pairedPeripheralID", id.text()); }
    // A paired phone, connected and answered.
    std::shared_ptr<SimPhone> pairedPhone(SimPhone::Script script = {}) {
        storePairing(phoneA);
        auto phone = central.addPhone(phoneA, script);
        launch();
        world.runFor(Seconds(0.5));
        return phone;
    }
    std::size_t count(DebugLogRecord::Kind kind) const {
        return static_cast<std::size_t>(std::count(engineEvents.begin(), engineEvents.end(), kind));
    }
    std::size_t transcriptCount(const std::string& text) const {
        return static_cast<std::size_t>(
            std::count_if(world.transcript().begin(), world.transcript().end(),
                          [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }
    std::vector<DiagnosticsLine> lines(std::string_view event) const { return diagnostics.withEvent(event); }
};

TEST_F(PhoneScannerTest, PairingTakesOnlyAPhoneAtMinus75OrStronger) {
    struct Case {
        int rssi;
        bool connects;
    };
    for (const auto& c : {Case{-76, false}, Case{-75, true}, Case{127, false}}) {
        SCOPED_TRACE(c.rssi);
        FreshComputer computer;
        auto& caseWorld = computer.world;
        auto& caseCentral = computer.central;
        auto& caseScanner = computer.scanner;
        SimPhone::Script script;
        script.rssi = c.rssi;
        auto phone = caseCentral.addPhone(phoneA, script);
        caseWorld.runDue();
        caseScanner.startPairing();
        caseWorld.runFor(Seconds(2));
        EXPECT_EQ(phone->isConnected(), c.connects);
        EXPECT_EQ(caseScanner.link().value(), c.connects ? Link::connected : Link::scanning);
    }
}

TEST_F(PhoneScannerTest, APairedPhoneGetsAHeartbeatThenTheHelloAndIsStored) {
    auto phone = central.addPhone(phoneA);  // hello 01 0B 00
    launch();
    EXPECT_EQ(scanner->link().value(), Link::notPaired);
    scanner->startPairing();
    world.runFor(Seconds(2));
    EXPECT_EQ(phone->received(), (std::vector{MacWrite::heartbeat(Heartbeat::alive), MacWrite::hello({11, 0})}));
    EXPECT_EQ(storedText(*defaults, "pairedPeripheralID"), phoneA.text());
    EXPECT_TRUE(scanner->isPaired().value());
    EXPECT_EQ(scanner->phoneName().value(), "Phone");
    EXPECT_EQ(lines("paired"), (std::vector<DiagnosticsLine>{{"paired", {{"tries", "1"}}}}));
}

TEST_F(PhoneScannerTest, WithAPhonePairedAnotherIsNeverConnected) {
    storePairing(phoneA);
    SimPhone::Script near;
    near.name = "Other";
    near.rssi = -40;
    auto other = central.addPhone(phoneB, near);
    launch();  // phone A is unknown to the system: the scanner scans
    world.runFor(Seconds(2));
    EXPECT_EQ(scanner->link().value(), Link::scanning);
    auto phone = central.addPhone(phoneA);
    world.runFor(Seconds(2));
    EXPECT_FALSE(other->isConnected());
    EXPECT_TRUE(phone->isConnected());
}

TEST_F(PhoneScannerTest, OnlyQuickRefusalsAreTriedAgainAndCountAsRefused) {
    struct Case {
        double delay;  // from the pairing read to its refusal
        std::size_t connects;
        bool refused;
    };
    for (const auto& c : {Case{2, 3, true}, Case{3.5, 1, false}}) {
        SCOPED_TRACE(c.delay);
        FreshComputer computer;
        auto& caseWorld = computer.world;
        auto& caseCentral = computer.central;
        auto& caseScanner = computer.scanner;
        SimPhone::Script script;
        script.pairing = SimPhone::Pairing::refused;
        script.pairingDelay = Seconds(c.delay);
        caseCentral.addPhone(phoneA, script);
        caseWorld.runDue();
        caseScanner.startPairing();
        caseWorld.runFor(Seconds(20));
        const auto& lines = caseWorld.transcript();
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                      lines.begin(), lines.end(),
                      [](const auto& line) { return line.find("central connects to Phone") != std::string::npos; })),
                  c.connects);
        EXPECT_EQ(computer.diagnostics.withEvent("pairing refused at once: trying again").size(), c.connects - 1);
        EXPECT_TRUE(caseScanner.pairingCancelled().value());
        EXPECT_EQ(caseScanner.pairingRefused().value(), c.refused);
        EXPECT_EQ(caseScanner.link().value(), Link::notPaired);
    }
}

TEST_F(PhoneScannerTest, RefusalsByThePhonesSystemAreLoggedAtMostOnceAMinute) {
    SimPhone::Script script;
    script.presenceValue = {};  // no hello, so no hello frames among the writes
    script.writeError = attError(224);
    auto phone = pairedPhone(script);  // the attach heartbeat is the first refusal
    const std::string refused = "iPhone app did not answer: iOS replied for it";
    ASSERT_EQ(lines(refused).size(), 1u);
    for (int i = 0; i < 10; ++i) {
        scanner->sendOutcome(1, FeedbackOutcome::of(FeedbackOutcome::Case::thanks));
        world.runFor(Seconds(1));
    }
    EXPECT_EQ(lines(refused).size(), 1u);
    world.runFor(Seconds(51));  // the heartbeat 60 s on is the eleventh
    ASSERT_EQ(lines(refused).size(), 2u);
    EXPECT_EQ(lines(refused)[1].fields.at(1), (std::pair<std::string, std::string>{"writes", "11"}));

    phone->script.writeError.reset();
    scanner->sendOutcome(1, FeedbackOutcome::of(FeedbackOutcome::Case::thanks));
    world.runFor(Seconds(1));
    EXPECT_EQ(lines("iPhone app answering again"),
              (std::vector<DiagnosticsLine>{{"iPhone app answering again", {{"unlogged", "0"}}}}));
}

TEST_F(PhoneScannerTest, WalkingAwayAndBack) {
    auto phone = pairedPhone();
    engineEvents.clear();
    world.runFor(Seconds(10));
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi), 10u);
    EXPECT_EQ(engineEvents.size(), 10u);

    phone->leaveRange();
    engineEvents.clear();
    world.runFor(Seconds(40));
    EXPECT_EQ(engineEvents.front(), DebugLogRecord::Kind::connectionLost);
    EXPECT_EQ(count(DebugLogRecord::Kind::tick), 40u);
    EXPECT_EQ(scanner->link().value(), Link::connecting);

    const auto before = phone->received().size();
    engineEvents.clear();
    phone->returnToRange();
    world.runFor(Seconds(10));
    EXPECT_EQ(transcriptCount("central scans"), 0u);
    EXPECT_EQ(phone->received().at(before), MacWrite::heartbeat(Heartbeat::alive));
    EXPECT_EQ(scanner->link().value(), Link::connected);
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi), 10u);
}

TEST_F(PhoneScannerTest, AWallClockSetBackStillLetsTheHeartbeatGoOut) {
    auto phone = pairedPhone();
    const auto before = phone->received().size();
    world.stepWallClock(Seconds(-3600));
    world.runFor(Seconds(2));
    ASSERT_GT(phone->received().size(), before);
    EXPECT_EQ(phone->received().at(before), MacWrite::heartbeat(Heartbeat::alive));
}

TEST_F(PhoneScannerTest, AnotherPhonesValuesAndAnswersChangeNothing) {
    auto phone = pairedPhone();
    SimPhone::Script script;
    script.name = "Other";
    script.presenceValue = {0x01, 3, 0};
    auto other = central.addPhone(phoneB, script);
    central.connect(other);
    world.runFor(Seconds(1));
    other->setNotify({serviceUUID(), presenceUUID()}, true);
    bool lockRequested = false;
    scanner->onLockRequest = [&] { lockRequested = true; };
    other->notify(LockRequestMessage{}.encode());
    other->notify({0x01, 3, 0});
    world.runFor(Seconds(1));
    EXPECT_FALSE(lockRequested);
    EXPECT_EQ(scanner->phoneHello().value(), (ProtocolHello{11, 0}));

    phone->notify(LockRequestMessage{}.encode());
    world.runFor(Seconds(1));
    EXPECT_TRUE(lockRequested);
}

TEST_F(PhoneScannerTest, ALockCardHeldWhileAwayGoesOutLateOrIsDropped) {
    auto phone = pairedPhone();
    std::vector<std::pair<std::uint16_t, double>> deliveries;
    scanner->onLockCardDelivery = [&](std::uint16_t id, double seconds) { deliveries.emplace_back(id, seconds); };
    phone->leaveRange();
    world.runFor(Seconds(1));
    scanner->sendLockCard(1, "Desk");
    scanner->sendLockCard(2, "Desk");  // replaces the first, which gets no report
    EXPECT_EQ(lines("lock card held").back().fields.back(),
              (std::pair<std::string, std::string>{"why", "noConnection"}));
    world.runFor(Seconds(240));
    phone->returnToRange();
    world.runFor(Seconds(2));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].first, 2);
    EXPECT_NEAR(deliveries[0].second, 241, 1);
    const auto& received = phone->received();
    EXPECT_NE(std::find(received.begin(), received.end(), MacWrite::locked(MacLockMessage{2, "Desk"})), received.end());

    phone->leaveRange();
    world.runFor(Seconds(1));
    scanner->sendLockCard(3, "Desk");
    world.runFor(Seconds(301));
    EXPECT_EQ(deliveries.back(), (std::pair<std::uint16_t, double>{3, -1}));
}

TEST_F(PhoneScannerTest, ATinyWriteLengthLeavesTheLockCardWithoutAName) {
    SimPhone::Script script;
    script.maxWriteLength = 2;
    auto phone = pairedPhone(script);
    scanner->sendLockCard(4, "Desk");
    world.runFor(Seconds(1));
    EXPECT_EQ(phone->received().back(), MacWrite::locked(MacLockMessage{4, ""}));
}

TEST_F(PhoneScannerTest, AMissingWriteChannelIsLookedForThenReconnected) {
    SimPhone::Script script;
    script.hasWriteCharacteristic = false;
    pairedPhone(script);
    world.runFor(Seconds(40));
    std::vector<std::string> looks;
    for (const auto& line : lines("connected but no write channel: looking again"))
        looks.push_back(line.fields.at(1).second);
    EXPECT_EQ(looks, (std::vector<std::string>{"6s", "16s", "26s"}));
    EXPECT_EQ(lines("connected but no write channel for 30 s: reconnecting").size(), 1u);
    EXPECT_EQ(transcriptCount("central connects to Phone"), 2u);
}

TEST_F(PhoneScannerTest, TheHelloGoesOutAgainEvery30TicksToAPhoneThatSentOne) {
    for (const auto& presence : {std::vector<std::uint8_t>{0x01, 11, 0}, std::vector<std::uint8_t>{}}) {
        FreshComputer computer;
        setText(*computer.defaults, "pairedPeripheralID", phoneA.text());
        SimPhone::Script script;
        script.presenceValue = presence;
        auto phone = computer.central.addPhone(phoneA, script);
        computer.scanner.startBluetooth();
        computer.world.runFor(Seconds(61));
        const auto& received = phone->received();
        EXPECT_EQ(std::count(received.begin(), received.end(), MacWrite::hello({11, 0})), presence.empty() ? 0 : 3);
    }
}

TEST_F(PhoneScannerTest, ForgetStandsDownThenDropsThePairing) {
    auto phone = pairedPhone();
    std::vector<std::string> seen;
    scanner->onForget = [&] { seen.push_back(scanner->isPaired().value() ? "paired" : "forgotten"); };
    scanner->forget();
    EXPECT_EQ(phone->received().back(), MacWrite::heartbeat(Heartbeat::standingDown));
    EXPECT_EQ(seen, (std::vector<std::string>{"forgotten"}));
    EXPECT_EQ(defaults->data("pairedPeripheralID"), std::nullopt);
    EXPECT_EQ(defaults->data("pairedPeripheralName"), std::nullopt);
    EXPECT_EQ(scanner->link().value(), Link::notPaired);
    world.runFor(Seconds(1));
    EXPECT_FALSE(phone->isConnected());
}

TEST_F(PhoneScannerTest, BluetoothOffEndsTheLinkAndOnReconnectsThePairedPhone) {
    auto phone = pairedPhone();
    world.runFor(Seconds(2));
    EXPECT_EQ(scanner->linkState().value(), MacLinkLiveness::State::confirmed);
    engineEvents.clear();
    central.setState(BleCentralState::poweredOff);
    world.runFor(Seconds(1));
    EXPECT_EQ(scanner->link().value(), Link::bluetoothOff);
    EXPECT_EQ(scanner->linkState().value(), MacLinkLiveness::State::down);
    EXPECT_EQ(engineEvents.front(), DebugLogRecord::Kind::connectionLost);
    EXPECT_EQ(lines("link state").back().fields, (Diagnostics::Fields{{"from", "confirmed"}, {"to", "down"}}));
    central.setState(BleCentralState::poweredOn);
    world.runFor(Seconds(1));
    EXPECT_TRUE(phone->isConnected());
    EXPECT_EQ(scanner->link().value(), Link::connected);
}

TEST_F(PhoneScannerTest, ASignalOfZeroOrAboveReachesTheEngineAsATick) {
    auto phone = pairedPhone();
    for (const int rssi : {0, 5, 127}) {
        SCOPED_TRACE(rssi);
        phone->setRssi(rssi);
        engineEvents.clear();
        world.runFor(Seconds(3));
        EXPECT_EQ(engineEvents, std::vector<DebugLogRecord::Kind>(3, DebugLogRecord::Kind::tick));
    }
}

TEST_F(PhoneScannerTest, EachSignalReadingReachesTheEngineWhenItsAnswerComes) {
    // Holds each reading's answer until the test gives it.
    class HeldRssi final : public RssiSource {
    public:
        void read(const Uuid&, Answer answer) override { answers.push_back(std::move(answer)); }
        std::vector<Answer> answers;
    } rssi;
    storePairing(phoneA);
    central.addPhone(phoneA);
    scanner = std::make_unique<PhoneScanner>(PhoneScanner::Ports{world.clock(), world.loop(), world.systemEvents(),
                                                                 *defaults, central, rssi, world.log(), diagnostics,
                                                                 [] { return std::string("Desk"); }});
    scanner->monitor().onRecord = [this](const DebugLogRecord& record) { engineEvents.push_back(record.kind); };
    world.runFor(Seconds(3.5));
    ASSERT_EQ(rssi.answers.size(), 3u);
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi) + count(DebugLogRecord::Kind::tick), 0u);
    rssi.answers[0](-70);
    rssi.answers[1](SystemError{ETIMEDOUT, "no answer"});
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi), 1u);
    EXPECT_EQ(count(DebugLogRecord::Kind::tick), 1u);
    scanner.reset();
    rssi.answers[2](-60);  // after the scanner is gone: dropped
}

TEST_F(PhoneScannerTest, AnAppThatNeverAnswersIsUnresponsiveAndOutOfReachButNotReconnected) {
    SimPhone::Script script;
    script.writeError = attError(224);
    pairedPhone(script);
    std::vector<std::pair<double, MacLinkLiveness::State>> verdicts;
    auto watch = scanner->linkState().observe([&](MacLinkLiveness::State state) {
        verdicts.emplace_back(world.clock().uptime().time_since_epoch().count(), state);
    });
    world.runFor(Seconds(130));
    ASSERT_FALSE(verdicts.empty());
    EXPECT_EQ(verdicts.back().second, MacLinkLiveness::State::unresponsive);
    EXPECT_NEAR(verdicts.back().first, 20, 1.5);
    EXPECT_TRUE(scanner->cantReach().value());
    EXPECT_EQ(lines("iPhone out of reach for two minutes").size(), 1u);
    EXPECT_EQ(transcriptCount("probing the iPhone app"), 0u);
    EXPECT_EQ(transcriptCount("central connects to Phone"), 1u);
}

TEST_F(PhoneScannerTest, ATakeBackOwedToAnOldPhoneGoesOutOnceItsHelloAllowsIt) {
    SimPhone::Script script;
    script.presenceValue = {0x01, 5, 0};
    auto phone = pairedPhone(script);
    EXPECT_FALSE(scanner->sendHeadsUp({HeadsUpMessage::Kind::warning, 7}));
    EXPECT_EQ(scanner->writeChannelStatus(), HeadsUpIssue::tooOld);
    EXPECT_FALSE(scanner->sendHeadsUp({HeadsUpMessage::Kind::cancel, 7}));
    world.runFor(Seconds(2));
    EXPECT_TRUE(lines("take-back sent again").empty());

    phone->notify({0x01, 11, 0});
    world.runFor(Seconds(1.5));
    EXPECT_EQ(scanner->writeChannelStatus(), std::nullopt);
    EXPECT_EQ(lines("take-back sent again"),
              (std::vector<DiagnosticsLine>{{"take-back sent again", {{"warning", "7"}}}}));
    EXPECT_EQ(phone->received().back(), MacWrite::headsUp({HeadsUpMessage::Kind::cancel, 7}));
}

TEST_F(PhoneScannerTest, ASilentLinkIsReconnectedAtMostOnceIn120Seconds) {
    SimPhone::Script script;
    script.answersWrites = false;
    pairedPhone(script);
    const std::string silent = "iPhone silent for a minute on a live connection: reconnecting";
    world.runFor(Seconds(79));
    EXPECT_TRUE(lines(silent).empty());
    world.runFor(Seconds(3));
    EXPECT_EQ(lines(silent).size(), 1u);
    world.runFor(Seconds(115));  // silent again, but the last reconnect is too recent
    EXPECT_EQ(lines(silent).size(), 1u);
    world.runFor(Seconds(10));
    EXPECT_EQ(lines(silent).size(), 2u);
    EXPECT_EQ(transcriptCount("central connects to Phone"), 3u);
}

TEST_F(PhoneScannerTest, ALateAnswerTakesTheLinkThroughConfirmingWithoutALinkStateLine) {
    SimPhone::Script script;
    script.presenceValue = {};
    auto phone = pairedPhone(script);
    world.runFor(Seconds(30));
    phone->script.writeLatency = Seconds(16);
    scanner->sendOutcome(1, FeedbackOutcome::of(FeedbackOutcome::Case::thanks));  // answered at 46.5 s
    phone->script.writeLatency = Seconds(0.05);
    world.runFor(Seconds(20));
    EXPECT_EQ(transcriptCount("link state confirmed -> confirming"), 1u);
    EXPECT_EQ(transcriptCount("link state confirming -> confirmed"), 2u);
    EXPECT_EQ(lines("link state"),
              (std::vector<DiagnosticsLine>{{"link state", {{"from", "down"}, {"to", "confirming"}}}}));
    EXPECT_EQ(lines("link was not confirmed for a while"),
              (std::vector<DiagnosticsLine>{{"link was not confirmed for a while", {{"seconds", "5"}}}}));
    EXPECT_EQ(lines("iPhone answered a write late"),
              (std::vector<DiagnosticsLine>{{"iPhone answered a write late", {{"seconds", "16"}}}}));
}

TEST_F(PhoneScannerTest, AWriteThatFollowsAnAnswerIsStillWaitedFor) {
    auto phone = pairedPhone();
    world.runFor(Seconds(30));
    const auto thanks = FeedbackOutcome::of(FeedbackOutcome::Case::thanks);
    scanner->sendOutcome(1, thanks);  // answered
    phone->script.answersWrites = false;
    scanner->sendOutcome(2, thanks);  // goes out on that answer, and is never answered
    world.runFor(Seconds(12));
    EXPECT_EQ(scanner->linkState().value(), MacLinkLiveness::State::confirming);
}

}  // namespace
