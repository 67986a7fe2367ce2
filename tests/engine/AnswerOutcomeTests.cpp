#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/engine/AnswerOutcome.hpp"

using namespace VelmorandCore;

namespace {

using Case = FeedbackOutcome::Case;

LockContext lockWith(const ContextReason& reason, std::optional<double> smoothed) {
    return LockContext(7, Date{0}, reason, Settings::standard(), smoothed, -80, "");
}

}  // namespace

TEST(AnswerOutcome, ChosenFromTheAnswerAndWhatLearningChanged) {
    struct Row {
        ContextReason reason;
        LockVerdict verdict;
        std::optional<double> smoothed;
        double before, after, raise;
        FeedbackOutcome expected;
    };
    const auto mistake = LockVerdict::mistake;
    const auto good = LockVerdict::good;
    const auto test = ContextReason::tag(ContextReason::Tag::testNotice);
    const auto earlyWarning = ContextReason::tag(ContextReason::Tag::earlyWarning);
    const auto connectionLost = ContextReason::lock(LockReason::connectionLost);
    const auto signalFar = ContextReason::lock(LockReason::signalFar);
    const auto fastDrop = ContextReason::lock(LockReason::fastDrop);
    const auto idleAway = ContextReason::lock(LockReason::idleAway);
    const auto adaptiveLevel = ContextReason::lock(LockReason::adaptiveLevel);
    const Row rows[] = {
        {test, good, -80, -75, -75, 0, FeedbackOutcome::of(Case::testNotice)},
        {earlyWarning, mistake, std::nullopt, -75, -75, 0, FeedbackOutcome::of(Case::thanks)},
        {earlyWarning, mistake, -70, -75, -75, 0, FeedbackOutcome::of(Case::warningLater)},
        {earlyWarning, good, -70, -75, -75, 0, FeedbackOutcome::of(Case::thanks)},
        {connectionLost, mistake, -80, -75, -80, 0, FeedbackOutcome::of(Case::thanks)},
        {signalFar, good, -80, -75, -80, 0, FeedbackOutcome::of(Case::thanks)},
        {fastDrop, mistake, -80, -75, -75, 0.9, FeedbackOutcome::of(Case::alreadyFarEnough)},
        {fastDrop, mistake, -80, -75, -75, 1.0, FeedbackOutcome::movedFarther(1)},
        {idleAway, mistake, -80, -75, -75, 2.5, FeedbackOutcome::movedFarther(3)},
        {fastDrop, mistake, -80, -75, -75, 45, FeedbackOutcome::movedFarther(30)},
        {fastDrop, mistake, std::nullopt, -75, -75, 5, FeedbackOutcome::of(Case::noReading)},
        {signalFar, mistake, -80, -75, -80, 0, FeedbackOutcome::movedFarther(5)},
        {signalFar, mistake, -80, -75, -75.4, 0, FeedbackOutcome::of(Case::alreadyFarEnough)},
        {signalFar, mistake, -80, -75, -75.5, 0, FeedbackOutcome::movedFarther(1)},
        {signalFar, mistake, -80, -75, -70, 0, FeedbackOutcome::of(Case::alreadyFarEnough)},
        {adaptiveLevel, mistake, std::nullopt, -75, -80, 0, FeedbackOutcome::of(Case::noReading)},
        // A reason the app chose itself moves nothing.
        {ContextReason::fromText("manual"), mistake, -80, -75, -80, 3, FeedbackOutcome::of(Case::thanks)},
        // Values the engine never produces still give a clear answer.
        {fastDrop, mistake, -80, -75, -75, std::numeric_limits<double>::quiet_NaN(),
         FeedbackOutcome::of(Case::alreadyFarEnough)},
        {fastDrop, mistake, -80, -75, -75, std::numeric_limits<double>::infinity(), FeedbackOutcome::movedFarther(30)},
        {signalFar, mistake, -80, std::numeric_limits<double>::quiet_NaN(), -80, 0,
         FeedbackOutcome::of(Case::alreadyFarEnough)},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(answerOutcome(r.verdict, lockWith(r.reason, r.smoothed), r.before, r.after, r.raise), r.expected)
            << r.reason.text() << " " << r.after << " " << r.raise;
    }
}
