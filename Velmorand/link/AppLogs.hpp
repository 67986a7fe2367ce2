#pragma once

#include <string_view>

#include "Velmorand/link/Diagnostics.hpp"  // the diagnostics log, shared with the phone link

namespace Velmorand {

// The debug log ("debug-log.csv"): one line per call; errors are dropped.
class DebugLogWriter {
public:
    virtual ~DebugLogWriter() = default;
    virtual void write(std::string_view line) = 0;
};

}  // namespace Velmorand
