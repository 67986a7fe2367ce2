#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VelmorandCore/link/PauseState.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using I = PauseInitiator;
using Tick = PauseState::Tick;

constexpr Date after(double seconds) { return t0 + Seconds(seconds); }

PauseState started(std::optional<std::int64_t> minutes, I initiator = I::mac, std::string_view label = "",
                   Date now = t0) {
    PauseState pause;
    pause.start(minutes, minutes.has_value(), false, initiator, label, now);
    return pause;
}

}  // namespace

TEST(PauseState, StartHoldsTheLengthWithinOneMinuteAndTheInitiatorsMaximum) {
    struct Case {
        std::optional<std::int64_t> minutes;
        I initiator;
        std::optional<double> endsAfter;
    };
    const Case cases[] = {
        {0, I::mac, 60},           {-5, I::mac, 60},        {1, I::phone, 60},
        {2, I::phone, 120},        {241, I::app, 14'400},   {240, I::app, 14'400},
        {2'000, I::phone, 86'400}, {1'441, I::mac, 86'400}, {std::nullopt, I::app, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto pause = started(c.minutes, c.initiator);
        const std::optional<Date> endsAt = c.endsAfter ? std::optional(after(*c.endsAfter)) : std::nullopt;
        EXPECT_EQ(pause.endsAt, endsAt) << c.minutes.value_or(-1);
        EXPECT_TRUE(pause.isPaused);
        EXPECT_EQ(pause.startedAt, t0);
        EXPECT_EQ(pause.initiator, c.initiator);
        EXPECT_EQ(pause.hasEndTime(), c.minutes.has_value());
    }
    EXPECT_EQ(PauseLimits::maxMinutes(I::app), 240);
    EXPECT_EQ(PauseLimits::maxMinutes(I::mac), 1'440);
    EXPECT_EQ(PauseLimits::maxMinutes(I::phone), 1'440);
}

TEST(PauseState, OnlyATimedPauseKeepsAwakeOrEndsWhenBack) {
    PauseState pause;
    pause.start(std::nullopt, true, true, I::phone, "", t0);
    EXPECT_FALSE(pause.keepAwake);
    EXPECT_FALSE(pause.endsWhenBack);
    pause.start(60, true, true, I::phone, "", t0);
    EXPECT_TRUE(pause.keepAwake);
    EXPECT_TRUE(pause.endsWhenBack);
}

TEST(PauseState, StartReplacesARunningPause) {
    PauseState pause = started(std::nullopt, I::app, "CI");
    ASSERT_EQ(pause.tick(after(3'600)).kind(), Tick::Kind::reminder);
    pause.start(15, false, false, I::mac, "", after(4'000));
    EXPECT_EQ(pause, (PauseState{.isPaused = true, .startedAt = after(4'000), .endsAt = after(4'900)}));
}

TEST(PauseState, LabelIsPutInNormalForm) {
    struct Case {
        std::string label;
        std::string stored;
    };
    const std::string threeBytes = "\xE2\x82\xAC";  // €
    const Case cases[] = {
        {"  Build\nbot  ", "Buildbot"},
        {std::string(20, 'a'), std::string(16, 'a')},
        {threeBytes + threeBytes + threeBytes + threeBytes + threeBytes + threeBytes,
         threeBytes + threeBytes + threeBytes + threeBytes + threeBytes},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(started(60, I::app, c.label).label, c.stored) << c.label;
}

TEST(PauseState, ExtendMovesTheEndFromTheLaterOfEndAndNowUpToTheCap) {
    struct Case {
        I initiator;
        double endsIn;  // seconds from now, before extending
        std::int64_t minutes;
        double endsAfter;  // seconds from now, after
    };
    const Case cases[] = {
        {I::mac, 600, 30, 2'400},       {I::mac, -300, 30, 1'800},  // already passed: from now
        {I::app, 13'800, 30, 14'400},                               // 230 minutes plus 30 hits the cap of 240
        {I::phone, 85'000, 60, 86'400}, {I::mac, 600, 0, 600},
        {I::mac, -300, 0, 0},           {I::mac, 600, -5, 300},  // minutes are taken as they are
    };
    const Date now = after(1'000);
    for (const auto& c : cases) {
        PauseState pause = started(60, c.initiator, "x");
        pause.endsAt = now + Seconds(c.endsIn);
        PauseState expected = pause;
        expected.endsAt = now + Seconds(c.endsAfter);
        pause.extend(c.minutes, now);
        EXPECT_EQ(pause, expected) << c.endsIn << " + " << c.minutes;
    }
}

TEST(PauseState, OnlyATimedPauseIsExtended) {
    PauseState open = started(std::nullopt);
    const PauseState before = open;
    open.extend(30, after(10));
    EXPECT_EQ(open, before);
    PauseState idle;
    idle.extend(30, t0);
    EXPECT_EQ(idle, PauseState{});
}

TEST(PauseState, ResumeGivesTheLengthOnceAndClearsEverything) {
    PauseState pause = started(60, I::app, "CI");
    EXPECT_EQ(pause.resume(after(90)), Seconds(90));
    EXPECT_EQ(pause, PauseState{});
    EXPECT_EQ(pause.resume(after(91)), std::nullopt);

    PauseState early = started(60);
    EXPECT_EQ(early.resume(after(-5)), Seconds(0));  // the clock went back
    PauseState undefined = started(60);
    EXPECT_EQ(undefined.resume(Date{kNaN}), Seconds(0));
}

TEST(PauseState, MinutesLeftRoundUpAndStopAtZero) {
    const PauseState pause = started(60);
    struct Case {
        double at;
        std::optional<std::int64_t> left;
    };
    const Case cases[] = {{0, 60}, {3'599, 1}, {3'600 - 61, 2}, {3'600, 0}, {4'000, 0}, {kNaN, 0}};
    for (const auto& c : cases) EXPECT_EQ(pause.minutesLeft(after(c.at)), c.left) << c.at;
    EXPECT_EQ(started(std::nullopt).minutesLeft(t0), std::nullopt);
    EXPECT_EQ(PauseState{}.minutesLeft(t0), std::nullopt);
}

TEST(PauseState, TimedPauseExpiresAtItsEndAndNeverReminds) {
    PauseState pause = started(60);
    const PauseState before = pause;
    EXPECT_EQ(pause.tick(after(3'599)), Tick::none());
    EXPECT_EQ(pause.tick(after(3'600)), Tick::expired());
    EXPECT_EQ(pause.tick(after(100'000)), Tick::expired());
    EXPECT_EQ(pause, before);
    EXPECT_EQ(PauseState{}.tick(t0), Tick::none());
}

TEST(PauseState, OpenEndedPauseRemindsAfterAnHourThenEverySixHours) {
    PauseState pause = started(std::nullopt);
    struct Step {
        double at;
        Tick tick;
    };
    const Step steps[] = {
        {3'599, Tick::none()},         {3'600, Tick::reminder(60)},   {3'601, Tick::none()}, {25'199, Tick::none()},
        {25'200, Tick::reminder(420)}, {46'830, Tick::reminder(780)}, {kNaN, Tick::none()},
    };
    for (const auto& s : steps) EXPECT_EQ(pause.tick(after(s.at)), s.tick) << s.at;
    EXPECT_EQ(pause.remindedAt, after(46'830));
}

TEST(PauseState, PausedStateWithoutStartNeverTicksOrResumesUntilReplaced) {
    PauseState damaged{.isPaused = true};
    EXPECT_EQ(damaged.tick(after(100'000)), Tick::none());
    EXPECT_EQ(damaged.resume(after(10)), std::nullopt);
    EXPECT_TRUE(damaged.isPaused);
    damaged.start(15, false, false, I::mac, "", t0);
    EXPECT_EQ(damaged.resume(after(10)), Seconds(10));
    EXPECT_FALSE(damaged.isPaused);
}

TEST(PauseState, StatusMessage) {
    EXPECT_EQ(PauseState{}.statusMessage(t0), PauseStatusMessage{});
    PauseState pause;
    pause.start(42, true, false, I::app, "CI", t0);
    EXPECT_EQ(pause.statusMessage(after(30)).encode(), hex("0A 01 07 00 2A 02 43 49"));
    pause.label = "  CI ";  // a label that somehow left its normal form goes out normal
    EXPECT_EQ(pause.statusMessage(after(30)).label, "CI");
    EXPECT_EQ(started(std::nullopt, I::phone).statusMessage(t0),
              (PauseStatusMessage{.isPaused = true, .initiator = I::phone}));
}

TEST(PauseState, StartedNoticeOnlyForPausesThePhoneDidNotStart) {
    using Kind = PauseNoticeMessage::Kind;
    struct Case {
        PauseState pause;
        std::optional<PauseNoticeMessage> notice;
    };
    const Case cases[] = {
        {started(15), PauseNoticeMessage{Kind::started, 15, I::mac, ""}},
        {started(std::nullopt), std::nullopt},
        {started(60, I::phone), std::nullopt},
        {started(std::nullopt, I::phone), std::nullopt},
        {started(std::nullopt, I::app, "CI"), PauseNoticeMessage{Kind::started, 0, I::app, "CI"}},
        {started(240, I::app, "CI"), PauseNoticeMessage{Kind::started, 240, I::app, "CI"}},
        {PauseState{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.pause.startedNotice(t0), c.notice);
}

TEST(PauseState, EndedNoticeAfterAQuarterOfAnHour) {
    using Kind = PauseNoticeMessage::Kind;
    struct Case {
        double pausedFor;
        std::optional<std::int64_t> minutes;
    };
    const Case cases[] = {{899.9, std::nullopt}, {900, 15}, {3'659, 60}, {kNaN, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : cases) {
        const auto notice = PauseState::endedNotice(Seconds(c.pausedFor), I::app, " CI\n");
        const auto expected =
            c.minutes ? std::optional(PauseNoticeMessage{Kind::ended, *c.minutes, I::app, "CI"}) : std::nullopt;
        EXPECT_EQ(notice, expected) << c.pausedFor;
    }
}

TEST(PauseState, ReminderNoticeNamesThePause) {
    const auto pause = started(std::nullopt, I::app, "CI");
    EXPECT_EQ(pause.reminderNotice(60), (PauseNoticeMessage{PauseNoticeMessage::Kind::reminder, 60, I::app, "CI"}));
    EXPECT_EQ(started(std::nullopt).reminderNotice(60).encode(), hex("0B 01 03 00 3C 00"));
}

TEST(SavedPause, RestoresATimedPauseBeforeItsEndAndAnOpenOneOnTheSameBoot) {
    const Date boot = t0 - Seconds(50'000);
    struct Case {
        const char* name;
        PauseState state;
        double now;        // seconds after t0
        double bootMoved;  // seconds between the saved and the current boot time
        bool restored;
    };
    const Case cases[] = {
        {"timed, before its end", started(60), 3'599, 100'000, true},
        {"timed, at its end", started(60), 3'600, 0, false},
        {"timed, after its end", started(60), 4'000, 0, false},
        {"open, boot 119 s later", started(std::nullopt), 10, 119, true},
        {"open, boot 119 s earlier", started(std::nullopt), 10, -119, true},
        {"open, boot 120 s later", started(std::nullopt), 10, 120, true},
        {"open, boot 121 s later", started(std::nullopt), 10, 121, false},
        {"open, boot undefined", started(std::nullopt), 10, kNaN, false},
        {"not paused", PauseState{}, 10, 0, false},
        {"paused without a start", PauseState{.isPaused = true}, 10, 0, false},
        {"timed without a start", PauseState{.isPaused = true, .endsAt = after(600)}, 10, 0, false},
    };
    for (const auto& c : cases) {
        const SavedPause saved{c.state, boot};
        const auto restored = saved.restored(after(c.now), boot + Seconds(c.bootMoved));
        EXPECT_EQ(restored, c.restored ? std::optional(c.state) : std::nullopt) << c.name;
    }
}

TEST(SavedPause, ReadsBackFromJson) {
    PauseState open = started(std::nullopt, I::app, "CI");
    open.tick(after(3'600));
    const SavedPause saved{open, Date{12'345}};
    const auto text = encodeJson(saved);
    ASSERT_TRUE(text);
    EXPECT_EQ(json::parse(*text), json::parse(R"({"bootTime":12345,"state":{"isPaused":true,"startedAt":800000000,
        "keepAwake":false,"endsWhenBack":false,"initiator":2,"label":"CI","remindedAt":800003600}})"));
    EXPECT_EQ(decodeJson<SavedPause>(*text), saved);

    const SavedPause timed{started(15), Date{1}};
    EXPECT_EQ(decodeJson<SavedPause>(encodeJson(timed).value()), timed);
    EXPECT_FALSE(encodeJson(SavedPause{started(15), Date{kNaN}}));
}

TEST(SavedPause, UnreadableJsonRestoresNothing) {
    const std::string state =
        R"("isPaused":true,"startedAt":1,"keepAwake":false,"endsWhenBack":false,"initiator":1,"label":"")";
    EXPECT_EQ(decodeJson<PauseState>("{" + state + "}"),
              (PauseState{.isPaused = true, .startedAt = Date{1}, .initiator = I::phone}));  // no endsAt: open-ended
    const char* const bad[] = {
        R"({"isPaused":true,"startedAt":1,"keepAwake":false,"endsWhenBack":false,"initiator":1})",
        R"({"isPaused":true,"keepAwake":false,"endsWhenBack":false,"initiator":3,"label":""})",
        R"({"isPaused":1,"keepAwake":false,"endsWhenBack":false,"initiator":0,"label":""})",
        R"({"isPaused":true,"keepAwake":false,"endsWhenBack":false,"initiator":0,"label":"","endsAt":"soon"})",
        R"({"keepAwake":false,"endsWhenBack":false,"initiator":0,"label":""})",
        R"([])",
    };
    for (const auto* text : bad) EXPECT_FALSE(decodeJson<PauseState>(text)) << text;
    EXPECT_FALSE(decodeJson<SavedPause>("{\"state\":{" + state + "}}"));
    EXPECT_TRUE(decodeJson<SavedPause>("{\"bootTime\":5,\"state\":{" + state + "}}"));
}
