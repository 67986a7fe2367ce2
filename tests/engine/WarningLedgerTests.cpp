#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "VelmorandCore/engine/WarningLedger.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

using Answer = HeadsUpAnswer;
using End = WarningLedger::End;
using Verdict = WarningLedger::Verdict;

const Date T = t0;

std::vector<std::uint16_t> ids(const WarningLedger& ledger) {
    std::vector<std::uint16_t> out;
    for (const auto& entry : ledger.entries()) out.push_back(entry.id);
    return out;
}

const WarningLedger::Entry& entry(const WarningLedger& ledger, std::uint16_t id) {
    for (const auto& e : ledger.entries()) {
        if (e.id == id) return e;
    }
    throw std::out_of_range("no entry");
}

}  // namespace

TEST(WarningLedger, KeepsTheLastEightWarningsOncePerId) {
    WarningLedger ledger;
    for (std::uint16_t id = 1; id <= 9; ++id) ledger.open(id);
    EXPECT_EQ(ids(ledger), (std::vector<std::uint16_t>{2, 3, 4, 5, 6, 7, 8, 9}));

    ledger.recordAnswer(Answer::stillHere, 4, AnswerSide::phone, T);
    ledger.markTakenBack(4, T);
    ledger.open(4);
    EXPECT_EQ(ids(ledger), (std::vector<std::uint16_t>{2, 3, 5, 6, 7, 8, 9, 4}));
    EXPECT_EQ(ledger.entries().back(), WarningLedger::Entry{4});
}

TEST(WarningLedger, AnswersToAnOpenWarning) {
    WarningLedger ledger;
    EXPECT_EQ(ledger.recordAnswer(Answer::stillHere, 1, AnswerSide::phone, T), Verdict::unusable());
    ledger.open(1);
    EXPECT_EQ(ledger.recordAnswer(Answer::stillHere, 2, AnswerSide::phone, T), Verdict::unusable());
    EXPECT_EQ(ledger.recordAnswer(Answer::stillHere, 1, AnswerSide::phone, T), Verdict::apply());
    EXPECT_EQ(ledger.recordAnswer(Answer::stillHere, 1, AnswerSide::mac, T), Verdict::merged());
    EXPECT_EQ(ledger.recordAnswer(Answer::lockNow, 1, AnswerSide::phone, T), Verdict::conflict());
    EXPECT_EQ(ledger.answer(1), std::pair(Answer::stillHere, AnswerSide::phone));
    EXPECT_EQ(ledger.answer(2), std::nullopt);
}

TEST(WarningLedger, AnswerAfterAFiledLockCountsForItWithinTheWindow) {
    const struct {
        Answer answer;
        double after;
        Verdict expected;
    } cases[] = {
        {Answer::lockNow, 100, Verdict::countForLock(17, LockVerdict::good)},
        {Answer::stillHere, 100, Verdict::countForLock(17, LockVerdict::mistake)},
        {Answer::stillHere, 120, Verdict::countForLock(17, LockVerdict::mistake)},
        {Answer::stillHere, 120.5, Verdict::unusable()},
        {Answer::lockNow, std::numeric_limits<double>::quiet_NaN(), Verdict::unusable()},
        {Answer::pause, 10, Verdict::unusable()},
        {Answer::dontLockThisTime, 10, Verdict::unusable()},
    };
    for (const auto& c : cases) {
        WarningLedger ledger;
        ledger.open(3);
        ledger.markLocked(T);
        ASSERT_EQ(ledger.fileLock(17), std::nullopt);
        EXPECT_EQ(ledger.recordAnswer(c.answer, 3, AnswerSide::phone, T + Seconds(c.after)), c.expected) << c.after;
        const bool stored = c.expected.kind() == Verdict::Kind::countForLock;
        EXPECT_EQ(ledger.answer(3).has_value(), stored) << c.after;
        EXPECT_EQ(entry(ledger, 3).end, End::locked(17, T));
    }
}

