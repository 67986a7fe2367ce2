#pragma once

#include <optional>
#include <string>

#include "platform/PrivateBus.hpp"
#include "platform/PrivateXServer.hpp"

namespace Velmorand::test {

// The private X server and session bus that this program's QApplication runs on. They start
// before it, since Qt takes its display and its session bus from the environment once.
struct DesktopSession {
    PrivateXServer display;
    PrivateBus bus;

    // Why the widgets cannot be tried here (a tool not installed); none when both run.
    std::optional<std::string> unavailable() const {
        return display.unavailable() ? display.unavailable() : bus.unavailable();
    }

    static DesktopSession& current();
};

}  // namespace Velmorand::test
