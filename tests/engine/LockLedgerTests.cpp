#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/engine/LockLedger.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

using Kind = LockLedger::Resolution::Kind;

LockContext lock(std::uint16_t id, std::optional<double> smoothed = -80.5) {
    return LockContext(id, march1 - 60s, ContextReason::lock(LockReason::signalFar), Settings::standard(), smoothed,
                       -81, "time,event,rssi,smoothed,phase,idle\n0,rssi,-81,-80.5,armed\n");
}

LockLedger ledgerOf(std::initializer_list<std::uint16_t> ids) {
    LockLedger ledger;
    for (auto id : ids) ledger.record(lock(id));
    return ledger;
}

LockLedger::RandomSource draws(std::uint16_t value) {
    return [value] { return value; };
}

}  // namespace

TEST(LockLedger, NextLockIDStepsOverFiledIdsAndZero) {
    EXPECT_EQ(LockLedger().nextLockID(draws(4242)), 4242);
    EXPECT_EQ(ledgerOf({65535, 0}).nextLockID(draws(65535)), 1);
    EXPECT_EQ(ledgerOf({7, 8}).nextLockID(draws(7)), 9);
    // 0 means "no particular lock" to the phone, so it is never handed out.
    EXPECT_EQ(LockLedger().nextLockID(draws(0)), 1);
}

TEST(LockLedger, KeepsTheNewestThirtyInFilingOrder) {
    LockLedger ledger;
    for (std::uint16_t id = 1; id <= 31; ++id) ledger.record(lock(id));
    ASSERT_EQ(ledger.locks.size(), 30u);
    EXPECT_EQ(ledger.locks.front().id(), 2);

    ledger.record(lock(10, -70));  // filed again: replaces and moves to the end, drops nothing else
    EXPECT_EQ(ledger.locks.size(), 30u);
    EXPECT_EQ(ledger.locks.back().id(), 10);
    EXPECT_EQ(ledger.locks.back().smoothed, -70);
    EXPECT_EQ(ledger.locks.front().id(), 2);
}

TEST(LockLedger, ResolvesEachAnswerOnce) {
    LockLedger ledger = ledgerOf({7});
    const auto first = ledger.resolve(7, LockVerdict::mistake, march1);
    EXPECT_EQ(first.kind, Kind::recorded);
    ASSERT_TRUE(first.record && first.record->lock);
    EXPECT_EQ(first.record->lock->verdict, LockVerdict::mistake);
    EXPECT_EQ(ledger.locks[0].verdict, LockVerdict::mistake);

    const auto again = ledger.resolve(7, LockVerdict::good, march1 + 5s);
    EXPECT_EQ(again, (LockLedger::Resolution{Kind::duplicate, std::nullopt}));
    EXPECT_EQ(ledger.locks[0].verdict, LockVerdict::mistake);

    const LockLedger before = ledger;
    const auto unknown = ledger.resolve(99, LockVerdict::mistake, march1);
    EXPECT_EQ(unknown.kind, Kind::unmatched);
    EXPECT_EQ(unknown.record->lock, std::nullopt);
    EXPECT_EQ(ledger, before);
    EXPECT_EQ(*json::parse(unknown.record->jsonString()),
              Json::parse(R"({"lockID":99,"receivedAt":"2026-03-01T08:15:30Z","verdict":1,"version":1})"));
}

TEST(LockLedger, SettersActOnTheNamedLockOnly) {
    LockLedger ledger = ledgerOf({1, 2});
    EXPECT_EQ(ledger.outcome(1), std::nullopt);
    ledger.setOutcome(FeedbackOutcome::movedFarther(4), 1);
    ledger.setLockCardDelay(2, Seconds(1.5));
    EXPECT_EQ(ledger.outcome(1), FeedbackOutcome::movedFarther(4));
    EXPECT_EQ(ledger.locks[1].lockCardDelay, Seconds(1.5));
    EXPECT_TRUE(ledger.markChangeKept(2));
    EXPECT_EQ(ledger.locks[1].changeKept, true);
    EXPECT_FALSE(ledger.markChangeKept(3));
    const LockLedger before = ledger;
    ledger.setOutcome(FeedbackOutcome::movedFarther(9), 3);
    ledger.setLockCardDelay(3, Seconds(2));
    EXPECT_EQ(ledger, before);
}

