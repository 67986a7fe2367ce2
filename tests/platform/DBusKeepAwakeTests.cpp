/*
 * Tests the keep-awake service against fake screen saver and logind services on a private bus. A
 * hold asks both services to inhibit, and its callback reports whether either agreed. Releasing a
 * hold, or destroying the keep-awake object, gives back the screen saver cookie and drops the
 * logind inhibitor, including grants that arrive only after the release. A refusal from either
 * side is logged with its bus error.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Platform/linux/DBusKeepAwake.hpp"
#include "common/MissingFake.hpp"
#include "platform/FakePowerServices.hpp"
#include "platform/QtWait.hpp"

using namespace Velmorand;
using namespace Velmorand::test;
using namespace std::chrono_literals;

namespace {

class DBusKeepAwakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Members are built before SetUp runs, so the skip only stops the test body.
        if (const auto& why = bus.unavailable()) SKIP_WITHOUT_FAKE() << *why;
    }

    PrivateBus bus;
    FakeLogind logind{bus};
    FakeScreenSaver screenSaver{bus};
    LogLines log;
    DBusKeepAwake keepAwake{bus.connect(), bus.connect(), log};
};

TEST_F(DBusKeepAwakeTest, AHoldInhibitsTheScreenSaverAndIdlingAndTheReleaseGivesBothBack) {
    std::optional<bool> taken;
    const auto token = keepAwake.hold("Velmorand is paused", [&](bool answer) { taken = answer; });
    ASSERT_TRUE(runQtUntil([&] { return taken.has_value(); }));
    EXPECT_EQ(taken, true);
    EXPECT_EQ(screenSaver.inhibitCalls(), std::vector<std::string>{"Velmorand | Velmorand is paused"});
    // The fake hands out 1 as its first cookie, and the release must give that same cookie back.
    EXPECT_EQ(screenSaver.heldCookies(), std::vector<unsigned>{1});
    // One idle inhibitor in block mode is expected, with the app as its holder and the hold's text
    // as its reason.
    EXPECT_EQ(logind.ours("block"), (std::vector<Inhibitor>{{"idle", "Velmorand", "Velmorand is paused", "block"}}));

    keepAwake.release(token);
    EXPECT_TRUE(runQtUntil([&] { return screenSaver.unInhibitCalls() == std::vector<unsigned>{1}; }));
    EXPECT_TRUE(runQtUntil([&] { return logind.ours("block").empty(); }));
    EXPECT_TRUE(screenSaver.heldCookies().empty());
}

TEST_F(DBusKeepAwakeTest, AnswersThatArriveAfterTheReleaseAreGivenBack) {
    bool reported = false;
    // Releasing at once, before either answer comes in, makes both grants arrive after the
    // release.
    keepAwake.release(keepAwake.hold("Velmorand is paused", [&](bool) { reported = true; }));
    // logind lists the inhibitor from its Inhibit on until every copy of its descriptor is closed.
    EXPECT_TRUE(runQtUntil([&] {
        return logind.inhibitCallCount() == 1 && logind.ours("block").empty() &&
               screenSaver.unInhibitCalls() == std::vector<unsigned>{1};
    }));
    runQtFor(100ms);
    // A hold released before its answer never calls its callback.
    EXPECT_FALSE(reported);
    EXPECT_TRUE(screenSaver.heldCookies().empty());
}

TEST_F(DBusKeepAwakeTest, GoingAwayGivesBackWhatItHoldsAndWhatIsGrantedLater) {
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "held" : "asked, not yet answered");
        // Wrapping the object in std::optional lets reset destroy it at a chosen point.
        std::optional<DBusKeepAwake> goingAway(std::in_place, bus.connect(), bus.connect(), log);
        std::optional<bool> taken;
        // Counting the earlier UnInhibit calls keeps the second pass right, because the first
        // pass's call is already recorded.
        const auto before = screenSaver.unInhibitCalls().size();
        (void)goingAway->hold("Velmorand is paused", [&](bool answer) { taken = answer; });
        if (answered) {
            ASSERT_TRUE(runQtUntil([&] { return taken.has_value(); }));
        }
        goingAway.reset();
        EXPECT_TRUE(runQtUntil([&] {
            return screenSaver.unInhibitCalls().size() == before + 1 && screenSaver.heldCookies().empty() &&
                   logind.ours("block").empty();
        }));
        // When there is no answer before reset, the callback never runs, yet the later grant is
        // still given back.
        EXPECT_EQ(taken.has_value(), answered);
    }
}

TEST(DBusKeepAwake, EitherWayIsEnoughAndEachRefusalIsLogged) {
    struct Case {
        bool screenSaverRefuses;
        bool logindRefuses;
        bool taken;
    };
    // Either refusal on its own still takes the hold; only both refusing reports false.
    for (const auto& c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "screen saver refuses " << c.screenSaverRefuses << ", logind refuses " << c.logindRefuses);
        PrivateBus bus;
        if (const auto& why = bus.unavailable()) SKIP_WITHOUT_FAKE() << *why;
        FakeLogind logind{bus};
        FakeScreenSaver screenSaver{bus};
        if (c.screenSaverRefuses) screenSaver.refuseInhibit();
        if (c.logindRefuses) logind.refuseInhibitors();
        LogLines log;
        DBusKeepAwake keepAwake{bus.connect(), bus.connect(), log};
        std::optional<bool> taken;
        const auto token = keepAwake.hold("Velmorand is paused", [&](bool answer) { taken = answer; });
        ASSERT_TRUE(runQtUntil([&] { return taken.has_value(); }));
        EXPECT_EQ(taken, c.taken);
        // Both fakes refuse with AccessDenied and this message, and the log puts a side-specific
        // prefix in front of it.
        const auto refusal = "org.freedesktop.DBus.Error.AccessDenied: refused by the test";
        EXPECT_EQ(log.has(std::string("The screen saver did not keep the display awake: ") + refusal),
                  c.screenSaverRefuses);
        EXPECT_EQ(log.has(std::string("logind did not keep the session from idling: ") + refusal), c.logindRefuses);
        // The token is released in every case, the fully refused one included.
        keepAwake.release(token);
    }
}

}  // namespace
