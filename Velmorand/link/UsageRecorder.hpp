#pragma once

#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/link/UsageSummary.hpp"
#include "VelmorandCore/support/Observable.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace Velmorand {

// What lock control tells the usage statistics, and their summary the phone is sent. The
// statistics and their file belong to the app shell.
class UsageRecorder {
public:
    virtual ~UsageRecorder() = default;

    virtual const VelmorandCore::Observable<VelmorandCore::UsageSummary>& summary() const = 0;
    // Once a second, with the engine's phase, the wall clock and the uptime.
    virtual void tick(VelmorandCore::Phase phase, VelmorandCore::Date now, VelmorandCore::Uptime uptime) = 0;
    // An automatic lock that took, counted now.
    virtual void recordAutomaticLock() = 0;
    // Counted for the date the verdict is about, not for the day it arrived.
    virtual void recordAnswer(VelmorandCore::LockVerdict verdict, VelmorandCore::Date date) = 0;
};

}  // namespace Velmorand
