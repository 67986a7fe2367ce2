#include "Platform/linux/HciRssiPackets.hpp"

namespace Velmorand::Hci {
namespace {

std::uint8_t low(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t high(std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); }

}  // namespace

std::array<std::uint8_t, 6> readRssiCommand(std::uint16_t handle) {
    return {commandPacket, low(readRssiOpcode), high(readRssiOpcode), 2, low(handle), high(handle)};
}

std::optional<ReadRssiReply> parseReadRssiComplete(std::span<const std::uint8_t> packet) {
    // Type, event, length, then: command credits, opcode, status, handle, RSSI.
    if (packet.size() < 3 || packet[0] != eventPacket || packet[1] != commandComplete) return std::nullopt;
    const auto parameters = packet.subspan(3);
    if (packet[2] != parameters.size() || parameters.size() < 4) return std::nullopt;
    const auto opcode = static_cast<std::uint16_t>(parameters[1] | parameters[2] << 8);
    if (opcode != readRssiOpcode) return std::nullopt;
    ReadRssiReply reply;
    reply.status = parameters[3];
    // A controller that does not know the command answers with the status alone.
    if (reply.status != 0 && parameters.size() == 4) return reply;
    if (parameters.size() != 7) return std::nullopt;
    reply.handle = static_cast<std::uint16_t>(parameters[4] | parameters[5] << 8);
    reply.rssi = static_cast<std::int8_t>(parameters[6]);
    return reply;
}

}  // namespace Velmorand::Hci
