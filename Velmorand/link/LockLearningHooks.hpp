#pragma once

#include <cstdint>
#include <string>

#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Time.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace Velmorand {

// What the lock coordinator needs of lock learning.
class LockLearningHooks {
public:
    virtual ~LockLearningHooks() = default;
    // The trace of a lock snapshot: the recent records before `now`, then a lock marker.
    virtual std::string lockTrace(const VelmorandCore::Status& status, VelmorandCore::Uptime now) const = 0;
    // An answer that waited for its lock's id.
    virtual void handleFeedback(std::uint16_t lockID, VelmorandCore::LockVerdict verdict) = 0;
};

}  // namespace Velmorand
