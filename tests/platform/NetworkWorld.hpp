#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/NetworkInfo.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace Velmorand::test {

// One backend of the network port with the means to script what it reads: the simulated
// network, or the Linux backend on a scripted kernel with a stand-in for hostnamed.
class NetworkWorld {
public:
    virtual ~NetworkWorld() = default;
    virtual NetworkInfo& info() = 0;
    // The default route's gateway and the MAC its neighbour entry holds (none: unresolved).
    virtual void setRouter(const std::optional<std::string>& ip, const std::optional<std::string>& mac) = 0;
    // The kernel reports a change.
    virtual void announceChange() = 0;
    // Runs the loop until the backend has taken in every change announced.
    virtual void runUntilChangesTaken() = 0;
    // The name the user gave the computer ("": none) and its host name; gives why they cannot
    // be set here.
    virtual std::optional<std::string> setNames(const std::string& given, const std::string& host) = 0;
    // Runs the loop until `done` holds; false when it does not within a generous limit.
    virtual bool runUntil(const std::function<bool()>& done) = 0;
    virtual void runFor(VelmorandCore::Seconds span) = 0;
};

using NetworkWorldFactory = std::unique_ptr<NetworkWorld> (*)();

std::unique_ptr<NetworkWorld> makeSimNetworkWorld();
std::unique_ptr<NetworkWorld> makeLinuxNetworkWorld();

}  // namespace Velmorand::test
