#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/IdleTime.hpp"

namespace Velmorand::test {

// A desktop and one backend of the idle time on it, as the contract drives them: the
// simulated session in virtual time, or the Linux backend against a fake GNOME idle monitor.
class IdleTimeWorld {
public:
    virtual ~IdleTimeWorld() = default;

    // Why this world cannot run here (a tool not installed); none when it runs.
    virtual std::optional<std::string> unavailable() const = 0;
    virtual IdleTime& idleTime() = 0;
    // Runs until the backend has taken in what the desktop offers at start.
    virtual bool settle() = 0;
    // The user's last input, as the desktop tells it, was `ago` before now.
    virtual void inputAgo(VelmorandCore::Seconds ago) = 0;
    // The desktop stops telling the idle time.
    virtual void desktopForgets() = 0;
    // Runs until `done` holds; false when it does not within a generous limit.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
};

// A world whose desktop tells the idle time from the start, or never.
using IdleTimeWorldFactory = std::unique_ptr<IdleTimeWorld> (*)(bool desktopTells);

std::unique_ptr<IdleTimeWorld> makeSimIdleTimeWorld(bool desktopTells);
std::unique_ptr<IdleTimeWorld> makeLinuxIdleTimeWorld(bool desktopTells);

}  // namespace Velmorand::test
