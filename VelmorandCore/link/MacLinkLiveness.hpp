#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/link/AttCode.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// Whether the phone app answers the computer's writes, judged from their timing, and when to
// send a probe. The phone's Bluetooth stack may answer a write on the app's behalf (a
// refusal), so a link can be up while the app is gone. Times are wall-clock dates.
struct MacLinkLiveness {
    enum class State : std::uint8_t {
        down,          // no link period
        confirming,    // up, no fresh answer, for less than 20 s so far
        confirmed,     // the app answered recently
        unresponsive,  // no fresh answer for 20 s or more
    };

    static constexpr Seconds answerWait{10};          // an answer is due this soon; probe interval while confirming
    static constexpr Seconds answerKeeps{75};         // an answer keeps the link confirmed this long
    static constexpr Seconds confirmingLimit{20};     // confirming this long is unresponsive
    static constexpr Seconds unresponsiveProbes{15};  // probe interval while unresponsive

    std::optional<Date> upSince;           // the current link period began; absent while down
    std::optional<Date> lastAnswer;        // the app last answered a write
    std::optional<Date> oldestUnanswered;  // the oldest write with no answer yet
    std::optional<Date> lastWrite;
    std::optional<Date> lastRefusal;  // the stack answered for the app, and no answer came since

    // A refusal from the previous period still counts until an answer comes.
    void linkUp(Date now);
    void reset() { *this = MacLinkLiveness(); }
    // The note functions change nothing while the link is down.
    void noteWrite(Date now);
    void noteAnswer(Date now);
    void noteRefusal(Date now);

    bool isRefused() const { return lastRefusal.has_value(); }
    std::optional<Seconds> unansweredFor(Date now) const;
    State state(Date now) const;
    // Whether a probe write is due.
    bool check(Date now) const;

    // A profile error is the phone's system answering for an app that is not running.
    static constexpr bool isAppAnswer(std::int64_t errorCode) {
        return errorCode < firstProfileErrorCode || errorCode > lastProfileErrorCode;
    }

    bool operator==(const MacLinkLiveness&) const = default;
};

// The names are those of the link log lines.
template <>
struct EnumTable<MacLinkLiveness::State> {
    using State = MacLinkLiveness::State;
    static constexpr TextCase<State> cases[] = {
        {State::down, "down"},
        {State::confirming, "confirming"},
        {State::confirmed, "confirmed"},
        {State::unresponsive, "unresponsive"},
    };
};

}  // namespace VelmorandCore
