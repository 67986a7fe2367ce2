#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmorandCore/link/ForceQuitGuard.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"
#include "link/RecordingNotificationCenter.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using Answer = HeadsUpAnswerMessage::Answer;
using Case = FeedbackOutcome::Case;
using Call = RecordingNotificationCenter::Call;

constexpr std::string_view plainBody = "Locked because your iPhone moved away.";
constexpr std::string_view answeredBody = "Locked because your iPhone moved away. Your answer helps Velmorand improve.";
constexpr std::string_view tooLateBody = "Locked before your answer arrived.";

Call notice(std::string title, std::string_view body, std::optional<std::uint16_t> lockID) {
    return {"post", "com.velmorand.ios.locked", std::move(title), std::string(body), std::nullopt, lockID};
}

class ForceQuitGuardNoticeTest : public ::testing::Test {
protected:
    InMemoryKeyValueStore store;
    RecordingNotificationCenter center;
    Date now = t0;

    // The phone app as it runs; `permission` is what the first refresh finds.
    std::unique_ptr<ForceQuitGuard> launch(NotificationPermission permission = NotificationPermission::granted) {
        auto guard = std::make_unique<ForceQuitGuard>(center, store, [this] { return now; });
        center.answerPermission(permission);
        center.calls.clear();
        return guard;
    }

    // The lock message arrives now.
    void lockMessage(ForceQuitGuard& guard, std::uint16_t id, Seconds after = Seconds(0)) {
        now = t0 + after;
        guard.handleLockMessage(id, "Studio", now);
    }

    std::vector<Call> shown() {
        auto out = center.shown();
        center.calls.clear();
        return out;
    }
};

}  // namespace

