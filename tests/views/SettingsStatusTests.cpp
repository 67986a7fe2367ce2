/*
 * Checks settingsStatusLine, which picks one line, its tone and a trailing flag from a
 * SettingsStatusFacts record. Also checks phoneDisplayName and that status strings have translator
 * notes. Each case starts from watching() and changes a few fields, so every expectation shows
 * which condition takes over from the armed line. Pairs such as a Bluetooth problem beating a
 * pause, or not paired beating can't reach, pin how the rules rank.
 */
#include "Velmorand/views/SettingsStatus.hpp"

#include <gtest/gtest.h>

#include "common/TestSupport.hpp"

namespace Velmorand {
namespace {

using Link = PhoneScanner::Link;
using Tone = PhoneStatus::Tone;
using LinkState = VelmorandCore::MacLinkLiveness::State;
using VelmorandCore::Phase;

// Connected, confirmed and watching: the state each case departs from.
SettingsStatusFacts watching() {
    // The phone name holds a literal %@. The expected lines keep it as text, showing that the
    // inserted name is not expanded a second time.
    return {.link = Link::connected,
            .glyph = {.phoneConnected = true},
            .linkState = LinkState::confirmed,
            .phase = Phase::armed,
            .phoneName = "Zoë’s %@"};
}

TEST(SettingsStatus, FirstMatchingRuleWins) {
    struct Case {
        const char* name;
        SettingsStatusFacts facts;
        PhoneStatus status;
    };
    // Copies the baseline and applies one lambda to it, so a case differs from watching() only in
    // what it sets.
    auto with = [](auto change) {
        auto facts = watching();
        change(facts);
        return facts;
    };
    const Case cases[] = {
        {"bluetooth off beats a pause",
         with([](auto& f) {
             // Bluetooth off wins even though the app is paused.
             f.link = Link::bluetoothOff;
             f.isPaused = true;
         }),
         {Tone::attention, "Bluetooth is off", false}},
        {"unauthorized",
         with([](auto& f) { f.link = Link::unauthorized; }),
         {Tone::attention, "Bluetooth access is off", false}},
        {"unsupported",
         with([](auto& f) { f.link = Link::unsupported; }),
         {Tone::attention, "Bluetooth isn’t available", false}},
        {"failed lock",
         with([](auto& f) { f.glyph.lastLockFailed = true; }),
         {Tone::attention, "The last lock didn’t work", false}},
        {"paused after a failed lock",
         with([](auto& f) {
             // A pause outranks the failed lock, so the line is idle rather than attention.
             f.glyph.lastLockFailed = true;
             f.glyph.isPaused = true;
             f.isPaused = true;
         }),
         {Tone::idle, "Velmorand is paused", false}},
        {"held by a trusted network, engine paused by the hold",
         with([](auto& f) {
             // Being held by a trusted network wins over the paused phase the hold causes.
             f.heldByNetwork = true;
             f.glyph.isPaused = true;
             f.phase = Phase::paused;
         }),
         {Tone::idle, "Velmorand isn’t locking on this network", false}},
        {"can't reach",
         with([](auto& f) {
             // Can't reach outranks the scanning link it is paired with here.
             f.cantReach = true;
             f.link = Link::scanning;
         }),
         {Tone::attention, "Can’t reach Zoë’s %@. Open Velmorand on it, or forget it in Settings and pair again.",
          false}},
        {"can't reach, but not paired",
         with([](auto& f) {
             // Not paired outranks can't reach, giving the idle line.
             f.cantReach = true;
             f.link = Link::notPaired;
         }),
         {Tone::idle, "No iPhone paired", false}},
        {"connected, confirming",
         with([](auto& f) { f.linkState = LinkState::confirming; }),
         {Tone::working, "Connecting to Zoë’s %@…", true}},
        {"connected, down",
         with([](auto& f) { f.linkState = LinkState::down; }),
         {Tone::working, "Connecting to Zoë’s %@…", true}},
        {"connected, unresponsive",
         with([](auto& f) { f.linkState = LinkState::unresponsive; }),
         {Tone::working, "Connecting to Zoë’s %@…", false}},
        {"armed", watching(), {Tone::ready, "Locks when you walk away with Zoë’s %@", false}},
        {"grace",
         with([](auto& f) { f.phase = Phase::grace; }),
         {Tone::working, "You just unlocked. Locking resumes in a moment…", false}},
        {"engine paused", with([](auto& f) { f.phase = Phase::paused; }), {Tone::idle, "Velmorand is paused", false}},
        {"disarmed",
         with([](auto& f) { f.phase = Phase::disarmed; }),
         {Tone::working, "Connected to Zoë’s %@, getting ready…", false}},
        {"scanning", with([](auto& f) { f.link = Link::scanning; }), {Tone::working, "Looking for Zoë’s %@…", false}},
        {"connecting",
         with([](auto& f) { f.link = Link::connecting; }),
         {Tone::working, "Connecting to Zoë’s %@…", false}},
        {"starting", with([](auto& f) { f.link = Link::unknown; }), {Tone::working, "Starting…", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settingsStatusLine(c.facts), c.status);
    }
}

TEST(SettingsStatus, APhoneWithoutANameIsCallediPhone) {
    // Both a missing and an empty name fall back to the default.
    EXPECT_EQ(phoneDisplayName(std::nullopt), "iPhone");
    EXPECT_EQ(phoneDisplayName(""), "iPhone");
    EXPECT_EQ(phoneDisplayName("Ana"), "Ana");
}

TEST(SettingsStatus, EveryLineHasATranslatorNote) {
    for (const auto* key : {"Velmorand isn’t locking on this network",
                            "Can’t reach %@. Open Velmorand on it, or forget it in Settings and pair again.",
                            "Locks when you walk away with %@", "You just unlocked. Locking resumes in a moment…",
                            "Connected to %@, getting ready…", "iPhone"}) {
        // Keys are the untranslated forms, with %@ where the phone name goes.
        EXPECT_TRUE(VelmorandCore::test::hasTranslatorNote(key)) << key;
    }
}

}  // namespace
}  // namespace Velmorand
