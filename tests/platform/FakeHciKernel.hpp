#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/linux/BluetoothAddress.hpp"
#include "Platform/linux/HciKernel.hpp"

namespace Velmorand::test {

// The kernel's HCI sockets as a test scripts them: adapters with their links, and a controller
// that answers each command written. Each socket is one end of a datagram socket pair whose
// other end the controller writes to, so Qt's loop wakes on its packets as on the kernel's.
class FakeHciKernel final : public Hci::Kernel {
public:
    using Packet = std::vector<std::uint8_t>;

    struct Link {
        std::uint16_t handle = 0;
        BluetoothAddress address;
        std::uint8_t type = Hci::leLink;
    };
    struct Adapter {
        std::uint16_t id = 0;
        BluetoothAddress address;
        std::vector<Link> links;
    };

    FakeHciKernel() = default;
    FakeHciKernel(const FakeHciKernel&) = delete;
    FakeHciKernel& operator=(const FakeHciKernel&) = delete;
    ~FakeHciKernel() override;

    // The kernel's calls, each of which a test can make fail.
    enum class Call { open, deviceList, connectionList, bind, setFilter, write, read };

    std::vector<Adapter> adapters;
    std::map<Call, int> failures;  // each call named fails with that error number
    // The packets the controller sends for one command; none leaves it unanswered.
    std::function<std::vector<Packet>(const Packet& command)> controller;

    // What the reader did.
    std::vector<Packet> commands;
    std::vector<std::uint16_t> boundDevices;
    std::optional<Hci::Filter> filter;
    int openedSockets = 0;
    int openSockets() const { return static_cast<int>(controllerEnds_.size()); }

    Result<int> openSocket() override;
    void close(int socket) override;
    Failure bind(int socket, std::uint16_t device) override;
    Failure setFilter(int socket, const Hci::Filter& newFilter) override;
    Failure deviceList(int socket, Hci::DeviceListRequest& request) override;
    Failure deviceInfo(int socket, Hci::DeviceInfo& info) override;
    Failure connectionList(int socket, Hci::ConnectionListRequest& request) override;
    Failure write(int socket, std::span<const std::uint8_t> packet) override;
    Result<std::size_t> read(int socket, std::span<std::uint8_t> buffer) override;

    static BluetoothAddress address(const char* text) { return *BluetoothAddress::fromText(text); }

private:
    std::map<int, int> controllerEnds_;  // the reader's end -> the controller's
};

}  // namespace Velmorand::test
