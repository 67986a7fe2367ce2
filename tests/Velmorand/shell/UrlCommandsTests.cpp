#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/CachedKeyValueStore.hpp"
#include "Velmorand/link/CoordinatorWorld.hpp"
#include "Velmorand/shell/UrlCommands.hpp"
#include "Velmorand/shell/UrlRequests.hpp"
#include "Velmorand/shell/UrlText.hpp"

using namespace Velmorand;
using VelmorandCore::PauseInitiator;

namespace {

// The commands on the real coordinator; their own notes and the settings window recorded.
class UrlCommandsTest : public test::CoordinatorWorld {
protected:
    void SetUp() override {
        CoordinatorWorld::SetUp();
        preferences.setAllowExternalPause(true);
        commands.emplace(UrlCommands::Target{
            .preferences = preferences,
            .lock = *coordinator,
            .note = [this](std::string_view text) { notes.emplace_back(text); },
        });
    }

    // One request carried out as the app carries a handed-over one.
    void open(std::vector<std::string> urls) {
        UrlRequests requests(
            {.loop = world.loop(), .handleURL = [this](std::string_view url) { commands->handleURL(url); }});
        requests.add(std::move(urls), [this] {
            ++settingsShown;
            order.push_back("settings window");
        });
        world.runDue();
    }

    std::vector<std::string> notes;
    int settingsShown = 0;
    std::vector<std::string> order;       // what each URL of a request led to
    std::optional<UrlCommands> commands;  // made once the coordinator is

