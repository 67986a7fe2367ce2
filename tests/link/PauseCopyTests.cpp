#include <gtest/gtest.h>

// g++ 12 at -O3 warns falsely here: that the text of a designated initialiser inside an array
// of cases may be used uninitialised, and that joined texts may overlap.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wrestrict"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "VelmorandCore/link/PauseCardSlot.hpp"
#include "VelmorandCore/link/PauseCopy.hpp"
#include "VelmorandCore/support/Strings.hpp"

using namespace VelmorandCore;

namespace {

using I = PauseInitiator;
using Kind = PauseNoticeMessage::Kind;
constexpr std::optional<std::string_view> noEnd;

}  // namespace

TEST(PauseCopy, DurationInWords) {
    struct Case {
        std::int64_t minutes;
        const char* text;
    };
    const Case cases[] = {
        {-3, "1 minute"},
        {0, "1 minute"},
        {1, "1 minute"},
        {2, "2 minutes"},
        {15, "15 minutes"},
        {59, "59 minutes"},
        {60, "1 hour"},
        {61, "1 hour 1 minute"},
        {62, "1 hour 2 minutes"},
        {90, "1 hour 30 minutes"},
        {119, "1 hour 59 minutes"},
        {120, "2 hours"},
        {121, "2 hours 1 minute"},
        {180, "3 hours"},
        {1'441, "24 hours 1 minute"},
    };
    for (const auto& c : cases) EXPECT_EQ(PauseCopy::duration(c.minutes), c.text) << c.minutes;
}

TEST(PauseCopy, StatusLineAndCaption) {
    EXPECT_EQ(PauseCopy::statusLine("11:40"), "Velmorand is paused until 11:40");
    EXPECT_EQ(PauseCopy::statusLine(noEnd), "Velmorand is paused");

    const PauseStatusMessage timed{.isPaused = true, .minutesLeft = 20};
    const PauseStatusMessage open{.isPaused = true};
    struct Case {
        PauseStatusMessage status;
        std::optional<std::string_view> endTime;
        std::string_view mac;
        std::optional<std::string> caption;
    };
    const Case cases[] = {
        {PauseStatusMessage{}, "11:40", "Studio", std::nullopt},
        {timed, "11:40", "Studio", "Velmorand won’t lock Studio until 11:40. The display stays on until then."},
        {timed, "11:40", "", "Velmorand won’t lock your Mac until 11:40. The display stays on until then."},
        {{.isPaused = true, .minutesLeft = 20, .endsWhenBack = true},
         "11:40",
         "Studio",
         "Velmorand won’t lock Studio until you’re back, or 11:40. The display stays on until then."},
        {{.isPaused = true, .minutesLeft = 20, .initiator = I::app},
         "11:40",
         "Studio",
         "An app asked Velmorand to pause. Velmorand won’t lock Studio until 11:40. The display stays on until then."},
        {{.isPaused = true, .minutesLeft = 20, .endsWhenBack = true, .initiator = I::app, .label = "CI"},
         "11:40",
         "",
         "CI asked Velmorand to pause. Velmorand won’t lock your Mac until you’re back, or 11:40. The display stays on "
         "until then."},
        {{.isPaused = true, .minutesLeft = 20, .initiator = I::app, .label = "%@"},
         "11:40",
         "%lld",
         "%@ asked Velmorand to pause. Velmorand won’t lock %lld until 11:40. The display stays on until then."},
        {open, "11:40", "Studio", "Velmorand won’t lock Studio until you turn it back on."},  // no minutes left
        {timed, noEnd, "", "Velmorand won’t lock your Mac until you turn it back on."},
    };
    for (const auto& c : cases) EXPECT_EQ(PauseCopy::caption(c.status, c.endTime, c.mac), c.caption);
}

TEST(PauseCopy, NotificationTitlesAndBodies) {
    struct Case {
        PauseNoticeMessage notice;
        std::optional<std::string_view> endTime;
        std::string_view mac;
        std::string title;
        std::string body;
    };
    const Case cases[] = {
        {{Kind::ended, 75, I::app, "CI"}, "11:40", "", "Velmorand is back on", "Velmorand is back on for your Mac."},
        {{Kind::reminder, 60, I::mac, ""},
         noEnd,
         "Studio",
         "Velmorand is still paused",
         "Velmorand has been paused for 1 hour. Resume?"},
        {{Kind::started, 15, I::phone, ""},
         "11:40",
         "Studio",
         "Velmorand paused for 15 minutes",
         "Velmorand won’t lock Studio until 11:40."},
        {{Kind::started, 90, I::app, "CI"},
         "11:40",
         "",
         "CI asked Velmorand to pause",
         "For 1 hour 30 minutes. Velmorand won’t lock your Mac until 11:40."},
        {{Kind::started, 0, I::app, ""},
         noEnd,
         "Studio",
         "An app asked Velmorand to pause",
         "For 1 minute. Velmorand won’t lock Studio until you turn it back on."},
        {{Kind::started, 0, I::mac, ""},
         noEnd,
         "",
         "Velmorand paused for 1 minute",
         "Velmorand won’t lock your Mac until you turn it back on."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PauseCopy::notificationTitle(c.notice), c.title);
        EXPECT_EQ(PauseCopy::notificationBody(c.notice, c.endTime, c.mac), c.body);
    }
}

TEST(PauseCopy, MenuAndAgentInstructions) {
    const auto items = PauseCopy::menuItems();
    EXPECT_EQ(items[0], (PauseCopy::MenuItem{15, "For 15 minutes"}));
    EXPECT_EQ(items[1], (PauseCopy::MenuItem{60, "For 1 hour"}));
    EXPECT_EQ(items[2], (PauseCopy::MenuItem{240, "For 4 hours"}));
    EXPECT_EQ(items[3], (PauseCopy::MenuItem{std::nullopt, "Until I turn it back on"}));

    const auto& text = PauseCopy::agentInstructions;
    EXPECT_EQ(text.size(), 472u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_TRUE(text.starts_with("## Velmorand\n"));
    EXPECT_NE(text.find("\nxdg-open \"velmorand://pause?minutes=60&from=Claude\"\n"), std::string_view::npos);
    EXPECT_NE(text.find("\nxdg-open \"velmorand://resume\"\n"), std::string_view::npos);
    EXPECT_NE(text.find("\"" + std::string(PauseCopy::allowOtherAppsToggle()) + "\" is on in Velmorand's settings"),
              std::string_view::npos);
    EXPECT_TRUE(text.ends_with("isn’t ended, it ends on its own at the time you gave, 4 hours at most."));
}

TEST(PauseCopy, EveryFixedTextIsInTheStringsTable) {
    std::set<std::string_view> keys;
    for (const auto& entry : stringsTable()) keys.insert(entry.key);
    for (const auto text :
         {PauseCopy::pauseTitle(), PauseCopy::howLongPrompt(), PauseCopy::pausedTitle(), PauseCopy::resumeButton(),
          PauseCopy::resumeNowButton(), PauseCopy::addHourButton(), PauseCopy::resumeMenuItem(),
          PauseCopy::notYetButton(), PauseCopy::allowOtherAppsToggle(), PauseCopy::allowOtherAppsHelp(),
          PauseCopy::yourMac(), PauseCopy::otherAppsHeading(), PauseCopy::agentIntro()}) {
        EXPECT_TRUE(keys.contains(text)) << text;
    }
    for (const auto& item : PauseCopy::menuItems()) EXPECT_TRUE(keys.contains(item.text)) << item.text;
    // The texts built with values, by their keys.
    const std::string_view formatted[] = {
        "Velmorand is paused until %@",
        "An app",
        "%@ asked Velmorand to pause. Velmorand won’t lock %@ until %@. The display stays on until then.",
        "%@ asked Velmorand to pause. Velmorand won’t lock %@ until you’re back, or %@. The display stays on until "
        "then.",
        "Velmorand won’t lock %@ until %@. The display stays on until then.",
        "Velmorand won’t lock %@ until you’re back, or %@. The display stays on until then.",
        "Velmorand won’t lock %@ until you turn it back on.",
        "Velmorand is back on",
        "Velmorand is still paused",
        "%@ asked Velmorand to pause",
        "An app asked Velmorand to pause",
        "Velmorand paused for %@",
        "Velmorand is back on for %@.",
        "Velmorand has been paused for %@. Resume?",
        "For %@. Velmorand won’t lock %@ until %@.",
        "Velmorand won’t lock %@ until %@.",
        "For %@. Velmorand won’t lock %@ until you turn it back on.",
        "1 minute",
        "%lld minutes",
        "1 hour",
        "%lld hours",
        "%@ %@",
    };
    for (const auto key : formatted) EXPECT_TRUE(keys.contains(key)) << key;
    EXPECT_FALSE(keys.contains(PauseCopy::agentInstructions));
}

TEST(PauseCardSlot, StartedAndRemindersShareOneSlot) {
    EXPECT_EQ(PauseCardSlot::id(Kind::started), "velmorand.pause");
    EXPECT_EQ(PauseCardSlot::id(Kind::reminder), "velmorand.pause");
    EXPECT_EQ(PauseCardSlot::id(Kind::ended), "velmorand.pause.ended");
    for (const auto kind : {Kind::started, Kind::ended, Kind::reminder}) {
        EXPECT_NE(PauseCardSlot::otherID(kind), PauseCardSlot::id(kind));
        EXPECT_TRUE(PauseCardSlot::otherID(kind) == PauseCardSlot::pauseID ||
                    PauseCardSlot::otherID(kind) == PauseCardSlot::endedID);
    }
    EXPECT_TRUE(PauseCardSlot::idsToClear({.isPaused = true}).empty());
    EXPECT_EQ(PauseCardSlot::idsToClear({}), std::vector<std::string_view>{"velmorand.pause"});
}
