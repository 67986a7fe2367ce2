#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/link/FeedbackOutcome.hpp"
#include "VelmorandCore/link/MacOutcomeMessage.hpp"

using namespace VelmorandCore;

namespace {

using Case = FeedbackOutcome::Case;
using Bytes = std::vector<std::uint8_t>;

LockContext lockWith(const ContextReason& reason, std::optional<double> smoothed) {
    return LockContext(7, Date{0}, reason, Settings::standard(), smoothed, -80, "");
}

}  // namespace

TEST(FeedbackOutcome, ChosenFromTheAnswerAndWhatLearningChanged) {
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
        EXPECT_EQ(FeedbackOutcome::outcome(r.verdict, lockWith(r.reason, r.smoothed), r.before, r.after, r.raise),
                  r.expected)
            << r.reason.text() << " " << r.after << " " << r.raise;
    }
}

TEST(FeedbackOutcome, OnlyNewsIsWorthSending) {
    for (int i = 0; i <= static_cast<int>(Case::cannotUndoWarning); ++i) {
        const auto kind = static_cast<Case>(i);
        const bool quiet = kind == Case::thanks || kind == Case::alreadyFarEnough || kind == Case::noReading ||
                           kind == Case::unchanged;
        EXPECT_EQ(FeedbackOutcome::of(kind).isWorthSending(), !quiet) << toText(kind);
    }
}

TEST(MacOutcomeMessage, Frames) {
    EXPECT_EQ((MacOutcomeMessage{0x1234, FeedbackOutcome::movedFarther(7)}.encode()),
              (Bytes{0x05, 0x01, 0x12, 0x34, 0x02, 0x07}));
    EXPECT_EQ((MacOutcomeMessage{1, FeedbackOutcome::of(Case::warningLater)}.encode()),
              (Bytes{0x05, 0x01, 0x00, 0x01, 0x0A, 0x00}));
    EXPECT_EQ((MacOutcomeMessage{1, FeedbackOutcome::movedFarther(-3)}.encode())[5], 0);
    EXPECT_EQ((MacOutcomeMessage{1, FeedbackOutcome::movedFarther(400)}.encode())[5], 255);

    for (int i = 0; i <= static_cast<int>(Case::cannotUndoWarning); ++i) {
        const auto kind = static_cast<Case>(i);
        const MacOutcomeMessage message{
            0xBEEF, kind == Case::movedFarther ? FeedbackOutcome::movedFarther(30) : FeedbackOutcome::of(kind)};
        EXPECT_EQ(MacOutcomeMessage::decode(message.encode()), message) << toText(kind);
    }
}

TEST(MacOutcomeMessage, RefusesAnythingElse) {
    const Bytes bad[] = {
        {0x05, 0x01, 0x00, 0x01, 0x01},              // 5 bytes
        {0x05, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00},  // 7 bytes
        {0x06, 0x01, 0x00, 0x01, 0x01, 0x00},        // tag
        {0x05, 0x02, 0x00, 0x01, 0x01, 0x00},        // version
        {0x05, 0x01, 0x00, 0x01, 0x00, 0x00},        // code 0
        {0x05, 0x01, 0x00, 0x01, 0x0D, 0x00},        // code 13
        {0x05, 0x01, 0x00, 0x01, 0x02, 0x00},        // moved by 0
        {0x05, 0x01, 0x00, 0x01, 0x02, 0x1F},        // moved by 31
        {0x05, 0x01, 0x00, 0x01, 0x03, 0x01},        // an amount on a case without one
        {},
    };
    for (const auto& frame : bad) EXPECT_EQ(MacOutcomeMessage::decode(frame), std::nullopt);
}
