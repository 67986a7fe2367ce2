#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/engine/FeedbackRecord.hpp"
#include "VelmorandCore/engine/Journal.hpp"
#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// The newest filed locks, each under its own 16-bit id, so that an answer from the phone
// finds its lock exactly once.
class LockLedger {
public:
    static constexpr std::size_t maxLocks = 30;
    // The reason of a context filed when a heads-up went out with no lock pending.
    static constexpr std::string_view earlyWarningTag = toText(ContextReason::Tag::earlyWarning);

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

}  // namespace VelmorandCore
