#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "VelmorandCore/link/LockFollowUp.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// The platform's answer about notifications.
enum class NotificationPermission : std::uint8_t {
    unknown,  // not asked of the platform yet
    notDetermined,
    granted,
    denied,
};

// The phone's notification centre, as the force-quit guard reaches it. The permission calls
// answer through their completion, which an implementation calls later on the main loop.
class NotificationScheduling {
public:
    virtual ~NotificationScheduling() = default;

    // The current authorisation, without asking the user.
    virtual void currentPermission(std::function<void(NotificationPermission)> completion) = 0;
    // Asks the user; completes when they answered.
    virtual void requestPermission(std::function<void()> completion) = 0;

    // Fires after the delay unless cancelled; a later schedule under the same identifier
    // replaces the pending one.
    virtual void schedule(std::string_view identifier, std::string_view title, std::string_view body,
                          Seconds delay) = 0;
    virtual void cancelPending(std::string_view identifier) = 0;
    virtual void removeDelivered(std::string_view identifier) = 0;

    // Shown at once; with a lock id it is a "Mac locked" notice whose answers refer to that lock.
    virtual void post(std::string_view identifier, std::string_view title, std::string_view body,
                      std::optional<std::uint16_t> lockID) = 0;
    // A centre without Undo actions shows a plain notice.
    virtual void postOfferingUndo(std::string_view identifier, std::string_view title, std::string_view body,
                                  bool offersUndo);
    // A centre without Keep actions offers Undo where the actions are Undo alone, and drops the lock id.
    virtual void postFollowUp(std::string_view identifier, std::string_view title, std::string_view body,
                              FollowUpActions actions, std::optional<std::uint16_t> lockID);
};

}  // namespace VelmorandCore
