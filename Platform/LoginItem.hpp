#pragma once

#include "Platform/Result.hpp"

namespace Velmorand {

// Starting the app when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    virtual bool isEnabled() const = 0;
    virtual Failure enable() = 0;
    virtual Failure disable() = 0;
};

}  // namespace Velmorand
