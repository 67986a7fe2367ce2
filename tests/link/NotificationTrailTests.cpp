#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VelmorandCore/link/NotificationKind.hpp"
#include "VelmorandCore/link/NotificationSlot.hpp"
#include "VelmorandCore/link/NotificationTrail.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

Date berlin(const char* time) { return *parseIso8601(std::string("2026-03-01T") + time + "+01:00"); }

NotificationTrail twoEntries() {
    NotificationTrail trail;
    trail.append("A", berlin("15:04:05"));
    trail.append("B", berlin("15:10:00"));
    return trail;
}

}  // namespace

TEST(NotificationKind, TiersAndPauseNotices) {
    using K = NotificationKind;
    EXPECT_EQ(allNotificationKinds, (std::array{K::warning, K::stoppedNotice, K::pauseReminder, K::pauseStarted,
                                                K::pauseEnded, K::lockCard, K::followUp, K::answerNotUsed}));
    for (const auto kind : allNotificationKinds) {
        const bool first = kind == K::warning || kind == K::stoppedNotice || kind == K::pauseReminder;
        EXPECT_EQ(isFirstTier(kind), first) << static_cast<int>(kind);
    }
    EXPECT_EQ(notificationKind(PauseNoticeMessage::Kind::started), K::pauseStarted);
    EXPECT_EQ(notificationKind(PauseNoticeMessage::Kind::ended), K::pauseEnded);
    EXPECT_EQ(notificationKind(PauseNoticeMessage::Kind::reminder), K::pauseReminder);
}

TEST(NotificationSlot, RawValuesMatchWholeWords) {
    EXPECT_EQ(fromText<NotificationSlot>("the warning"), NotificationSlot::warning);
    EXPECT_EQ(fromText<NotificationSlot>("nothing"), NotificationSlot::empty);
    EXPECT_EQ(toText(NotificationSlot::followUp), "a follow-up");
    EXPECT_EQ(toText(NotificationSlot::lockCard), "the lock card");
    for (const auto text : {"The warning", "warning", "empty", "the warning ", ""}) {
        EXPECT_FALSE(fromText<NotificationSlot>(text)) << text;
    }
}

TEST(NotificationSlot, AuditLineWordsTheDifference) {
    using S = NotificationSlot;
    struct Case {
        S expected;
        S onScreen;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {S::warning, S::empty, "MISSING: expected the warning on screen, found nothing"},
        {S::empty, S::lockCard, "found the lock card on screen that this log has no record of"},
        {S::followUp, S::warning, "on screen: the warning, expected a follow-up"},
        {S::lockCard, S::lockCard, std::nullopt},
        {S::empty, S::empty, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(auditLine(c.expected, c.onScreen), c.line) << toText(c.expected);
}

TEST(NotificationTrail, KeepsTheNewestSixty) {
    NotificationTrail trail;
    for (int i = 0; i < 60; ++i) trail.append(std::to_string(i), t0 + Seconds(i));
    EXPECT_EQ(trail.entries.size(), 60u);
    trail.append("60", t0 + Seconds(60));
    ASSERT_EQ(trail.entries.size(), 60u);
    EXPECT_EQ(trail.entries.front(), (NotificationTrail::Entry{t0 + Seconds(1), "1"}));
    EXPECT_EQ(trail.entries.back(), (NotificationTrail::Entry{t0 + Seconds(60), "60"}));
    trail.clear();
    EXPECT_TRUE(trail.entries.empty());
}

TEST(NotificationTrail, RendersTimesOfDayInTheZone) {
    const auto trail = twoEntries();
    EXPECT_EQ(trail.render("Europe/Berlin", false), "3:04:05\u202FPM  A\n3:10:00\u202FPM  B");
    EXPECT_EQ(trail.render("Europe/Berlin", true), "3:10:00\u202FPM  B\n3:04:05\u202FPM  A");
    EXPECT_EQ(trail.render("America/New_York", false), "9:04:05\u202FAM  A\n9:10:00\u202FAM  B");
    EXPECT_EQ(trail.render("GMT", true), "2:10:00\u202FPM  B\n2:04:05\u202FPM  A");
    EXPECT_EQ(NotificationTrail{}.render("Europe/Berlin", true), "");

    NotificationTrail odd;
    odd.append("no time", Date{kNaN});
    EXPECT_EQ(odd.render("Europe/Berlin", false), "  no time");
}

TEST(NotificationTrail, UnknownZoneGivesNothing) {
    const auto trail = twoEntries();
    for (const auto zone : {"Europe/Atlantis", "", "Etc/Unknown", "europe berlin", "\xff"}) {
        EXPECT_EQ(trail.render(zone, false), std::nullopt) << zone;
    }
}

TEST(NotificationTrail, StoredForm) {
    const auto trail = twoEntries();
    const auto text = encodeJson(trail);
    ASSERT_TRUE(text);
    const Date a = berlin("15:04:05");
    EXPECT_EQ(*json::parse(*text),
              (Json{{"entries", Json::array({Json{{"at", a.secondsSince2001}, {"text", "A"}},
                                             Json{{"at", (a + Seconds(355)).secondsSince2001}, {"text", "B"}}})}}));
    EXPECT_EQ(decodeJson<NotificationTrail>(*text), trail);

    // Read as stored, even past the limit.
    Json many{{"entries", Json::array()}};
    for (int i = 0; i < 61; ++i) many["entries"].push_back({{"at", i}, {"text", "x"}});
    EXPECT_EQ(decodeJson<NotificationTrail>(many.dump())->entries.size(), 61u);
    EXPECT_EQ(decodeJson<NotificationTrail>(R"({"entries":[]})"), NotificationTrail{});

    for (const auto bad : {R"({})", R"({"entries":{}})", R"({"entries":[{"at":1}]})", R"({"entries":[{"text":"A"}]})",
                           R"({"entries":[{"at":"2026-03-01T14:04:05Z","text":"A"}]})",
                           R"({"entries":[{"at":1,"text":7}]})", R"([])", R"({"entries":[null]})"}) {
        EXPECT_FALSE(decodeJson<NotificationTrail>(bad)) << bad;
    }
}
