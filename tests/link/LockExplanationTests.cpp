#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VelmorandCore/link/LockExplanation.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

// Peak smoothed -52, last smoothed -64.6, last idle 37.5 (on an earlier record than the last).
constexpr const char* idleTrace =
    "time,event,rssi,smoothed,phase,idle\n"
    "0,rssi,-50,-52,armed,3\n"
    "1,rssi,-61,-58.3,armed,37.5\n"
    "2,tick,,-64.6,armed\n";
constexpr const char* noIdleTrace =
    "time,event,rssi,smoothed,phase,idle\n"
    "0,rssi,-50,-52,armed\n"
    "1,rssi,-70,-64.6,armed\n";

LockContext record(std::string reason, std::string trace, double farDelay = 10,
                   std::optional<Seconds> headsUpLead = std::nullopt) {
    Settings settings = Settings::standard();
    settings.farDelay = farDelay;
    return LockContext(7, march1, ContextReason::fromText(reason), settings, -64.6, -70, std::move(trace), std::nullopt,
                       std::nullopt, headsUpLead);
}

}  // namespace

TEST(LockExplanation, ReasonSentenceByRule) {
    struct Case {
        LockContext lock;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        {record("idleAway", idleTrace),
         "Locked by the idle rule: your iPhone’s signal was 13 dB under where it had been, and the computer had no "
         "input for 38 seconds."},
        {record("idleAway", noIdleTrace),
         "Locked by the idle rule: your iPhone’s signal fell and the computer had no input."},
        {record("idleAway", ""), "Locked by the idle rule: your iPhone’s signal fell and the computer had no input."},
        {record("idleAway", "not a trace"),
         "Locked by the idle rule: your iPhone’s signal fell and the computer had no input."},
        {record("fastDrop", noIdleTrace),
         "Locked by the fast-drop rule: your iPhone’s signal fell 13 dB in under a minute."},
        {record("fastDrop", ""), "Locked by the fast-drop rule: your iPhone’s signal fell quickly."},
        {record("signalFar", "", 10),
         "Locked because your iPhone’s signal stayed under the lock level for 10 seconds."},
        {record("signalFar", "", 2.5),
         "Locked because your iPhone’s signal stayed under the lock level for 3 seconds."},
        {record("adaptiveLevel", idleTrace, 14.4),
         "Locked by the adaptive lock level: your iPhone’s signal stayed under the line that follows your usual "
         "signal for 14 seconds."},
        {record("connectionLost", idleTrace), std::nullopt},
        {record("earlyWarning", idleTrace), std::nullopt},
        {record("test", idleTrace), std::nullopt},
        {record("IdleAway", idleTrace), std::nullopt},  // reasons compare exactly
        {record("signalFar ", idleTrace), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LockExplanation::reasonSentence(c.lock), c.sentence) << c.lock.reason.text();
        const bool hasNumbers = c.sentence && c.sentence->find_first_of("0123456789") != std::string::npos;
        if (c.sentence && !hasNumbers) {
            EXPECT_TRUE(hasTranslatorNote(*c.sentence));
        }
    }
}

TEST(LockExplanation, IdleComesFromTheLastRecordThatHasOne) {
    // A later record without idle, and an unknown idle reading, do not hide the last real one.
    const auto trace = std::string(idleTrace) + "3,tick,,-64.6,armed,nan\n4,tick,,-64.6,armed,-2\n";
    EXPECT_EQ(LockExplanation::reasonSentence(record("idleAway", trace)),
              "Locked by the idle rule: your iPhone’s signal was 13 dB under where it had been, and the computer had "
              "no input for 38 seconds.");
    const auto later = std::string(idleTrace) + "3,tick,,-64.6,armed,41\n";
    EXPECT_NE(LockExplanation::reasonSentence(record("idleAway", later))->find("for 41 seconds"), std::string::npos);
}

TEST(LockExplanation, HeadsUpSentence) {
    struct Case {
        std::optional<Seconds> lead;
        std::optional<std::string> sentence;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {Seconds(-1), "No heads-up went out."},
        {Seconds(-0.1), "No heads-up went out."},
        {Seconds(0), "A heads-up went out 0 seconds before."},
        {Seconds(0.4), "A heads-up went out 0 seconds before."},
        {Seconds(0.5), "A heads-up went out 1 seconds before."},
        {Seconds(12.6), "A heads-up went out 13 seconds before."},
        {Seconds(kNaN), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LockExplanation::headsUpSentence(record("signalFar", "", 10, c.lead)), c.sentence)
            << (c.lead ? c.lead->count() : -99);
    }
    for (const auto key :
         {"Locked by the idle rule: your iPhone’s signal was %lld dB under where it had been, and the computer had no "
          "input for %lld seconds.",
          "Locked by the fast-drop rule: your iPhone’s signal fell %lld dB in under a minute.",
          "Locked by the adaptive lock level: your iPhone’s signal stayed under the line that follows your usual "
          "signal "
          "for %lld seconds.",
          "Locked because your iPhone’s signal stayed under the lock level for %lld seconds.", "No heads-up went out.",
          "A heads-up went out %lld seconds before."}) {
        EXPECT_TRUE(hasTranslatorNote(key)) << key;
    }
}
