#pragma once

#include <functional>

#include "Platform/Result.hpp"
#include "VelmorandCore/support/Uuid.hpp"

namespace Velmorand {

// The signal strength of the connected link to one device, in dBm. The controller answers in
// its own time: each read gets one answer on a later turn of the main loop, never inside the
// call, unless the source goes away first.
class RssiSource {
public:
    using Answer = std::function<void(Result<int>)>;

    virtual ~RssiSource() = default;
    virtual void read(const VelmorandCore::Uuid& peripheral, Answer answer) = 0;
};

}  // namespace Velmorand