TEST_F(ForceQuitGuardNoticeTest, OneNoticePerLockWithinTenMinutes) {
    auto guard = launch();
    lockMessage(*guard, 7);
    EXPECT_EQ(shown(), std::vector{notice("Studio locked", plainBody, 7)});
    lockMessage(*guard, 7, Seconds(10));
    EXPECT_TRUE(shown().empty());
    lockMessage(*guard, 7, Seconds(-100));  // dated before the noted one: the same lock again
    EXPECT_TRUE(shown().empty());
    lockMessage(*guard, 8, Seconds(10));
    EXPECT_EQ(shown().size(), 1u);
    lockMessage(*guard, 7, Seconds(601));
    EXPECT_EQ(shown(), std::vector{notice("Studio locked", plainBody, 7)});
    EXPECT_EQ(guard->lastNotifiedLock(), (ForceQuitGuard::NotifiedLock{7, t0 + Seconds(601)}));
    lockMessage(*guard, 7, Seconds(1201));  // exactly 600 s later
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(ForceQuitGuardNoticeTest, NoticedLockSurvivesARelaunch) {
    {
        auto guard = launch();
        lockMessage(*guard, 7);
    }
    EXPECT_EQ(store.data("lastNotifiedLockID"), "7");
    EXPECT_EQ(json::parse(*store.data("lastNotifiedLockAt")), Json(t0.secondsSince2001));

    now = t0 + Seconds(60);
    auto guard = launch();
    EXPECT_EQ(guard->lastNotifiedLock(), (ForceQuitGuard::NotifiedLock{7, t0}));
    guard->handleLockMessage(7, "Studio", now);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ForceQuitGuardNoticeTest, ADateThatCannotBeStoredLeavesTheStoredPairAlone) {
    auto guard = launch();
    lockMessage(*guard, 7);
    guard->handleLockMessage(8, "Studio", Date{kNaN});
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(store.data("lastNotifiedLockID"), "7");  // not 8 beside the date of 7
    EXPECT_EQ(json::parse(*store.data("lastNotifiedLockAt")), Json(t0.secondsSince2001));
}

TEST_F(ForceQuitGuardNoticeTest, OnlyAWholeStoredPairIsRestored) {
    struct Stored {
        std::optional<std::string> id;
        std::optional<std::string> at;
        bool restored;
    };
    const std::string minuteAgo = std::to_string(static_cast<long long>(t0.secondsSince2001) - 60);
    const Stored cases[] = {
        {"7", minuteAgo, true},
        {"7", minuteAgo + ".5", true},
        {"7.0", minuteAgo, true},
        {"70000", minuteAgo, false},
        {"65535", minuteAgo, true},
        {"-1", minuteAgo, false},
        {"7.5", minuteAgo, false},
        {"\"7\"", minuteAgo, false},
        {"7", std::nullopt, false},
        {std::nullopt, minuteAgo, false},
        {"7", "\"2026-03-01T08:15:30Z\"", false},
        {"7", "true", false},
        {"7", "", false},
    };
    for (const auto& c : cases) {
        store = InMemoryKeyValueStore();
        if (c.id) store.setData("lastNotifiedLockID", *c.id);
        if (c.at) store.setData("lastNotifiedLockAt", *c.at);
        auto guard = launch();
        const auto id = static_cast<std::uint16_t>(c.id == "65535" ? 65535 : 7);
        guard->handleLockMessage(id, "Studio", t0);
        EXPECT_EQ(shown().empty(), c.restored) << c.id.value_or("-") << " " << c.at.value_or("-");
    }
}

TEST_F(ForceQuitGuardNoticeTest, RecentHeadsUpAnswerShapesTheNotice) {
    struct Row {
        Answer answer;
        Seconds before;
        std::string_view body;
        bool carriesID;
        bool usedUp;
    };
    const Row rows[] = {
        {Answer::stillHere, Seconds(20), answeredBody, false, true},
        {Answer::lockNow, Seconds(30), answeredBody, false, true},
        {Answer::pause, Seconds(20), tooLateBody, true, true},
        {Answer::dontLockThisTime, Seconds(-5), tooLateBody, true, true},  // dated ahead of the clock
        {Answer::stillHere, Seconds(31), plainBody, true, false},
        {Answer::pause, Seconds(31), plainBody, true, false},
    };
    for (const auto& row : rows) {
        auto guard = launch();
        now = t0 + Seconds(1000);
        guard->recordHeadsUpAnswer(row.answer, now - row.before);
        guard->handleLockMessage(7, "Studio", now);
        const auto id = row.carriesID ? std::optional<std::uint16_t>(7) : std::nullopt;
        EXPECT_EQ(shown(), std::vector{notice("Studio locked", row.body, id)}) << row.before.count();
        EXPECT_EQ(guard->lastHeadsUpAnswer().has_value(), !row.usedUp);

        guard->handleLockMessage(8, "Studio", now);  // the next notice
        EXPECT_EQ(shown().front().body, row.usedUp ? plainBody : row.body);
    }
}

TEST_F(ForceQuitGuardNoticeTest, NewerAnswerReplacesTheOlder) {
    auto guard = launch();
    guard->recordHeadsUpAnswer(Answer::stillHere, t0 - Seconds(5));
    guard->recordHeadsUpAnswer(Answer::pause, t0 - Seconds(2));
    EXPECT_EQ(guard->lastHeadsUpAnswer(), (ForceQuitGuard::HeadsUpAnswer{Answer::pause, t0 - Seconds(2)}));
    lockMessage(*guard, 7);
    EXPECT_EQ(shown().front().body, tooLateBody);
}

TEST_F(ForceQuitGuardNoticeTest, HeartbeatNoticeHasNoIDAndIsNeverHeldBack) {
    auto guard = launch();
    guard->handle(ForceQuitPolicy::Event::bluetoothChanged(true));
    center.calls.clear();
    lockMessage(*guard, 7);
    EXPECT_EQ(center.takeNames(), (std::vector<std::string>{"removeDelivered", "schedule", "post"}));
    guard->handle(ForceQuitPolicy::Event::heartbeat(Heartbeat::macLocked));
    guard->handle(ForceQuitPolicy::Event::heartbeat(Heartbeat::macLocked));
    EXPECT_EQ(center.takeNames(), (std::vector<std::string>{"schedule", "post", "schedule", "post"}));
    guard->handle(ForceQuitPolicy::Event::heartbeat(Heartbeat::macLocked));
    EXPECT_EQ(shown(), std::vector{notice("Your Mac locked", plainBody, std::nullopt)});
    EXPECT_EQ(guard->lastNotifiedLock(), (ForceQuitGuard::NotifiedLock{7, t0}));
    EXPECT_TRUE(guard->isArmed().value());

    guard->handleLockMessage(9, "  ", now);
    EXPECT_EQ(shown().front().title, "Your Mac locked");
}

TEST_F(ForceQuitGuardNoticeTest, WithoutPermissionTheNoticeWaitsForOneRefresh) {
    auto guard = launch(NotificationPermission::notDetermined);
    guard->recordHeadsUpAnswer(Answer::stillHere, t0);
    lockMessage(*guard, 7, Seconds(10));
    lockMessage(*guard, 7, Seconds(20));
    EXPECT_TRUE(shown().empty());
    now = t0 + Seconds(45);  // the posting runs later: the answer is too old by then
    center.answerPermission(NotificationPermission::granted);
    EXPECT_EQ(shown(), std::vector{notice("Studio locked", plainBody, 7)});  // one notice for both messages
    EXPECT_EQ(guard->lastNotifiedLock(), (ForceQuitGuard::NotifiedLock{7, t0 + Seconds(10)}));

    store = InMemoryKeyValueStore();
    auto refused = launch(NotificationPermission::notDetermined);
    lockMessage(*refused, 3);
    center.answerPermission(NotificationPermission::denied);
    EXPECT_TRUE(shown().empty());
    refused->refreshPermission();
    center.answerPermission(NotificationPermission::granted);  // not tried again
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(refused->lastNotifiedLock(), std::nullopt);
}

TEST_F(ForceQuitGuardNoticeTest, OneFollowUpPerLockAndOutcome) {
    auto guard = launch();
    guard->handleOutcome(7, FeedbackOutcome::movedFarther(3), t0);
    guard->handleOutcome(7, FeedbackOutcome::movedFarther(5), t0);
    ASSERT_EQ(center.shown().size(), 1u);
    EXPECT_EQ(center.shown()[0].title, "Lock distance moved farther out");
    EXPECT_EQ(center.shown()[0].lockID, 7);
    EXPECT_EQ(guard->lastFollowUp(), (ForceQuitGuard::ShownFollowUp{7, 2}));
    center.calls.clear();

    guard->handleOutcome(8, FeedbackOutcome::movedFarther(5), t0);
    guard->handleOutcome(8, FeedbackOutcome::of(Case::unchanged), t0);
    guard->handleOutcome(8, FeedbackOutcome::movedFarther(5), t0);  // only the last one is remembered
    EXPECT_EQ(shown().size(), 3u);
}

TEST_F(ForceQuitGuardNoticeTest, ThanksPostsNothingButRearms) {
    auto guard = launch();
    guard->handle(ForceQuitPolicy::Event::bluetoothChanged(true));
    center.calls.clear();
    guard->handleOutcome(7, FeedbackOutcome::of(Case::thanks), t0);
    EXPECT_EQ(center.takeNames(), (std::vector<std::string>{"removeDelivered", "schedule"}));
    EXPECT_TRUE(guard->macHasConnected().value());
    EXPECT_EQ(store.data("macHasConnected"), "true");
}

TEST_F(ForceQuitGuardNoticeTest, UndoAnswerShowsOnlyWhileAwaited) {
    for (const auto kind : {Case::undone, Case::cannotUndo, Case::warningUndone, Case::cannotUndoWarning}) {
        auto guard = launch();
        guard->handleOutcome(7, FeedbackOutcome::of(kind), t0);  // no Undo sent
        EXPECT_TRUE(shown().empty());

        guard->expectUndoAnswer(t0);
        EXPECT_EQ(guard->undoAnswerWanted(), t0 + Seconds(15));
        guard->handleOutcome(7, FeedbackOutcome::of(kind), t0 + Seconds(15));
        EXPECT_TRUE(shown().empty());
        guard->handleOutcome(7, FeedbackOutcome::of(kind), t0 + Seconds(14.9));
        const auto posted = shown();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].title, LockFollowUp::make(FeedbackOutcome::of(kind))->title);
        EXPECT_EQ(posted[0].lockID, 7);
        EXPECT_EQ(guard->undoAnswerWanted(), std::nullopt);
        guard->handleOutcome(7, FeedbackOutcome::of(kind), t0 + Seconds(1));  // answered already
        EXPECT_TRUE(shown().empty());
        EXPECT_EQ(guard->lastFollowUp(), std::nullopt);
    }
}