    const VelmorandCore::PauseState& pause() const { return coordinator->pause().value(); }
    std::optional<std::int64_t> minutesLeft() { return pause().minutesLeft(world.clock().wall()); }
};

TEST_F(UrlCommandsTest, PauseMinutesAreTheFirstItemReadAsASignedWholeNumberThenHeldWithinOneTo240) {
    struct Case {
        const char* url;
        std::int64_t minutes;
    };
    const Case cases[] = {
        {"velmorand://pause", 60},
        {"velmorand://pause?minutes=0", 1},
        {"velmorand://pause?minutes=-5", 1},
        {"velmorand://pause?minutes=1000", 240},
        {"velmorand://pause?minutes=abc", 60},
        {"velmorand://pause?minutes=12abc", 60},
        {"velmorand://pause?minutes=", 60},
        {"velmorand://pause?minutes", 60},
        {"velmorand://pause?minutes=+30", 30},
        {"velmorand://pause?minutes=%2B30", 30},
        {"velmorand://pause?minutes=%33%30", 30},
        {"velmorand://pause?minutes=+-30", 60},
        {"velmorand://pause?minutes=%2030", 60},
        {"velmorand://pause?minutes=99999999999999999999", 60},
        {"velmorand://pause?minutes=-99999999999999999999", 60},
        {"velmorand://pause?minutes=9223372036854775807", 240},
        {"velmorand://pause?minutes=10&minutes=20", 10},
        {"velmorand://pause?Minutes=10&minutes=20", 20},
        {"velmorand://pause?minutes=45#minutes=5", 45},
        {"velmorand://pause?minutes=%zz", 60},
        {"velmorand://pause/more?minutes=15", 15},
        {"velmorand://user@pause:8080?minutes=15", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        commands->handleURL(c.url);
        EXPECT_TRUE(pause().isPaused);
        EXPECT_EQ(pause().initiator, PauseInitiator::app);
        EXPECT_EQ(minutesLeft(), c.minutes);
        coordinator->endPause(false);
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(UrlCommandsTest, TheLabelIsTheFirstFromItemDecodedWithItsPlusSignKept) {
    struct Case {
        const char* url;
        const char* label;
    };
    const Case cases[] = {
        {"velmorand://pause?minutes=5", ""},
        {"velmorand://pause?from", ""},
        {"velmorand://pause?from=Claude&from=Other", "Claude"},
        {"velmorand://pause?from=A%20B+C", "A B+C"},
        {"velmorand://pause?from=Caf%C3%A9", "Café"},
        {"velmorand://pause?from=%FF", ""},  // not UTF-8: the query is unreadable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        commands->handleURL(c.url);
        EXPECT_EQ(pause().label, c.label);
    }
}

TEST_F(UrlCommandsTest, SchemeAndHostMatchOnTheRawTextWithoutRegardToCase) {
    for (const char* url : {"VELMORAND://pause", "velmorand://PAUSE", "Velmorand://Pause?minutes=5"}) {
        SCOPED_TRACE(url);
        commands->handleURL(url);
        EXPECT_TRUE(pause().isPaused);
        commands->handleURL("VelMorand://RESUME");
        EXPECT_FALSE(pause().isPaused);
    }
    for (const char* url :
         {"velmorand:pause", "velmorand:///pause", "velmorandx://pause", "other://pause", "velmorand://p%61use",
          "velmorand://pausee", "velmorand://settings", "velmorand://", "", "://pause", "pause"}) {
        SCOPED_TRACE(url);
        commands->handleURL(url);
        EXPECT_FALSE(pause().isPaused);
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(UrlCommandsTest, WithTheSettingOffOnlyANoteWhileTheDebugLogIsOn) {
    preferences.setAllowExternalPause(false);
    commands->handleURL("velmorand://pause?minutes=5");
    commands->handleURL("velmorand://resume");
    commands->handleURL("velmorand://settings");
    EXPECT_FALSE(pause().isPaused);
    EXPECT_EQ(notes, (std::vector<std::string>{"ignored pause: other apps may not pause Velmorand",
                                               "ignored resume: other apps may not pause Velmorand"}));

    preferences.setDebugLogEnabled(false);
    commands->handleURL("velmorand://pause");
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_FALSE(pause().isPaused);
}

TEST_F(UrlCommandsTest, TheUsersOwnPauseIsNeverTouched) {
    for (const auto initiator : {PauseInitiator::mac, PauseInitiator::phone}) {
        coordinator->startPause(30, initiator, "", false);
        const auto before = pause();
        commands->handleURL("velmorand://pause?minutes=5");
        commands->handleURL("velmorand://resume");
        EXPECT_EQ(pause(), before);
    }
    EXPECT_EQ(notes, (std::vector<std::string>(2, "ignored pause: locking is already paused by you")));
}

TEST_F(UrlCommandsTest, AnotherAppsPauseIsReplacedByTheNextAndEndedByResume) {
    commands->handleURL("velmorand://resume");  // nothing runs: nothing to end, no note
    EXPECT_FALSE(pause().isPaused);

    commands->handleURL("velmorand://pause?minutes=30&from=One");
    commands->handleURL("velmorand://pause?minutes=5&from=Two");
    EXPECT_EQ(minutesLeft(), 5);
    EXPECT_EQ(pause().label, "Two");

    commands->handleURL("velmorand://resume");
    EXPECT_FALSE(pause().isPaused);
    world.runDue();
    EXPECT_EQ(logs.notes.back(), "# resumed by user");  // ended by request, not as an expiry
    EXPECT_TRUE(notes.empty());
}

TEST_F(UrlCommandsTest, OneRequestShowsTheSettingsWindowOnceFirstThenHandlesEveryUrlOfTheScheme) {
    coordinator->pauses().onPauseNotice = [this](const VelmorandCore::PauseNoticeMessage&) {
        order.push_back("pause notice");
    };
    const std::vector<std::string> urls = {
        "other://settings",     "velmorand:settings",   "velmorand://pause?minutes=5",
        "velmorand://settings", "velmorand://settings", "VELMORAND://settings"};
    open(urls);
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"settings window", "pause notice"}));
    EXPECT_EQ(minutesLeft(), 5);

    open({"velmorand://pause", "other://x", "velmorand:settings"});
    EXPECT_EQ(settingsShown, 1);
    open({"VELMORAND://Settings"});
    EXPECT_EQ(settingsShown, 2);
}

// Handed-over requests on the loop: nothing before the caller's answer, a slice per turn,
// the settings written once per request, the requests in their order.
TEST_F(UrlCommandsTest, HandedOverRequestsRunOnLaterTurnsASliceAtATimeWithOneWritePerRequest) {
    auto* settings = dynamic_cast<CachedKeyValueStore*>(store.get());
    ASSERT_NE(settings, nullptr);
    std::size_t handled = 0;
    std::optional<UrlRequests> requests;
    requests.emplace(UrlRequests::Target{.loop = world.loop(),
                                         .handleURL =
                                             [&](std::string_view url) {
                                                 ++handled;
                                                 commands->handleURL(url);
                                             },
                                         .settings = settings});
    world.runDue();
    const auto writes = [&] {
        const auto& lines = world.transcript();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("settings: ") != std::string::npos; });
    };
    const auto writesBefore = writes();

    std::vector<std::string> urls(4999, "velmorand://pause?minutes=5&from=Early");
    urls.push_back("velmorand://pause?minutes=7&from=Last");
    urls.insert(urls.begin() + 10, "VELMORAND://Settings");
    requests->add(urls, [&] {
        order.push_back("settings window");
        EXPECT_EQ(handled, 0u);
    });
    requests->add({"velmorand://resume"}, [&] { order.push_back("second settings window"); });
    EXPECT_EQ(handled, 0u);
    std::size_t handledAtOtherTask = 0;
    world.loop().post([&] { handledAtOtherTask = handled; });
    world.runDue();

    EXPECT_EQ(handledAtOtherTask, UrlRequests::urlsPerTurn);
    EXPECT_EQ(handled, urls.size() + 1);
    EXPECT_EQ(order, (std::vector<std::string>{"settings window"}));
    EXPECT_FALSE(pause().isPaused);  // the second request's resume came after the last pause
    EXPECT_EQ(writes() - writesBefore, 2);

    // The app quits in the middle of a request: what was carried out is written.
    requests->add(std::vector<std::string>(UrlRequests::urlsPerTurn + 1, "velmorand://pause?from=Held"), nullptr);
    world.loop().post([&] { requests.reset(); });
    world.runDue();
    EXPECT_EQ(handled, urls.size() + 1 + UrlRequests::urlsPerTurn);
    EXPECT_EQ(writes() - writesBefore, 3);
    EXPECT_NE(world.openKeyValueStore()->data("savedPause").value_or("").find("Held"), std::string::npos);
}

TEST(UrlText, SplitsTheRawTextWithoutDecodingOrFolding) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        const char* query;
    };
    const Case cases[] = {
        {"velmorand://pause?minutes=5#x", "velmorand", "pause", "minutes=5"},
        {"VELMORAND://PAUSE", "VELMORAND", "PAUSE", ""},
        {"velmorand:pause?x", "velmorand", "", "x"},
        {"a+b.c-d://h:1/p?q", "a+b.c-d", "h", "q"},
        {"1x://h", "", "", ""},
        {"no scheme", "", "", ""},
        {"velmorand://[::1]:80", "velmorand", "[::1]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = splitUrl(c.url);
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.query, c.query);
    }
    EXPECT_EQ(queryItems("a=1&b&=&a=%41"),
              (std::vector<QueryItem>{{"a", "1"}, {"b", std::nullopt}, {"", ""}, {"a", "A"}}));
    EXPECT_EQ(queryItems(""), std::vector<QueryItem>{});
    for (const char* broken : {"a=%", "a=%4", "a=%4g", "%zz=1", "a=%C3"}) EXPECT_FALSE(queryItems(broken)) << broken;
}

}  // namespace
