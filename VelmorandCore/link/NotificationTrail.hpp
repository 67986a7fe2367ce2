#pragma once

#include <string>

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore {

// The notifications the phone showed, oldest first.
struct NotificationTrail {
    // One notification as it was shown.
    struct Entry {
        Date at;
        std::string text;

        bool operator==(const Entry&) const = default;
    };
};

}  // namespace VelmorandCore