TEST_F(ForceQuitGuardNoticeTest, FollowUpActionsAskTheComputerOnlyWhereKeepApplies) {
    struct Row {
        FeedbackOutcome outcome;
        bool macKnows;
        FollowUpActions actions;
        int asked;
    };
    const Row rows[] = {
        {FeedbackOutcome::of(Case::warningLater), true, FollowUpActions::undoAndKeep(FollowUpSubject::earlyWarning), 1},
        {FeedbackOutcome::of(Case::warningLater), false, FollowUpActions::none(), 1},
        {FeedbackOutcome::movedFarther(4), true, FollowUpActions::undoAndKeep(FollowUpSubject::lockDistance), 1},
        {FeedbackOutcome::movedFarther(4), false, FollowUpActions::undo(), 1},
        {FeedbackOutcome::of(Case::noReading), true, FollowUpActions::none(), 0},
    };
    for (const auto& row : rows) {
        auto guard = launch();
        int asked = 0;
        guard->setMacKnowsFollowUpAnswers([&] {
            ++asked;
            return row.macKnows;
        });
        guard->handleOutcome(7, row.outcome, t0);
        const auto posted = shown();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, "postFollowUp");
        EXPECT_EQ(posted[0].identifier, "com.velmorand.ios.locked");
        EXPECT_EQ(posted[0].actions, row.actions) << toText(row.outcome.kind) << row.macKnows;
        EXPECT_EQ(asked, row.asked);
    }
    auto guard = launch();  // false until the phone app says
    guard->handleOutcome(7, FeedbackOutcome::of(Case::warningLater), t0);
    EXPECT_EQ(shown()[0].actions, FollowUpActions::none());
}