TEST(LockLedger, StoredFormRoundTripsAndNeedsLocks) {
    LockLedger ledger = ledgerOf({1, 2});
    ledger.resolve(1, LockVerdict::good, march1);
    ledger.setOutcome(FeedbackOutcome::of(FeedbackOutcome::Case::thanks), 1);
    ledger.locks[1].reason = ContextReason::fromText(LockLedger::earlyWarningTag);
    const auto bytes = encodeJson(ledger);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE((*json::parse(*bytes))["locks"][0]["at"].is_number());
    EXPECT_EQ((*json::parse(*bytes))["locks"][1]["reason"], "earlyWarning");
    EXPECT_EQ(decodeJson<LockLedger>(*bytes), ledger);
    EXPECT_EQ(decodeJson<LockLedger>("{}"), std::nullopt);
    EXPECT_EQ(decodeJson<LockLedger>(R"({"locks":{}})"), std::nullopt);

    // A file with more locks than the ledger writes keeps the newest thirty.
    LockLedger oversized;
    for (std::uint16_t id = 1; id <= 40; ++id) oversized.locks.push_back(lock(id));
    const auto trimmed = decodeJson<LockLedger>(*encodeJson(oversized));
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->locks.size(), 30u);
    EXPECT_EQ(trimmed->locks.front().id(), 11);

    LockLedger broken = ledgerOf({3});
    broken.locks[0].smoothed = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(encodeJson(broken), std::nullopt);
}

TEST(FeedbackRecord, JournalLines) {
    LockLedger ledger = ledgerOf({7});
    const auto recorded = *ledger.resolve(7, LockVerdict::mistake, march1).record;
    const std::string line = recorded.jsonString();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_TRUE(line.starts_with(R"({"lock":{"at":"2026-03-01T08:14:30Z",)")) << line;
    EXPECT_NE(line.find(R"(,"lockID":7,"receivedAt":"2026-03-01T08:15:30Z","verdict":1,"version":1})"),
              std::string::npos);
    EXPECT_EQ(FeedbackRecord::fromJsonString(line), recorded);
    EXPECT_EQ(recorded.trace(), lock(7).trace);

    const FeedbackRecord fractional(LockVerdict::good, 9, march1 + 0.25s, std::nullopt);
    EXPECT_NE(FeedbackRecord::fromJsonString(fractional.jsonString()), fractional);

    FeedbackRecord unencodable = recorded;
    unencodable.lock->raw = std::numeric_limits<double>::infinity();
    EXPECT_EQ(unencodable.jsonString(), "");

    EXPECT_EQ(
        FeedbackRecord::fromJsonString(R"({"lockID":1,"receivedAt":"2026-03-01T08:15:30.5Z","verdict":1,"version":1})"),
        std::nullopt);
    EXPECT_TRUE(
        FeedbackRecord::fromJsonString(R"({"lockID":1,"receivedAt":"2026-03-01T08:15:30Z","verdict":2,"version":4})"));
}

TEST(Journal, ReadingSkipsEmptyAndUnreadableLinesAndRotatesPastTheLimit) {
    const FeedbackRecord a(LockVerdict::good, 1, march1, std::nullopt);
    const FeedbackRecord b(LockVerdict::mistake, 2, march1 + 1s, std::nullopt);
    const std::string text = a.jsonString() + "\n\n{broken\n" + "" + "\n" + b.jsonString() + "\n";
    EXPECT_EQ(Journal::readFeedback(text), (std::vector<FeedbackRecord>{a, b}));

    EXPECT_FALSE(Journal::needsRotation(999'999));
    EXPECT_TRUE(Journal::needsRotation(1'000'000));
    EXPECT_EQ(Journal::rotatedName("lock-feedback.jsonl"), "lock-feedback.1.jsonl");
    EXPECT_EQ(Journal::rotatedName("missed-locks.jsonl"), "missed-locks.1.jsonl");
}

// How fast a damaged journal reads is bench/journal_read_bench's job; here, that it reads to
// nothing but the good lines, whatever the damage.
TEST(Journal, DamagedLinesAreSkippedAndGoodOnesKept) {
    const FeedbackRecord good(LockVerdict::good, 1, march1, std::nullopt);
    const std::string line = good.jsonString();
    const std::string damage[] = {
        "{",
        line.substr(0, line.size() / 2),
        line.substr(1),
        line + "}",
        line + line,
        "{}",
        "[" + line + "]",
        R"({"lockID":1,"receivedAt":"2026-03-01T08:15:30Z","verdict":1,"version":1.5})",
        R"({"lockID":1,"receivedAt":"9999-12-31T23:59:59-00:01","verdict":1,"version":1})",
        "{\"lockID\":1,\"receivedAt\":\"2026-03-01T08:15:30Z\",\"verdict\":1,\"version\":1,\"x\":\"\xFF\"}",
        std::string(1000, '{') + std::string(1000, '}'),
    };
    for (const auto& bad : damage) {
        EXPECT_EQ(Journal::readFeedback(bad + "\n" + line + "\n" + bad), (std::vector<FeedbackRecord>{good})) << bad;
    }

    std::string braces;
    while (braces.size() < 1'000'000) braces += "{\n";
    EXPECT_EQ(Journal::readFeedback(braces), std::vector<FeedbackRecord>{});
    // JSON's own blanks around a line, a carriage return among them, do not hide a good record.
    EXPECT_EQ(Journal::readFeedback(" \t" + line + " \r\n"), (std::vector<FeedbackRecord>{good}));
}
