#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velmorand {

// The diagnostics log: one event with its named fields, in order, per line. Writing never
// fails towards the caller; the file behind it belongs to the app shell.
class Diagnostics {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    virtual ~Diagnostics() = default;
    virtual void log(std::string_view event, Fields fields = {}) = 0;
};

}  // namespace Velmorand
