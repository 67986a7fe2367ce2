#pragma once

#include <string>
#include <string_view>

namespace Velmorand {

// The subsystem every entry of the app is filed under, and the journal's identifier.
inline constexpr std::string_view logSubsystem = "velmorand";

// The system's log. Values reach it with CR and LF turned into blanks, so no value can forge a line.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void info(std::string_view subsystem, std::string_view category, std::string_view text) = 0;
};

// The text with every CR and LF replaced by a blank.
std::string oneLine(std::string_view text);

}  // namespace Velmorand
