#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Every frame for the phone goes out through this one queue, one write with response at a
// time: it decides the order, which waiting frames a newer one replaces or makes pointless,
// and when a write in flight counts as lost or a waiting lock card as too old. Times are
// on the continuous clock, so waits go on through a sleep. The frames' bytes are opaque.
class MacOutbox {
public:
    static constexpr Seconds replyWait{35};        // a write this long in flight is given up
    static constexpr Seconds lockCardMaxAge{300};  // a lock card waiting longer is dropped
    static constexpr std::size_t unsentWarningLimit = 16;

    // What a frame is; the kind alone decides its lane and its rules.
    class Kind {
    public:
        enum class Case : std::uint8_t {
            warning,       // heads-up warning; first lane
            takeBack,      // heads-up take-back, first sends and resends; first lane
            lockCard,      // first lane
            pauseNotice,   // first lane
            standingDown,  // the standing-down heartbeat; head of the first lane
            message,       // acknowledgements, outcomes, lock results, heads-up replies; first lane
            report,        // report packets; report lane
            heartbeat,     // the alive heartbeat; upkeep
            hello,         // upkeep
            settings,      // upkeep
            usage,         // upkeep
            pauseStatus,   // upkeep
        };

        static constexpr Kind warning(std::uint16_t id) { return Kind(Case::warning, id); }
        static constexpr Kind takeBack(std::uint16_t id) { return Kind(Case::takeBack, id); }
        static constexpr Kind lockCard(std::uint16_t lockID) { return Kind(Case::lockCard, lockID); }
        static constexpr Kind pauseNotice() { return Kind(Case::pauseNotice); }
        static constexpr Kind standingDown() { return Kind(Case::standingDown); }
        static constexpr Kind message() { return Kind(Case::message); }
        static constexpr Kind report() { return Kind(Case::report); }
        static constexpr Kind heartbeat() { return Kind(Case::heartbeat); }
        static constexpr Kind hello() { return Kind(Case::hello); }
        static constexpr Kind settings() { return Kind(Case::settings); }
        static constexpr Kind usage() { return Kind(Case::usage); }
        static constexpr Kind pauseStatus() { return Kind(Case::pauseStatus); }

        constexpr Case value() const { return case_; }
        // The warning or lock id; absent for the cases without one.
        constexpr std::optional<std::uint16_t> id() const {
            return carriesID(case_) ? std::optional(id_) : std::nullopt;
        }
        // The write log's name of the kind.
        std::string_view logName() const;

        constexpr bool operator==(const Kind& other) const { return case_ == other.case_ && id() == other.id(); }

    private:
        static constexpr bool carriesID(Case c) {
            return c == Case::warning || c == Case::takeBack || c == Case::lockCard;
        }
        constexpr Kind(Case c, std::uint16_t id = 0) : case_(c), id_(id) {}

        Case case_;
        std::uint16_t id_;
    };

    struct Write {
        Kind kind;
        std::vector<std::uint8_t> data;  // the frame, exactly as it is written
        ContinuousInstant queuedAt;
        bool operator==(const Write&) const = default;
    };

    struct InFlight {
        Write write;
        ContinuousInstant since;  // when it was started
        bool operator==(const InFlight&) const = default;
    };

    // A write that left flight, with its waits.
    struct Finished {
        Write write;
        Seconds waitedInQueue;   // from queued to started
        Seconds waitedForReply;  // from started to leaving flight
        bool operator==(const Finished&) const = default;
    };

    struct Next {
        std::optional<Write> send;                    // start this write now
        std::optional<Finished> timedOut;             // given up after the reply wait; never retried
        std::vector<std::uint16_t> expiredLockCards;  // lock ids, in queue order
        bool operator==(const Next&) const = default;
    };

    // Queues a write, or drops it when it is pointless: a take-back of a warning the phone
    // never got, or while a lock card waits.
    void enqueue(Kind kind, std::vector<std::uint8_t> data, ContinuousInstant now);
    // Expires old lock cards, gives up a write in flight past the reply wait, and starts the
    // next write when none is in flight: the first lane, then upkeep, then reports.
    Next next(ContinuousInstant now);
    // The reply came: the write leaves flight. Nothing when none was in flight.
    std::optional<Finished> finish(ContinuousInstant now);
    // Empties everything and hands back the lock cards, the one in flight first.
    std::vector<Write> reset();
    std::vector<Write> resetUnless(bool keep);
    // Empties the report lane; a report packet in flight stays.
    void dropQueuedReports() { reportLane_.clear(); }
    std::size_t queuedReportCount() const { return reportLane_.size(); }
    // First, upkeep, then reports, each in its order; not the write in flight.
    std::vector<Write> queued() const;

    const std::deque<Write>& first() const { return first_; }
    const std::deque<Write>& upkeep() const { return upkeep_; }
    const std::deque<Write>& reportLane() const { return reportLane_; }
    const std::optional<InFlight>& inFlight() const { return inFlight_; }
    // Warnings a lock card pushed out before they were written; their take-backs are dropped.
    const std::set<std::uint16_t>& unsentWarnings() const { return unsentWarnings_; }

    bool operator==(const MacOutbox&) const = default;

private:
    bool takeBackIsNeeded(std::uint16_t id);
    Finished leaveFlight(ContinuousInstant now);

    std::deque<Write> first_;
    std::deque<Write> upkeep_;  // at most one write per kind
    std::deque<Write> reportLane_;
    std::optional<InFlight> inFlight_;
    std::set<std::uint16_t> unsentWarnings_;
};

template <>
struct EnumTable<MacOutbox::Kind::Case> {
    using Case = MacOutbox::Kind::Case;
    static constexpr TextCase<Case> cases[] = {
        {Case::warning, "warning"},
        {Case::takeBack, "take-back"},
        {Case::lockCard, "lock card"},
        {Case::pauseNotice, "pause notice"},
        {Case::standingDown, "standing down"},
        {Case::message, "message"},
        {Case::report, "report"},
        {Case::heartbeat, "heartbeat"},
        {Case::hello, "hello"},
        {Case::settings, "settings"},
        {Case::usage, "usage"},
        {Case::pauseStatus, "pause status"},
    };
};

}  // namespace VelmorandCore

template <>
struct std::hash<VelmorandCore::MacOutbox::Kind> {
    std::size_t operator()(const VelmorandCore::MacOutbox::Kind& kind) const noexcept {
        return static_cast<std::size_t>(kind.value()) << 16 | kind.id().value_or(0);
    }
};
