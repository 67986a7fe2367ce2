#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/link/PauseInitiator.hpp"
#include "VelmorandCore/link/PauseNoticeMessage.hpp"
#include "VelmorandCore/link/PauseStatusMessage.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// One pause of automatic locking, timed or open-ended, and all its arithmetic. Every
// operation takes the wall-clock time from its caller.
//
// While not paused every field holds its initial value. keepAwake and endsWhenBack hold only
// while endsAt is present, remindedAt only while it is absent.
struct PauseState {
    // The outcome of one periodic tick.
    class Tick {
    public:
        enum class Kind : std::uint8_t { reminder, none, expired };

        static constexpr Tick reminder(std::int64_t minutesPaused) { return Tick(Kind::reminder, minutesPaused); }
        static constexpr Tick none() { return Tick(Kind::none, 0); }
        static constexpr Tick expired() { return Tick(Kind::expired, 0); }

        constexpr Kind kind() const { return kind_; }
        constexpr std::int64_t minutesPaused() const { return minutesPaused_; }  // whole minutes; 0 but for a reminder

        bool operator==(const Tick&) const = default;

    private:
        constexpr Tick(Kind kind, std::int64_t minutesPaused) : kind_(kind), minutesPaused_(minutesPaused) {}
        Kind kind_;
        std::int64_t minutesPaused_;
    };

    bool isPaused = false;
    std::optional<Date> startedAt;
    std::optional<Date> endsAt;  // absent: until someone resumes
    bool keepAwake = false;      // the display stays on until the end
    bool endsWhenBack = false;   // also ends when the user is back at the computer
    PauseInitiator initiator = PauseInitiator::mac;
    std::string label;               // the asking app's name in normal form (16 bytes); may be empty
    std::optional<Date> remindedAt;  // the last reminder of an open-ended pause

    // Replaces any running pause. Minutes below 2 give one minute, and no initiator gets
    // more than its maximum; without minutes the pause is open-ended, and then neither keeps
    // the display awake nor ends when the user is back.
    void start(std::optional<std::int64_t> minutes, bool keepAwake, bool endsWhenBack, PauseInitiator initiator,
               std::string_view label, Date now);
    // Moves the end of a timed pause by the minutes, from now when it has passed, to at most
    // the initiator's maximum from now. An open-ended pause cannot be extended.
    void extend(std::int64_t minutes, Date now);
    // Ends the pause and gives how long it lasted (never negative); nothing when none runs.
    std::optional<Seconds> resume(Date now);
    // Whole minutes to the end, rounded up and never below 0; nothing unless timed.
    std::optional<std::int64_t> minutesLeft(Date now) const;
    bool hasEndTime() const { return isPaused && endsAt.has_value(); }
    // A timed pause expires at its end; an open-ended one reminds an hour after it started,
    // then every six hours after the last reminder. Never ends the pause itself.
    Tick tick(Date now);

    PauseStatusMessage statusMessage(Date now) const;
    // A pause from the phone needs no notice, nor an open-ended one from the computer.
    std::optional<PauseNoticeMessage> startedNotice(Date now) const;
    // Only a pause that lasted 15 minutes or more is worth a notice.
    static std::optional<PauseNoticeMessage> endedNotice(Seconds pausedFor, PauseInitiator initiator,
                                                         std::string_view label);
    PauseNoticeMessage reminderNotice(std::int64_t minutesPaused) const;

    bool operator==(const PauseState&) const = default;

    Json toJson() const;
    static PauseState fromJson(const Json& value);
};

// The stored form of a pause, so that it survives a relaunch: kept under "savedPause".
struct SavedPause {
    PauseState state;
    Date bootTime;  // when the computer last booted, as read at the save

    // The pause to put back: a timed one until its end, an open-ended one only while the
    // computer has not restarted (boot times within 120 s).
    std::optional<PauseState> restored(Date now, Date bootTime) const;

    bool operator==(const SavedPause&) const = default;

    Json toJson() const;
    static SavedPause fromJson(const Json& value);
};

}  // namespace VelmorandCore
