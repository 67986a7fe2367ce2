#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/values/HeadsUpAnswer.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// Where a heads-up answer came from.
enum class AnswerSide : std::uint8_t {
    mac,    // the button on the computer's warning card
    phone,  // an answer message from the phone
};

// The last heads-up warnings, how each ended and which answer each got. Answers can come
// late (after the take-back, after the lock) or twice (once from each side); the ledger
// says what each one may still mean. Dates are wall clock. Kept in memory only.
class WarningLedger {
public:
    using Answer = HeadsUpAnswer;

    static constexpr Seconds answerWindow{120};  // after the end, in which an answer still counts
    static constexpr std::size_t capacity = 8;

    class End {
    public:
        enum class Kind : std::uint8_t { takenBack, locked };

        static constexpr End takenBack(Date at) { return End(Kind::takenBack, std::nullopt, at); }
        // The lock id is absent until the lock was filed.
        static constexpr End locked(std::optional<std::uint16_t> lockID, Date at) {
            return End(Kind::locked, lockID, at);
        }

        constexpr Kind kind() const { return kind_; }
        constexpr std::optional<std::uint16_t> lockID() const { return lockID_; }
        constexpr Date at() const { return at_; }

        bool operator==(const End&) const = default;

    private:
        constexpr End(Kind kind, std::optional<std::uint16_t> lockID, Date at)
            : kind_(kind), lockID_(lockID), at_(at) {}
        Kind kind_;
        std::optional<std::uint16_t> lockID_;
        Date at_;
    };

    struct Entry {
        std::uint16_t id = 0;
        std::optional<Answer> answer;  // the first answer accepted
        std::optional<AnswerSide> answeredBy;
        std::optional<End> end;                  // absent while open
        std::optional<LockVerdict> heldVerdict;  // waits for the id of the lock that ended the warning

        bool operator==(const Entry&) const = default;
    };

    class Verdict {
    public:
        enum class Kind : std::uint8_t {
            countForLock,   // feedback on the lock that followed
            apply,          // the warning is open: act on the answer now
            merged,         // the same answer was already recorded
            conflict,       // a different answer was already recorded
            holdForLock,    // counts for the lock that has no id yet
            countForEnded,  // still here, shortly after the take-back
            unusable,
        };

        static constexpr Verdict countForLock(std::uint16_t lockID, LockVerdict verdict) {
            return Verdict(Kind::countForLock, lockID, verdict);
        }
        static constexpr Verdict apply() { return Verdict(Kind::apply); }
        static constexpr Verdict merged() { return Verdict(Kind::merged); }
        static constexpr Verdict conflict() { return Verdict(Kind::conflict); }
        static constexpr Verdict holdForLock() { return Verdict(Kind::holdForLock); }
        static constexpr Verdict countForEnded() { return Verdict(Kind::countForEnded); }
        static constexpr Verdict unusable() { return Verdict(Kind::unusable); }

        constexpr Kind kind() const { return kind_; }
        // Meaningful for countForLock only.
        constexpr std::uint16_t lockID() const { return lockID_; }
        constexpr LockVerdict lockVerdict() const { return verdict_; }

        bool operator==(const Verdict&) const = default;

    private:
        constexpr explicit Verdict(Kind kind) : kind_(kind), lockID_(0), verdict_(LockVerdict::good) {}
        constexpr Verdict(Kind kind, std::uint16_t lockID, LockVerdict verdict)
            : kind_(kind), lockID_(lockID), verdict_(verdict) {}
        Kind kind_;
        std::uint16_t lockID_;
        LockVerdict verdict_;
    };

    // A warning went out. The same id opened again starts afresh.
    void open(std::uint16_t id);
    // A warning that already ended keeps its end.
    void markTakenBack(std::uint16_t id, Date date);
    // The newest warning with neither an end nor an answer ended in this lock.
    void markLocked(Date date);
    // The lock was filed under this id; a verdict held for it comes back to be counted.
    std::optional<std::pair<std::uint16_t, LockVerdict>> fileLock(std::uint16_t lockID);
    // The lock did not happen: its warnings count as taken back, and held verdicts go.
    void revertPendingLocks(Date date);

    std::optional<std::uint16_t> pendingLockWarningID() const;
    bool isLocked(std::uint16_t id) const;
    std::optional<std::pair<Answer, AnswerSide>> answer(std::uint16_t id) const;

    Verdict recordAnswer(Answer answer, std::uint16_t id, AnswerSide side, Date now);

    const std::vector<Entry>& entries() const { return entries_; }  // oldest first

    bool operator==(const WarningLedger&) const = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace VelmorandCore
