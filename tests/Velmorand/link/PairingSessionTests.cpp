/*
 * Drives pairing through a scanner in a simulated world and checks who gets connected, what the
 * phone receives, what is stored and what is logged. Each looped case builds its own
 * FreshComputer, so no connection, stored pairing or transcript carries from one case to the next.
 * The other tests use the fixture's shared world, central and scanner. Simulated time moves when
 * the test runs the world, so each check follows a runDue or runFor long enough for the step it
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Velmorand/link/ScannerWorld.hpp"
#include "VelmorandCore/link/MacWrite.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace VelmorandCore;
using Link = PhoneScanner::Link;

namespace {

// The pairing, seen through the scanner that owns it.
class PairingSessionTest : public ScannerWorldTest {};

// -75 connects and -76 does not, so the floor includes -75 itself. 127 is numerically above the
// floor yet is still refused.
TEST_F(PairingSessionTest, PairingTakesOnlyAPhoneAtMinus75OrStronger) {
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
        // Runs what is already due, so the added phone is in place before pairing starts.
        caseWorld.runDue();
        caseScanner.startPairing();
        caseWorld.runFor(Seconds(2));
        EXPECT_EQ(phone->isConnected(), c.connects);
        // A refused phone leaves the scanner scanning rather than back at notPaired.
        EXPECT_EQ(caseScanner.link().value(), c.connects ? Link::connected : Link::scanning);
    }
}

// The phone must get exactly two writes, with the alive heartbeat ahead of the hello. The pairing
// log line shows that it took one try.
TEST_F(PairingSessionTest, APairedPhoneGetsAHeartbeatThenTheHelloAndIsStored) {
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

// Phone A is stored as paired but is not yet present. Phone B is loud at -40, well past the -75
// floor, yet stays unconnected while A connects within two seconds of appearing.
TEST_F(PairingSessionTest, WithAPhonePairedAnotherIsNeverConnected) {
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

// A refusal 2 seconds after the pairing read counts as quick: it is retried until there are three
// connections in all, and pairingRefused is set. At 3.5 seconds there is one connection and
// pairingRefused stays false. Both cases end cancelled and notPaired.
TEST_F(PairingSessionTest, OnlyQuickRefusalsAreTriedAgainAndCountAsRefused) {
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
        // Counts the central's connect lines in the transcript, one per attempt.
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                      lines.begin(), lines.end(),
                      [](const auto& line) { return line.find("central connects to Phone") != std::string::npos; })),
                  c.connects);
        // The first connection is not a retry, so retries are connections minus one: 3 - 1 = 2 and
        // 1 - 1 = 0.
        EXPECT_EQ(computer.diagnostics.withEvent("pairing refused at once: trying again").size(), c.connects - 1);
        EXPECT_TRUE(caseScanner.pairingCancelled().value());
        EXPECT_EQ(caseScanner.pairingRefused().value(), c.refused);
        EXPECT_EQ(caseScanner.link().value(), Link::notPaired);
    }
}

// Over 61 seconds, a phone whose presence value is a hello gets the Mac's hello three times, 30
// ticks apart at one tick a second. With an empty presence value it gets none.
TEST_F(PairingSessionTest, TheHelloGoesOutAgainEvery30TicksToAPhoneThatSentOne) {
    for (const auto& presence : {std::vector<std::uint8_t>{0x01, 11, 0}, std::vector<std::uint8_t>{}}) {
        FreshComputer computer;
        // Phone A is stored beforehand, so startBluetooth alone reaches it and no startPairing is
        // called.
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

}  // namespace
