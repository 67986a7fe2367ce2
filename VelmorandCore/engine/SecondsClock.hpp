#pragma once

#include <functional>

namespace VelmorandCore {

// Reads one clock, in seconds. The core never reads a clock of its own: whoever builds a
// clocked object hands it one (the app its uptime clock, tests a fake they move by hand).
using SecondsClock = std::function<double()>;

}  // namespace VelmorandCore
