#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Velmorand/link/LockSnapshot.hpp"
#include "VelmorandCore/engine/PresenceProfile.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace Velmorand {

// What the lock coordinator and its heads-up warnings need of lock learning.
class LockLearningHooks {
public:
    // One point of the level history that the signal chart draws.
    struct LevelMark {
        VelmorandCore::Uptime time;
        double lock = 0;
        double watch = 0;
        double warn = 0;
        std::optional<double> adaptive;  // when an adaptive lock level applied
        bool operator==(const LevelMark&) const = default;
    };

    struct HeadsUpMark {
        enum class Kind { sent, notSent, takenBack, timerStarted, timerReset };
        VelmorandCore::Uptime time;
        Kind kind = Kind::sent;
        bool operator==(const HeadsUpMark&) const = default;
    };

    virtual ~LockLearningHooks() = default;
    // The trace of a lock snapshot: the recent records before `now`, then a lock marker.
    virtual std::string lockTrace(const VelmorandCore::Status& status, VelmorandCore::Uptime now) const = 0;
    // An answer on a filed lock.
    virtual void handleFeedback(std::uint16_t lockID, VelmorandCore::LockVerdict verdict) = 0;
    // Files the lock under a fresh id, which its card and the phone's answers carry.
    virtual std::uint16_t recordLock(const LockSnapshot& snapshot) = 0;
    // The levels in force: the stored settings within what the presence profile allows.
    virtual VelmorandCore::Settings effectiveSettings() const = 0;
    // The adaptive lock level at `now`; none while the usual signal is unknown.
    virtual std::optional<double> refreshAdaptiveLockLine(VelmorandCore::Date now) = 0;
    virtual const VelmorandCore::PresenceProfile& presenceProfile() const = 0;
    // The coordinator's mark of each tick; marks more than two minutes older are dropped.
    virtual void addLevelMark(const LevelMark& mark) = 0;
    virtual void addHeadsUpMark(HeadsUpMark::Kind kind, VelmorandCore::Uptime time) = 0;
};

}  // namespace Velmorand
