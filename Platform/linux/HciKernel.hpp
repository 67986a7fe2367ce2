#pragma once

#include <sys/ioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/Result.hpp"
#include "Platform/linux/BluetoothAddress.hpp"

// The kernel's Bluetooth HCI socket interface, written out here rather than taken from
// libbluetooth (GPL). Each layout is pinned to the kernel's by its size and offsets.
namespace Velmorand::Hci {

constexpr int protocolHci = 1;   // BTPROTO_HCI
constexpr int socketLevel = 0;   // SOL_HCI
constexpr int filterOption = 2;  // HCI_FILTER
constexpr int rawChannel = 0;    // HCI_CHANNEL_RAW
constexpr std::uint8_t leLink = 0x80;

constexpr unsigned long getDeviceList = _IOR('H', 210, int);
constexpr unsigned long getDeviceInfo = _IOR('H', 211, int);
constexpr unsigned long getConnectionList = _IOR('H', 212, int);
static_assert(getDeviceList == 0x800448D2 && getDeviceInfo == 0x800448D3 && getConnectionList == 0x800448D4);

// Addresses in these structures are least significant byte first.
using KernelAddress = std::uint8_t[6];

inline BluetoothAddress fromKernel(const KernelAddress& address) {
    BluetoothAddress result;
    std::reverse_copy(std::begin(address), std::end(address), result.bytes.begin());
    return result;
}

inline void toKernel(const BluetoothAddress& address, KernelAddress& result) {
    std::reverse_copy(address.bytes.begin(), address.bytes.end(), std::begin(result));
}

struct SocketAddress {  // sockaddr_hci
    std::uint16_t family = 0;
    std::uint16_t device = 0;
    std::uint16_t channel = 0;
};
static_assert(sizeof(SocketAddress) == 6);
static_assert(offsetof(SocketAddress, device) == 2 && offsetof(SocketAddress, channel) == 4);

struct Filter {  // hci_ufilter
    std::uint32_t typeMask = 0;
    std::uint32_t eventMask[2] = {};
    std::uint16_t opcode = 0;
};
static_assert(sizeof(Filter) == 16);
static_assert(offsetof(Filter, eventMask) == 4 && offsetof(Filter, opcode) == 12);

struct DeviceRequest {  // hci_dev_req
    std::uint16_t id = 0;
    std::uint32_t options = 0;
};
static_assert(sizeof(DeviceRequest) == 8 && offsetof(DeviceRequest, options) == 4);

struct DeviceListRequest {  // hci_dev_list_req with room for the kernel's most adapters
    static constexpr std::uint16_t room = 16;
    std::uint16_t count = room;
    DeviceRequest devices[room];
};
static_assert(offsetof(DeviceListRequest, devices) == 4 && sizeof(DeviceListRequest) == 4 + 16 * 8);

struct DeviceInfo {  // hci_dev_info
    std::uint16_t id = 0;
    char name[8] = {};
    KernelAddress address = {};
    std::uint32_t flags = 0;
    std::uint8_t type = 0;
    std::uint8_t features[8] = {};
    std::uint32_t packetTypes = 0;
    std::uint32_t linkPolicy = 0;
    std::uint32_t linkMode = 0;
    std::uint16_t aclMtu = 0;
    std::uint16_t aclPackets = 0;
    std::uint16_t scoMtu = 0;
    std::uint16_t scoPackets = 0;
    std::uint32_t statistics[10] = {};
};
static_assert(sizeof(DeviceInfo) == 92);
static_assert(offsetof(DeviceInfo, name) == 2 && offsetof(DeviceInfo, address) == 10 &&
              offsetof(DeviceInfo, flags) == 16 && offsetof(DeviceInfo, type) == 20 &&
              offsetof(DeviceInfo, features) == 21 && offsetof(DeviceInfo, packetTypes) == 32 &&
              offsetof(DeviceInfo, aclMtu) == 44 && offsetof(DeviceInfo, statistics) == 52);

struct ConnectionInfo {  // hci_conn_info
    std::uint16_t handle = 0;
    KernelAddress address = {};
    std::uint8_t type = 0;
    std::uint8_t outgoing = 0;
    std::uint16_t state = 0;
    std::uint32_t linkMode = 0;
};
static_assert(sizeof(ConnectionInfo) == 16);
static_assert(offsetof(ConnectionInfo, address) == 2 && offsetof(ConnectionInfo, type) == 8 &&
              offsetof(ConnectionInfo, outgoing) == 9 && offsetof(ConnectionInfo, state) == 10 &&
              offsetof(ConnectionInfo, linkMode) == 12);

struct ConnectionListRequest {  // hci_conn_list_req with room for a busy adapter's links
    static constexpr std::uint16_t room = 32;
    std::uint16_t device = 0;
    std::uint16_t count = room;
    ConnectionInfo connections[room];
};
static_assert(offsetof(ConnectionListRequest, count) == 2 && offsetof(ConnectionListRequest, connections) == 4 &&
              sizeof(ConnectionListRequest) == 4 + 32 * 16);

// The calls the signal reader makes on raw HCI sockets, so a test can stand in for the kernel.
// Each gives the kernel's error number on failure.
class Kernel {
public:
    virtual ~Kernel() = default;

    // A raw HCI socket that never blocks.
    virtual Result<int> openSocket() = 0;
    virtual void close(int socket) = 0;
    virtual Failure bind(int socket, std::uint16_t device) = 0;
    virtual Failure setFilter(int socket, const Filter& filter) = 0;
    virtual Failure deviceList(int socket, DeviceListRequest& request) = 0;
    virtual Failure deviceInfo(int socket, DeviceInfo& info) = 0;
    virtual Failure connectionList(int socket, ConnectionListRequest& request) = 0;
    virtual Failure write(int socket, std::span<const std::uint8_t> packet) = 0;
    // One packet; EAGAIN when none is waiting.
    virtual Result<std::size_t> read(int socket, std::span<std::uint8_t> buffer) = 0;
};

// The real kernel.
class LinuxKernel final : public Kernel {
public:
    Result<int> openSocket() override;
    void close(int socket) override;
    Failure bind(int socket, std::uint16_t device) override;
    Failure setFilter(int socket, const Filter& filter) override;
    Failure deviceList(int socket, DeviceListRequest& request) override;
    Failure deviceInfo(int socket, DeviceInfo& info) override;
    Failure connectionList(int socket, ConnectionListRequest& request) override;
    Failure write(int socket, std::span<const std::uint8_t> packet) override;
    Result<std::size_t> read(int socket, std::span<std::uint8_t> buffer) override;
};

}  // namespace Velmorand::Hci
