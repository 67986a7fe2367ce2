#include "Velmorand/link/HeadsUpCardController.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/sim/SimCardWindow.hpp"
#include "Velmorand/link/HeadsUpCardPlacement.hpp"
#include "Velmorand/link/HeadsUpCardText.hpp"
#include "Velmorand/link/RecordingDiagnostics.hpp"

namespace Velmorand {
namespace {

using test::DiagnosticsLine;
using VelmorandCore::MacWarningCard;
using VelmorandCore::Observable;
using VelmorandCore::Seconds;

using Headline = MacWarningCard::Headline;
using Hint = MacWarningCard::Hint;

TEST(HeadsUpCardText, HeadlinesHintsAndTheirAnnouncement) {
    struct Case {
        MacWarningCard card;
        std::string announcement;
    };
    const Case cases[] = {
        {{Headline::lockingIn(5), Hint::iPhoneMoving}, "Locking in 5 s. Your iPhone is moving away."},
        {{Headline::lockingIn(1), Hint::touchToStay}, "Locking in 1 s. Touch the keyboard or trackpad to stay."},
        {{Headline::lockingNow(), Hint::iPhoneMoving}, "Locking now. Your iPhone is moving away."},
        {{Headline::maySoon(), Hint::iPhoneMoving}, "Your computer may lock soon. Your iPhone is moving away."},
    };
    for (const auto& c : cases) EXPECT_EQ(cardAnnouncement(c.card), c.announcement);
}

TEST(HeadsUpCardPlacement, TopRightOfTheScreenUnderThePointerElseThePrimary) {
    const CardScreen a{.geometry = {0, 0, 1920, 1080}, .available = {0, 27, 1920, 1053}, .primary = true};
    const CardScreen b{.geometry = {1920, 0, 2560, 1440}, .available = {1920, 0, 2560, 1440}};
    struct Case {
        std::vector<CardScreen> screens;
        CardPoint pointer;
        CardPoint topLeft;
    };
    const Case cases[] = {
        {{a, b}, {2500, 700}, {4092, 12}}, {{a, b}, {100, 100}, {1532, 39}},
        {{a, b}, {-5, -5}, {1532, 39}},   // off every screen: the primary
        {{b, a}, {-5, -5}, {1532, 39}},   // the primary, not the first
        {{a, b}, {1920, 0}, {4092, 12}},  // a screen's left edge belongs to it
        {{b}, {-5, -5}, {4092, 12}},      // no primary: the first
        {{}, {2500, 700}, {300, 400}},    // no screen: where it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pointer.x) + "," + std::to_string(c.pointer.y));
        EXPECT_EQ(cardTopLeft(c.screens, c.pointer, 376, {300, 400}), c.topLeft);
    }
}

// The controller over a card that the test publishes as the coordinator would.
class HeadsUpCardControllerTest : public ::testing::Test {
protected:
    SimWorld world;
    SimCardWindow window{world};
    test::RecordingDiagnostics diagnostics;
    Observable<std::optional<MacWarningCard>> card;
    int stillHere = 0;
    HeadsUpCardController controller{{
        .card = card,
        .stillHere = [this] { ++stillHere; },
        .window = window,
        .clock = world.clock(),
        .loop = world.loop(),
        .diagnostics = diagnostics,
    }};

