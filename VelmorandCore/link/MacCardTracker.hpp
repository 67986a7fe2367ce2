#pragma once

#include <optional>

#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/link/MacWarningCard.hpp"

namespace VelmorandCore {

// Decides once a second whether the computer's heads-up card is up and what it shows, and
// whether a click on it counts. Times are engine time (system uptime).
struct MacCardTracker {
    static constexpr Seconds minimumShown{0.5};  // a click before this is not a deliberate answer

    bool active = false;            // a card is wanted
    Uptime startedAt;               // first start since the tracker was last inactive
    bool lastWarningSent = false;   // the last warning reached the phone's link
    std::optional<Uptime> shownAt;  // when the current card appeared

    // A warning was issued. An active tracker keeps its first start time.
    void start(bool sent, Uptime now);
    void stop();

    // The card to show now. `justWarned`: this tick's heads-up step gave a warning.
    std::optional<MacWarningCard> update(bool justWarned, std::optional<Uptime> stretchWarnedAt, const Status& status,
                                         bool noticeOn, Seconds warningMinimum, Uptime now);

    bool shownLongEnough(Uptime now) const { return shownAt && now - *shownAt >= minimumShown; }

    bool operator==(const MacCardTracker&) const = default;
};

}  // namespace VelmorandCore
