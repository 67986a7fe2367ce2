#pragma once

#include <string_view>

#include "VelmorandCore/support/Text.hpp"

namespace Velmorand {

// The subsystem every entry of the app is filed under, and the journal's identifier.
inline constexpr std::string_view logSubsystem = "velmorand";

// The system's log. Values reach it with every line break turned into a blank, so no value can forge a line.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void info(std::string_view subsystem, std::string_view category, std::string_view text) = 0;
};

// One rule for every line-based output: the backends use the core's.
using VelmorandCore::oneLine;

}  // namespace Velmorand
