#pragma once

#include "Platform/Result.hpp"
#include "VelmorandCore/support/Uuid.hpp"

namespace Velmorand {

// The signal strength of the connected link to one device, in dBm.
class RssiSource {
public:
    virtual ~RssiSource() = default;
    virtual Result<int> read(const VelmorandCore::Uuid& peripheral) = 0;
};

}  // namespace Velmorand