TEST_F(ForceQuitGuardNoticeTest, UnreachableUndoAndWaitingFollowUps) {
    auto guard = launch(NotificationPermission::notDetermined);
    guard->announceUndoUnreachable();
    guard->announceWarningUndoUnreachable();
    guard->handleOutcome(7, FeedbackOutcome::of(Case::alreadyFarEnough), t0);
    EXPECT_TRUE(shown().empty());
    center.answerPermission(NotificationPermission::granted);
    const auto posted = shown();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0], (Call{"postFollowUp", "com.velmorand.ios.locked", LockFollowUp::undoUnreachable().title,
                               LockFollowUp::undoUnreachable().body, std::nullopt, std::nullopt, std::nullopt,
                               FollowUpActions::none()}));
    EXPECT_EQ(posted[1].body, LockFollowUp::warningUndoUnreachable().body);
    EXPECT_EQ(posted[1].lockID, std::nullopt);
    EXPECT_EQ(posted[2].lockID, 7);

    guard->refreshPermission();
    center.answerPermission(NotificationPermission::denied);
    guard->announceUndoUnreachable();
    center.answerPermission(NotificationPermission::denied);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ForceQuitGuardNoticeTest, CentreWithoutRicherFormsGetsTheReductions) {
    auto guard = launch();
    center.forms = RecordingNotificationCenter::Forms::offeringUndo;
    guard->handleOutcome(7, FeedbackOutcome::movedFarther(4), t0);      // Undo alone
    guard->handleOutcome(8, FeedbackOutcome::of(Case::noReading), t0);  // no buttons
    auto posted = shown();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (Call{"postOfferingUndo", "com.velmorand.ios.locked", "Lock distance moved farther out",
                               posted[0].body, std::nullopt, std::nullopt, true}));
    EXPECT_EQ(posted[1].offersUndo, false);

    guard->setMacKnowsFollowUpAnswers([] { return true; });
    guard->handleOutcome(9, FeedbackOutcome::movedFarther(4), t0);  // Keep and Undo: not Undo alone
    EXPECT_EQ(shown().at(0).offersUndo, false);

    center.forms = RecordingNotificationCenter::Forms::plain;
    guard->handleOutcome(10, FeedbackOutcome::movedFarther(4), t0);
    EXPECT_EQ(shown(), (std::vector{Call{"post", "com.velmorand.ios.locked", "Lock distance moved farther out",
                                         posted[0].body, std::nullopt, std::nullopt}}));
}
