#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/SystemLog.hpp"

namespace Velmorand {

// The systemd journal, at the informational level under the identifier `logSubsystem`.
class JournalSystemLog final : public SystemLog {
public:
    void info(std::string_view subsystem, std::string_view category, std::string_view text) override;

    // The journal fields of one entry, each "NAME=value" on one line.
    static std::vector<std::string> fields(std::string_view subsystem, std::string_view category,
                                           std::string_view text);
};

}  // namespace Velmorand
