#pragma once

#include <optional>

#include "VelmorandCore/support/Time.hpp"

namespace Velmorand {

// How long the user has given no input. Asked at every engine event, so it must be quick.
class IdleTime {
public:
    virtual ~IdleTime() = default;
    // None when the desktop does not say.
    virtual std::optional<VelmorandCore::Seconds> secondsSinceInput() const = 0;
};

}  // namespace Velmorand
