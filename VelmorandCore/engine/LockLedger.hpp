#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/link/FeedbackOutcome.hpp"
#include "VelmorandCore/link/LockVerdict.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

// The journal entry of one answer from the phone on a lock.
struct FeedbackRecord {
    std::int64_t version = 1;
    LockVerdict verdict = LockVerdict::mistake;
    std::uint16_t lockID = 0;
    Date receivedAt;
    std::optional<LockContext> lock;

    FeedbackRecord(LockVerdict verdict, std::uint16_t lockID, Date receivedAt, std::optional<LockContext> lock);

    bool operator==(const FeedbackRecord&) const = default;

    std::optional<std::string> trace() const;

    // One compact line, keys sorted, ISO-8601 dates; empty when the record cannot be encoded.
    std::string jsonString() const;
    static std::optional<FeedbackRecord> fromJsonString(std::string_view line);

    Json toJson() const;
    static FeedbackRecord fromJson(const Json& value);
};

// The newest filed locks, each under its own 16-bit id, so that an answer from the phone
// finds its lock exactly once.
class LockLedger {
public:
    static constexpr std::size_t maxLocks = 30;
    // The reason of a context filed when a heads-up went out with no lock pending.
    static constexpr std::string_view earlyWarningTag = ContextReason::text(ContextReason::Tag::earlyWarning);

    using RandomSource = std::function<std::uint16_t()>;

    struct Resolution {
        enum class Kind { recorded, unmatched, duplicate };
        Kind kind = Kind::duplicate;
        std::optional<FeedbackRecord> record;  // for recorded and unmatched

        bool operator==(const Resolution&) const = default;
    };

    LockLedger() = default;
    explicit LockLedger(std::vector<LockContext> locks) : locks(std::move(locks)) {}

    std::vector<LockContext> locks;  // oldest filed first

    // A random id, stepped up past every filed id. 0 is never handed out: to the phone
    // a lock id of 0 means "no particular lock".
    std::uint16_t nextLockID(const RandomSource& random) const;
    void record(LockContext context);
    Resolution resolve(std::uint16_t lockID, LockVerdict verdict, Date receivedAt);

    std::optional<FeedbackOutcome> outcome(std::uint16_t lockID) const;
    void setOutcome(const FeedbackOutcome& outcome, std::uint16_t lockID);
    void setLockCardDelay(std::uint16_t lockID, Seconds delay);
    bool markChangeKept(std::uint16_t lockID);

    bool operator==(const LockLedger&) const = default;

    // The ledger file keeps dates as seconds since 2001.
    Json toJson() const;
    static LockLedger fromJson(const Json& value);

private:
    LockContext* find(std::uint16_t lockID);
    const LockContext* find(std::uint16_t lockID) const;
};

// The journals beside the debug log: one JSON object a line, moved aside past a size.
namespace Journal {
inline constexpr std::size_t rotationLimit = 999'999;

// A journal beyond the limit starts afresh; the old one goes to rotatedName.
constexpr bool needsRotation(std::size_t currentSize) { return currentSize > rotationLimit; }

// "lock-feedback.jsonl" -> "lock-feedback.1.jsonl".
std::string rotatedName(std::string_view name);

// The lines of a journal text that decode, in order; empty and unreadable lines are skipped.
std::vector<FeedbackRecord> readFeedback(std::string_view text);
}  // namespace Journal

}  // namespace VelmorandCore
