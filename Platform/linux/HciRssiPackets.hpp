#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Velmorand::Hci {

constexpr std::uint8_t commandPacket = 0x01;
constexpr std::uint8_t eventPacket = 0x04;
constexpr std::uint8_t commandComplete = 0x0E;
constexpr std::uint16_t readRssiOpcode = 0x1405;  // OGF 0x05 << 10 | OCF 0x0005

// HCI Read RSSI (OGF 0x05, OCF 0x0005) for one connection, as a command packet on a raw HCI
// socket: packet type, opcode and parameter length, then the handle, little-endian.
std::array<std::uint8_t, 6> readRssiCommand(std::uint16_t handle);

// The Command Complete event that answers Read RSSI. A status other than 0 is the
// controller's error; then the RSSI means nothing. The handle is there whenever the event
// carries it, so a refusal for another link is told apart (every raw socket sees every reply).
struct ReadRssiReply {
    std::uint8_t status = 0;
    std::optional<std::uint16_t> handle;
    std::int8_t rssi = 0;  // dBm; 127 means the controller cannot tell

    bool operator==(const ReadRssiReply&) const = default;
};

// Nothing for any other packet: another event, another command's completion, or too short.
std::optional<ReadRssiReply> parseReadRssiComplete(std::span<const std::uint8_t> packet);

}  // namespace Velmorand::Hci
