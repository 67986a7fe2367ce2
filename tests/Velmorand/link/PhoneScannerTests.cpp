/*
 * Exercises a scanner that already has a paired phone: the once-a-second signal read and what it
 * feeds the engine, losing and regaining the connection, Bluetooth's own states, notified messages
 * and forgetting. Most tests start from pairedPhone() and clear engineEvents, so counts cover only
 * the window being run. Each read yields one engine event: an rssi record for a usable reading,
 * and a tick otherwise, including while out of range, for readings of zero or above and for failed
 * reads. Messages from a phone other than the paired one change nothing. Each message kind reaches
 * one handler or observable.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "Velmorand/link/ScannerWorld.hpp"
#include "VelmorandCore/link/LockRequestMessage.hpp"
#include "VelmorandCore/link/VelmorandBLE.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;
using namespace VelmorandCore::VelmorandBLE;
using Link = PhoneScanner::Link;

namespace {

// Connecting, the signal, Bluetooth's state and the messages from the phone.
class PhoneScannerTest : public ScannerWorldTest {};

// Ten seconds in range give one read a second, each a usable reading.
TEST_F(PhoneScannerTest, WalkingAwayAndBack) {
    auto phone = pairedPhone();
    engineEvents.clear();
    world.runFor(Seconds(10));
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi), 10u);
    EXPECT_EQ(engineEvents.size(), 10u);

    phone->leaveRange();
    engineEvents.clear();
    world.runFor(Seconds(40));
    // Losing the phone is reported first, and one tick a second continues while it is away. The
    // link stays connecting, aimed at the known phone, rather than going back to scanning.
    EXPECT_EQ(engineEvents.front(), DebugLogRecord::Kind::connectionLost);
    EXPECT_EQ(count(DebugLogRecord::Kind::tick), 40u);
    EXPECT_EQ(scanner->link().value(), Link::connecting);

    // The index of the first write after the phone returns.
    const auto before = phone->received().size();
    engineEvents.clear();
    phone->returnToRange();
    world.runFor(Seconds(10));
    // No scan is needed because the scanner reconnects to the known peripheral directly. As at
    // pairing, the first write on the new connection is the alive heartbeat.
    EXPECT_EQ(transcriptCount("central scans"), 0u);
    EXPECT_EQ(phone->received().at(before), MacWrite::heartbeat(Heartbeat::alive));
    EXPECT_EQ(scanner->link().value(), Link::connected);
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi), 10u);
}

// Setting the wall clock an hour back must not hold the heartbeat off: a write still arrives
// within two seconds, and it is the alive heartbeat.
TEST_F(PhoneScannerTest, AWallClockSetBackStillLetsTheHeartbeatGoOut) {
    auto phone = pairedPhone();
    const auto before = phone->received().size();
    world.stepWallClock(Seconds(-3600));
    world.runFor(Seconds(2));
    ASSERT_GT(phone->received().size(), before);
    EXPECT_EQ(phone->received().at(before), MacWrite::heartbeat(Heartbeat::alive));
}

// Phone B is connected with notifications on and sends a lock request and a version-3 hello. The
// handler stays silent and phoneHello stays at the paired phone's 11.0. The same lock request from
// the paired phone then does get through.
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

TEST_F(PhoneScannerTest, EachMessageFromThePhoneReachesItsOwnHandlerOnly) {
    auto phone = pairedPhone();
    std::vector<std::string> heard;
    // Builds a recorder that ignores its arguments, so one factory fits every callback signature.
    const auto hear = [&heard](const char* handler) {
        return [&heard, handler](const auto&...) { heard.push_back(handler); };
    };
    scanner->onFeedback = hear("feedback");
    scanner->onSettingsRequest = hear("settings request");
    scanner->onPauseRequest = hear("pause request");
    scanner->onHeadsUpAnswer = hear("heads-up answer");
    scanner->onFollowUpAnswer = hear("follow-up answer");
    scanner->onReportPacket = hear("report packet");
    scanner->onLockRequest = hear("lock request");
    // Setup state and hello arrive through observables rather than callbacks. Their tokens are
    // held to the end of the test.
    const auto setup = scanner->phoneSetupProgress().observe(hear("setup state"));
    const auto hello = scanner->phoneHello().observe(hear("hello"));
    const struct {
        const char* handler;
        PresenceValue value;
    } cases[] = {
        {"feedback", PresenceValue::feedback({7, LockVerdict::good})},
        {"settings request",
         PresenceValue::request({5, SettingsRequest::Kind::change({SettingsChange::LockLevel{-75}})})},
        {"pause request", PresenceValue::pause({PauseRequestMessage::Extend{30}})},
        {"heads-up answer", PresenceValue::headsUpAnswer({HeadsUpAnswerMessage::Answer::stillHere, 9})},
        {"follow-up answer", PresenceValue::followUp({FollowUpAnswerMessage::Answer::keep, 0x1234})},
        {"report packet", PresenceValue::report({5, ReportPacket::Request{}})},
        {"lock request", PresenceValue::lockRequest()},
        {"setup state", PresenceValue::setupState({SetupProgress::finished})},
        {"hello", PresenceValue::pairingRead({12, 0})},
    };
    // Each case expects exactly one name. A message that reached no handler, or reached a second
    // one, fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        heard.clear();
        phone->notify(*c.value.encode());
        world.runFor(Seconds(0.5));
        EXPECT_EQ(heard, std::vector<std::string>{c.handler});
    }
}

// The phone receives a standingDown heartbeat, and onForget runs only after the pairing is
// dropped, because the callback already reads isPaired as false. Both stored keys are gone and the
// link is notPaired at once, but the disconnect shows only after the world runs.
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

// Each Bluetooth state other than powered on maps to its own link value, and resetting shows as
// unknown. The serviceMissing flag passes straight through to bluetoothServiceMissing.
TEST_F(PhoneScannerTest, EachBluetoothStateShowsAsItsLink) {
    const struct {
        BleCentralState state;
        bool serviceMissing;
        Link link;
    } cases[] = {
        {BleCentralState::unauthorized, false, Link::unauthorized},
        {BleCentralState::unsupported, false, Link::unsupported},
        {BleCentralState::unsupported, true, Link::unsupported},
        {BleCentralState::poweredOff, false, Link::bluetoothOff},
        {BleCentralState::resetting, false, Link::unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toText(c.link)) + (c.serviceMissing ? ", no service" : ""));
        FreshComputer computer;
        // The first runDue settles start-up work. The second delivers the state change.
        computer.world.runDue();
        computer.central.setState(c.state, c.serviceMissing);
        computer.world.runDue();
        EXPECT_EQ(computer.scanner.link().value(), c.link);
        EXPECT_EQ(computer.scanner.bluetoothServiceMissing().value(), c.serviceMissing);
    }
}

// Two seconds of reads take the link to confirmed first, so the later check sees the move from
// confirmed to down, logged with from and to fields.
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

// Readings of 0, 5 and 127 are not taken as a signal: each of the three seconds yields a tick and
// never an rssi record.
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

// HeldRssi keeps each read's completion instead of answering it, so 3.5 seconds leave three
// pending reads and nothing reaches the engine yet. Answering -70 gives one rssi record, and a
// timeout error gives one tick. The third answer comes after the scanner is destroyed.
TEST_F(PhoneScannerTest, EachSignalReadingReachesTheEngineWhenItsAnswerComes) {
    HeldRssi rssi;
    launchHoldingSignal(rssi);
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

// Five held reads are answered refused, refused, unavailable, -60 and unavailable. The repeated
// refusal is not logged again. The second unavailable is logged again because the successful read
// in between cleared the remembered reason.
TEST_F(PhoneScannerTest, AFailedSignalReadLogsItsReasonOnceUntilTheReasonChanges) {
    HeldRssi rssi;
    launchHoldingSignal(rssi);
    world.runFor(Seconds(5.5));
    ASSERT_EQ(rssi.answers.size(), 5u);
    const SystemError refused{2, "the controller refused Read RSSI with status 0x02", "hci"};
    const SystemError unavailable{ENODATA, "the controller cannot tell the link's signal strength"};
    rssi.answers[0](refused);
    rssi.answers[1](refused);
    rssi.answers[2](unavailable);
    rssi.answers[3](-60);
    rssi.answers[4](unavailable);
    const std::string failed = "log velmorand/link: reading the signal failed: ";
    std::vector<std::string> reasons;
    for (const auto& line : world.transcript()) {
        const auto at = line.find(failed);
        // The text after the prefix is the reason: the error's domain and code, then its message.
        // The refused error shows as hci 2, and the one without a domain shows as errno with
        // ENODATA's value.
        if (at != std::string::npos) reasons.push_back(line.substr(at + failed.size()));
    }
    const std::string unavailableText = "errno " + std::to_string(ENODATA) + ": " + unavailable.text;
    EXPECT_EQ(reasons, (std::vector<std::string>{"hci 2: " + refused.text, unavailableText, unavailableText}));
    EXPECT_EQ(count(DebugLogRecord::Kind::tick), 4u);  // a failed read still reaches the engine
    // Only the -60 answer becomes an rssi record.
    EXPECT_EQ(count(DebugLogRecord::Kind::rssi), 1u);
}

}  // namespace