TEST(WarningLedger, AnswerDuringTheLockIsHeldUntilTheLockIsFiled) {
    WarningLedger ledger;
    ledger.open(3);
    ledger.markLocked(T);
    EXPECT_TRUE(ledger.isLocked(3));
    EXPECT_EQ(ledger.pendingLockWarningID(), 3);
    EXPECT_EQ(ledger.recordAnswer(Answer::stillHere, 3, AnswerSide::mac, T + 5s), Verdict::holdForLock());
    EXPECT_EQ(entry(ledger, 3).heldVerdict, LockVerdict::mistake);

    EXPECT_EQ(ledger.fileLock(42), std::pair(std::uint16_t{42}, LockVerdict::mistake));
    EXPECT_EQ(entry(ledger, 3).end, End::locked(42, T));
    EXPECT_EQ(entry(ledger, 3).heldVerdict, std::nullopt);
    EXPECT_EQ(ledger.pendingLockWarningID(), std::nullopt);
    EXPECT_TRUE(ledger.isLocked(3));
    EXPECT_EQ(ledger.fileLock(43), std::nullopt);
    EXPECT_EQ(entry(ledger, 3).end, End::locked(42, T));
}

TEST(WarningLedger, StillHereCountsForATakenBackWarning) {
    const struct {
        Answer answer;
        double after;
        Verdict expected;
    } cases[] = {
        {Answer::stillHere, 30, Verdict::countForEnded()},   {Answer::stillHere, 120, Verdict::countForEnded()},
        {Answer::stillHere, 121, Verdict::unusable()},       {Answer::lockNow, 30, Verdict::unusable()},
        {Answer::dontLockThisTime, 30, Verdict::unusable()},
    };
    for (const auto& c : cases) {
        WarningLedger ledger;
        ledger.open(5);
        ledger.markTakenBack(5, T);
        EXPECT_FALSE(ledger.isLocked(5));
        EXPECT_EQ(ledger.recordAnswer(c.answer, 5, AnswerSide::phone, T + Seconds(c.after)), c.expected) << c.after;
        EXPECT_EQ(ledger.answer(5).has_value(), c.expected == Verdict::countForEnded());
    }
}

TEST(WarningLedger, LockEndsTheNewestWarningThatWasNeitherEndedNorAnswered) {
    WarningLedger ledger;
    ledger.markLocked(T);  // nothing to mark
    EXPECT_EQ(ledger, WarningLedger{});

    for (const std::uint16_t id : {1, 2, 3, 4}) ledger.open(id);
    ledger.markTakenBack(4, T);
    ledger.recordAnswer(Answer::stillHere, 3, AnswerSide::mac, T);
    ledger.markLocked(T + 1s);
    EXPECT_EQ(entry(ledger, 2).end, End::locked(std::nullopt, T + 1s));
    EXPECT_EQ(entry(ledger, 1).end, std::nullopt);
    EXPECT_EQ(entry(ledger, 3).end, std::nullopt);
    EXPECT_EQ(entry(ledger, 4).end, End::takenBack(T));

    // A take-back does not override the lock.
    ledger.markTakenBack(2, T + 2s);
    EXPECT_EQ(entry(ledger, 2).end, End::locked(std::nullopt, T + 1s));
}

TEST(WarningLedger, RevertingPendingLocksTurnsThemIntoTakeBacks) {
    WarningLedger ledger;
    ledger.open(1);
    ledger.markLocked(T);
    ledger.fileLock(9);
    ledger.open(2);
    ledger.markLocked(T + 10s);
    ledger.recordAnswer(Answer::lockNow, 2, AnswerSide::phone, T + 11s);
    ledger.revertPendingLocks(T + 20s);

    EXPECT_EQ(entry(ledger, 1).end, End::locked(9, T));
    EXPECT_EQ(entry(ledger, 2).end, End::takenBack(T + 20s));
    EXPECT_EQ(entry(ledger, 2).heldVerdict, std::nullopt);
    EXPECT_FALSE(ledger.isLocked(2));
    EXPECT_EQ(ledger.fileLock(10), std::nullopt);
}
