/*
 * Tests ForceQuitGuard against an in-memory key-value store and a recording notification center,
 * with a clock lambda that reads the fixture's `now`. Each test builds a guard, feeds it events or
 * permission answers, then checks the names of the recorded center calls, the guard's observable
 * values and what it wrote to the store. Permission answers reach the guard only when a test calls
 * `answerPermission`. That lets tests place an answer before or after events, refreshes and the
 * guard's own destruction. `readyGuard` clears the recorded calls before returning, so each test
 * sees only the calls its own steps caused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VelmorandCore/link/ForceQuitGuard.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"
#include "link/RecordingNotificationCenter.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Event = ForceQuitPolicy::Event;
using Names = std::vector<std::string>;
constexpr auto granted = NotificationPermission::granted;

class ForceQuitGuardTest : public ::testing::Test {
protected:
    // Guards are locals inside each test body, so these fixture members outlive every guard a test
    // makes.
    InMemoryKeyValueStore store;
    RecordingNotificationCenter center;
    // The guard's clock lambda returns this member each time it is called, so assigning to it
    // later changes the time the guard sees.
    Date now = t0;

    std::unique_ptr<ForceQuitGuard> makeGuard(ForceQuitGuard::Options options = {}) {
        // Construction already has effects: it records `removeDelivered` and asks one permission
        // question, as the first test checks.
        return std::make_unique<ForceQuitGuard>(
            center, store, [this] { return now; }, options);
    }

    // Permission granted and Bluetooth on: the next heartbeat arms.
    std::unique_ptr<ForceQuitGuard> readyGuard(ForceQuitGuard::Options options = {}) {
        auto guard = makeGuard(options);
        // Permission is answered before Bluetooth is reported, so the Bluetooth event is the step
        // that leaves only a heartbeat missing.
        center.answerPermission(granted);
        guard->handle(Event::bluetoothChanged(true));
        // Clears the calls from construction and the permission answer, so a test's first
        // expectation sees only its own steps.
        center.calls.clear();
        return guard;
    }
};

}  // namespace

TEST_F(ForceQuitGuardTest, ConstructionWithdrawsAStaleNoticeAndAsksForThePermission) {
    auto guard = makeGuard();
    EXPECT_EQ(center.takeNames(), Names{"removeDelivered"});
    EXPECT_EQ(center.permissionQuestions, 1);
    EXPECT_EQ(guard->permission().value(), NotificationPermission::unknown);
    EXPECT_FALSE(guard->isArmed().value());
    EXPECT_FALSE(guard->macHasConnected().value());
    // Default options give a 300-second grace and every flag false; the second field is
    // `isPaused`, as the paused guard below shows.
    EXPECT_EQ(guard->policy(), (ForceQuitPolicy{Seconds(300), false, false, false, false}));

    // Answering granted sets `isPermitted`, but no computer is present yet, so the plan cancels
    // rather than schedules.
    center.answerPermission(granted);
    EXPECT_EQ(guard->permission().value(), granted);
    EXPECT_TRUE(guard->policy().isPermitted);
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});  // nothing to guard yet

    // Options are read at construction: `isPaused` becomes the policy's second field and
    // `graceInterval` its first.
    auto paused = makeGuard({.isPaused = true, .graceInterval = Seconds(90)});
    EXPECT_EQ(paused->policy(), (ForceQuitPolicy{Seconds(90), true, false, false, false}));
}

TEST_F(ForceQuitGuardTest, HeartbeatsKeepTheStoppedNoticeScheduled) {
    auto guard = readyGuard();
    // The first alive heartbeat after readiness arms: it withdraws a delivered notice under the
    // stopped identifier, then schedules the stopped notice with the default 300-second delay.
    guard->handle(Event::heartbeat(Heartbeat::alive));
    ASSERT_EQ(center.calls.size(), 2u);
    EXPECT_EQ(center.calls[0], (RecordingNotificationCenter::Call{"removeDelivered", "com.velmorand.ios.stopped"}));
    EXPECT_EQ(center.calls[1], (RecordingNotificationCenter::Call{
                                   "schedule", "com.velmorand.ios.stopped", "Velmorand needs to be open",
                                   "Your Mac can’t see your iPhone right now, so Velmorand won’t lock it when you walk "
                                   "away. Open Velmorand to reconnect.",
                                   Seconds(300)}));
    EXPECT_TRUE(guard->isArmed().value());
    // Arming also records that a computer has connected, persisted as the exact text "true" under
    // this key.
    EXPECT_EQ(store.data("macHasConnected"), "true");
    center.calls.clear();

    // A second alive heartbeat keeps the guard armed, so it only reschedules; the withdrawal
    // happens only on the change into the armed state.
    guard->handle(Event::heartbeat(Heartbeat::alive));
    EXPECT_EQ(center.takeNames(), Names{"schedule"});
    // Standing down cancels the pending notice and disarms, but leaves the remembered connection.
    guard->handle(Event::heartbeat(Heartbeat::standingDown));
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});
    EXPECT_FALSE(guard->isArmed().value());
    EXPECT_TRUE(guard->macHasConnected().value());  // never set back
}

TEST_F(ForceQuitGuardTest, NothingArmsBeforeBluetoothAndPermissionAreReported) {
    auto guard = makeGuard();
    center.calls.clear();
    // An alive heartbeat before Bluetooth and permission are known only cancels, yet the policy
    // still records the computer as present.
    guard->handle(Event::heartbeat(Heartbeat::alive));
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});
    EXPECT_FALSE(guard->isArmed().value());
    EXPECT_TRUE(guard->policy().isMacPresent);

    guard->handle(Event::bluetoothChanged(true));
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});
    // The permission answer supplies the last missing condition, so it is the step that arms, with
    // the usual withdrawal first.
    center.answerPermission(granted);
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "schedule"}));
    EXPECT_TRUE(guard->isArmed().value());
}

// Each case starts from a freshly armed guard, so no state carries from one case to the next;
// every ending event gives a lone cancel and no withdrawal.
TEST_F(ForceQuitGuardTest, EventsThatEndTheNeed) {
    struct Case {
        Event event;
        Names calls;
    };
    const Case cases[] = {
        {Event::heartbeat(Heartbeat::standingDown), {"cancelPending"}},
        {Event::macDisconnected(), {"cancelPending"}},
        {Event::bluetoothChanged(false), {"cancelPending"}},
        {Event::pauseChanged(true), {"cancelPending"}},
        {Event::permissionChanged(false), {"cancelPending"}},
    };
    // The center is shared across iterations; `readyGuard` and the clear below keep each case's
    // recorded calls apart.
    for (const auto& c : cases) {
        auto guard = readyGuard();
        guard->handle(Event::heartbeat(Heartbeat::alive));
        center.calls.clear();
        guard->handle(c.event);
        EXPECT_EQ(center.takeNames(), c.calls);
        EXPECT_FALSE(guard->isArmed().value());
    }
}

TEST_F(ForceQuitGuardTest, PauseEndAndOpeningTheApp) {
    auto guard = readyGuard({.isPaused = true});
    // While paused, even a present computer only produces a cancel.
    guard->handle(Event::heartbeat(Heartbeat::alive));
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});
    // Ending the pause makes the guard armable again, so it withdraws and reschedules.
    guard->handle(Event::pauseChanged(false));
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "schedule"}));

    guard->handle(Event::appBecameActive());  // always withdraws
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "schedule"}));
    // After a disconnect the guard is no longer armable, so opening the app withdraws and then
    // cancels instead of scheduling.
    guard->handle(Event::macDisconnected());
    center.calls.clear();
    guard->handle(Event::appBecameActive());
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "cancelPending"}));
}

TEST_F(ForceQuitGuardTest, DisabledGuardIsNeverPermittedByARefresh) {
    // With `isEnabled` false the stored permission can still be granted while the policy reports
    // not permitted.
    auto guard = readyGuard({.isEnabled = false});
    EXPECT_FALSE(guard->isEnabled());
    EXPECT_EQ(guard->permission().value(), granted);
    EXPECT_FALSE(guard->policy().isPermitted);
    guard->handle(Event::heartbeat(Heartbeat::alive));
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});

    // The permission event is taken as given.
    guard->handle(Event::permissionChanged(true));
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "schedule"}));
    // A refresh answered with granted recomputes permission for a disabled guard as not permitted,
    // undoing the earlier event and cancelling.
    guard->refreshPermission();
    center.answerPermission(granted);
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});
    EXPECT_FALSE(guard->isArmed().value());
}

TEST_F(ForceQuitGuardTest, RefreshPlansWithTheNewestConditions) {
    auto guard = makeGuard();
    guard->handle(Event::bluetoothChanged(true));
    // The permission question from construction is still unanswered when this heartbeat arrives.
    guard->handle(Event::heartbeat(Heartbeat::alive));  // handled at once, while the answer is awaited
    center.calls.clear();
    EXPECT_TRUE(center.hasPendingAnswers());
    // The late answer plans with the Bluetooth and presence state already recorded, so it arms
    // immediately.
    center.answerPermission(granted);
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "schedule"}));

    center.answerPermission(NotificationPermission::denied);  // nothing waits
    // A denied answer with no question waiting changed nothing; only a refresh makes the next
    // answer count.
    EXPECT_EQ(guard->permission().value(), granted);
    guard->refreshPermission();
    center.answerPermission(NotificationPermission::denied);
    EXPECT_EQ(guard->permission().value(), NotificationPermission::denied);
    EXPECT_EQ(center.takeNames(), Names{"cancelPending"});
}

TEST_F(ForceQuitGuardTest, RequestAsksTheUserThenRefreshes) {
    auto guard = makeGuard();
    center.answerPermission(NotificationPermission::notDetermined);
    int finished = 0;
    // A request counts as a request, not a question; the question comes only when the request
    // finishes.
    guard->requestPermission([&] { ++finished; });
    EXPECT_EQ(center.permissionRequests, 1);
    EXPECT_EQ(center.permissionQuestions, 1);
    center.finishRequests();
    EXPECT_EQ(center.permissionQuestions, 2);
    // The completion waits for the answer to the follow-up question, not just for the request to
    // finish.
    EXPECT_EQ(finished, 0);
    center.answerPermission(granted);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(guard->permission().value(), granted);
}

TEST_F(ForceQuitGuardTest, AnswerInsideTheCall) {
    // The center answers inside the call that asks, so the guard must cope with an answer that
    // arrives during its own constructor.
    center.answerAtOnce = granted;
    auto guard = makeGuard();
    EXPECT_EQ(guard->permission().value(), granted);
    EXPECT_EQ(center.takeNames(), (Names{"removeDelivered", "cancelPending"}));
    int permitted = 0;
    // With permission already granted, `whenPermitted` has run its callback once by the time it
    // returns.
    guard->whenPermitted([&] { ++permitted; });
    EXPECT_EQ(permitted, 1);
}

TEST_F(ForceQuitGuardTest, CompletionsAfterTheGuardIsGoneDoNothing) {
    auto guard = makeGuard();
    int called = 0;
    guard->refreshPermission([&] { ++called; });
    guard->requestPermission([&] { ++called; });
    guard->whenPermitted([&] { ++called; });
    // Destroying the guard while three completions are pending; none may run or touch the center
    // afterwards.
    guard.reset();
    center.calls.clear();
    center.finishRequests();
    center.answerPermission(granted);
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(center.calls.empty());
    EXPECT_EQ(center.permissionQuestions, 1 + 2);  // the finished request asked nothing more
}

TEST_F(ForceQuitGuardTest, AnObserverMayEndTheGuard) {
    auto guard = readyGuard();
    // The observer destroys the guard from inside the permission change notification.
    auto subscription = guard->permission().observe([&](NotificationPermission) { guard.reset(); });
    int called = 0;
    guard->refreshPermission([&] { ++called; });
    center.answerPermission(NotificationPermission::denied);
    // After the observer ends the guard, the refresh completion is skipped and no cancel is
    // recorded, so the guard stops work after notifying.
    EXPECT_EQ(guard, nullptr);
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(center.calls.empty());

    auto second = readyGuard();
    auto armed = second->isArmed().observe([&](bool) { second.reset(); });
    second->handle(Event::heartbeat(Heartbeat::macLocked));  // arms, and would go on to post
    EXPECT_EQ(second, nullptr);
    // The armed observer destroys the guard before it can post, so no notification is shown.
    EXPECT_EQ(center.shown().size(), 0u);
}

TEST_F(ForceQuitGuardTest, ObservablesReportChangesOnly) {
    auto guard = makeGuard();
    std::vector<bool> armed;
    std::vector<bool> connected;
    std::vector<NotificationPermission> permissions;
    auto s1 = guard->isArmed().observe([&](bool value) { armed.push_back(value); });
    auto s2 = guard->macHasConnected().observe([&](bool value) { connected.push_back(value); });
    auto s3 = guard->permission().observe([&](NotificationPermission value) { permissions.push_back(value); });
    // The second granted answer, after a refresh, equals the current value and is not reported.
    center.answerPermission(granted);
    guard->refreshPermission();
    center.answerPermission(granted);
    guard->handle(Event::bluetoothChanged(true));
    // Three alive heartbeats report armed once; only the standing-down change reports false.
    for (int i = 0; i < 3; ++i) guard->handle(Event::heartbeat(Heartbeat::alive));
    guard->handle(Event::heartbeat(Heartbeat::standingDown));
    EXPECT_EQ(permissions, std::vector{granted});
    EXPECT_EQ(armed, (std::vector{true, false}));
    EXPECT_EQ(connected, std::vector{true});
}

TEST_F(ForceQuitGuardTest, ComputerHeardFromIsRemembered) {
    struct Case {
        std::optional<std::string> stored;
        bool restored;
    };
    // Only the exact text "true" restores the flag; a missing key, other spellings and quoted or
    // bracketed forms all read as false.
    const Case cases[] = {
        {std::nullopt, false}, {"true", true}, {"false", false},  {"1", false},
        {"\"true\"", false},   {"tru", false}, {"[true]", false},
    };
    for (const auto& c : cases) {
        InMemoryKeyValueStore defaults;
        // A `nullopt` case leaves the key absent rather than storing an empty value.
        if (c.stored) defaults.setData("macHasConnected", *c.stored);
        ForceQuitGuard guard(center, defaults, [] { return t0; });
        EXPECT_EQ(guard.macHasConnected().value(), c.restored) << c.stored.value_or("missing");
    }

    auto guard = makeGuard();
    // Standing down never marks a connection, so nothing is stored.
    guard->handle(Event::heartbeat(Heartbeat::standingDown));
    EXPECT_FALSE(guard->macHasConnected().value());
    EXPECT_EQ(store.data("macHasConnected"), std::nullopt);
    // A `macLocked` heartbeat counts as hearing from the computer, just as an alive one does.
    guard->handle(Event::heartbeat(Heartbeat::macLocked));
    EXPECT_TRUE(guard->macHasConnected().value());
    EXPECT_EQ(store.data("macHasConnected"), "true");
    // `markMacConnected` sets the same flag directly; a new guard over the same store restores it.
    guard->markMacConnected();
    EXPECT_TRUE(makeGuard()->macHasConnected().value());
}

TEST_F(ForceQuitGuardTest, IdentifiersAndTexts) {
    EXPECT_EQ(ForceQuitGuard::stoppedIdentifier, "com.velmorand.ios.stopped");
    EXPECT_EQ(ForceQuitGuard::lockedIdentifier, "com.velmorand.ios.locked");
    EXPECT_TRUE(hasTranslatorNote(ForceQuitGuard::stoppedTitle()));
    EXPECT_TRUE(hasTranslatorNote(ForceQuitGuard::stoppedBody()));
}