    static MacWarningCard counting(int seconds) { return {Headline::lockingIn(seconds), Hint::iPhoneMoving}; }
    std::vector<std::string> cardLines() const {
        std::vector<std::string> lines;
        for (const auto& line : world.transcript()) {
            if (const auto at = line.find(") card: "); at != std::string::npos) lines.push_back(line.substr(at + 8));
        }
        return lines;
    }
};

TEST_F(HeadsUpCardControllerTest, ShowsOnceCountsDownInPlaceAndLogsHowLongItShowed) {
    window.setScreenCount(2);
    card.set(counting(5));
    world.runFor(Seconds(0.2));
    card.set(counting(4));
    world.runFor(Seconds(0.3));
    card.set(std::nullopt);

    EXPECT_EQ(diagnostics.lines, (std::vector<DiagnosticsLine>{
                                     {"mac card shown", {{"headline", "lockingIn"}, {"screens", "2"}}},
                                     {"mac card hidden", {{"after", "1s"}}},
                                 }));
    EXPECT_EQ(window.announcements(), std::vector<std::string>{"Locking in 5 s. Your iPhone is moving away."});
    EXPECT_EQ(cardLines(), (std::vector<std::string>{"show (locking in 5 s, iPhone moving)",
                                                     "show (locking in 4 s, iPhone moving)", "hide"}));
    EXPECT_EQ(controller.model().value(), std::nullopt);

    // Shown anew: placed, logged and announced again.
    card.set(MacWarningCard{Headline::maySoon(), Hint::touchToStay});
    EXPECT_EQ(controller.model().value(), (MacWarningCard{Headline::maySoon(), Hint::touchToStay}));
    world.runFor(Seconds(0.4));
    card.set(std::nullopt);
    EXPECT_EQ(diagnostics.lines.at(2),
              (DiagnosticsLine{"mac card shown", {{"headline", "maySoon"}, {"screens", "2"}}}));
    EXPECT_EQ(diagnostics.lines.at(3), (DiagnosticsLine{"mac card hidden", {{"after", "0s"}}}));
    EXPECT_EQ(window.announcements().size(), 2u);
}

TEST_F(HeadsUpCardControllerTest, ARefreshWhileShownWritesNothing) {
    card.set(counting(9));
    const auto lines = diagnostics.lines.size();
    for (int s = 8; s >= 1; --s) card.set(counting(s));
    card.set(MacWarningCard{Headline::lockingNow(), Hint::iPhoneMoving});
    EXPECT_EQ(diagnostics.lines.size(), lines);
    EXPECT_EQ(window.announcements().size(), 1u);
}

TEST_F(HeadsUpCardControllerTest, TheShownTimeFollowsUptimeNotTheWallClock) {
    card.set(counting(5));
    world.stepWallClock(Seconds(-3600));
    world.runFor(Seconds(2));
    card.set(std::nullopt);
    EXPECT_EQ(diagnostics.withEvent("mac card hidden").at(0).fields, (Diagnostics::Fields{{"after", "2s"}}));
}

TEST_F(HeadsUpCardControllerTest, EveryPressIsLoggedAndHandedToTheCoordinator) {
    card.set(counting(5));
    window.press();
    window.press();  // the coordinator ignores what it likes; the log has each press
    EXPECT_EQ(stillHere, 2);
    EXPECT_EQ(diagnostics.withEvent("mac card clicked"),
              (std::vector<DiagnosticsLine>(2, {"mac card clicked", {{"button", "I'm here"}}})));
}

TEST_F(HeadsUpCardControllerTest, TheTestCardCountsDownFromSixAndHides) {
    controller.showTestCard();
    world.runFor(Seconds(2.5));
    controller.showTestCard();  // restarts at 6
    world.runFor(Seconds(10));

    std::vector<std::string> expected;
    for (int s : {6, 5, 4, 6, 5, 4, 3, 2, 1})
        expected.push_back("show (locking in " + std::to_string(s) + " s, iPhone moving)");
    expected.push_back("hide");
    EXPECT_EQ(cardLines(), expected);
    EXPECT_EQ(diagnostics.lines, (std::vector<DiagnosticsLine>{
                                     {"mac card test", {}},
                                     {"mac card shown", {{"headline", "lockingIn"}, {"screens", "1"}}},
                                     {"mac card test", {}},
                                     {"mac card hidden", {{"after", "9s"}}},
                                 }));
}

TEST_F(HeadsUpCardControllerTest, ARealCardTakesOverFromTheTestCardAndNoTestRunsWhileOneShows) {
    controller.showTestCard();
    world.runFor(Seconds(1.5));
    card.set(MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving});
    world.runFor(Seconds(10));
    EXPECT_EQ(window.showing(), (MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving}));

    const auto lines = diagnostics.lines.size();
    controller.showTestCard();
    world.runFor(Seconds(10));
    EXPECT_EQ(diagnostics.lines.size(), lines);
    EXPECT_EQ(window.showing(), (MacWarningCard{Headline::maySoon(), Hint::iPhoneMoving}));
}

}  // namespace
}  // namespace Velmorand
