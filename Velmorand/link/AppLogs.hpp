#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmorand {

// The debug log ("debug-log.csv"): one line per call; errors are dropped.
class DebugLogWriter {
public:
    virtual ~DebugLogWriter() = default;
    virtual void write(std::string_view line) = 0;
};

// The diagnostics log: an event name and its fields, in order; never fails towards the caller.
class Diagnostics {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    virtual ~Diagnostics() = default;
    virtual void log(std::string_view event, const Fields& fields) = 0;
};

}  // namespace Velmorand
