#pragma once

#include <string_view>

#include "Platform/BleCentral.hpp"

namespace Velmorand {

// The error a BlueZ D-Bus call ended with, as the central reports it: the ATT code where
// BlueZ names one (in its message or by the error's kind), else the D-Bus error name with
// code 0.
SystemError bleErrorFromBlueZ(std::string_view errorName, std::string_view message);

}  // namespace Velmorand
