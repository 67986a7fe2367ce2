#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// One packet of a problem-report section transfer. Both directions share the layout;
// only the first byte, the direction marker, differs.
struct ReportPacket {
    static constexpr std::uint8_t macToPhoneMarker = 0x10;
    static constexpr std::uint8_t phoneToMacMarker = 0x18;
    static constexpr std::uint8_t minimumPeerVersion = 10;
    // Marker, kind, id and index come before a chunk's data.
    static constexpr std::size_t chunkOverhead = 8;
    static constexpr std::size_t maxResendCount = 40;

    enum class Direction { macToPhone, phoneToMac };

    // Announces a section.
    struct Header {
        std::uint32_t total = 0;  // bytes of the section
        std::uint16_t chunks = 0;
        std::uint32_t crc = 0;          // CRC32::checksum of the whole section
        std::int64_t clockMillis = 0;   // sender's wall clock, ms since 1970
        std::uint32_t builtMillis = 0;  // ms spent building the section
        bool operator==(const Header&) const = default;
    };
    struct Chunk {
        std::uint16_t index = 0;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Chunk&) const = default;
    };
    struct Resend {
        std::vector<std::uint16_t> indexes;  // only the first 40 are written
        bool operator==(const Resend&) const = default;
    };
    struct Ack {
        bool flag = false;
        bool operator==(const Ack&) const = default;
    };
    struct Request {
        bool operator==(const Request&) const = default;
    };
    struct Cancel {
        bool operator==(const Cancel&) const = default;
    };
    struct Busy {
        bool operator==(const Busy&) const = default;
    };
    using Body = std::variant<Header, Chunk, Resend, Ack, Request, Cancel, Busy>;

    std::uint32_t id = 0;  // the transfer
    Body body;

    std::vector<std::uint8_t> encode(Direction direction) const;
    // Only frames of the accepted direction; trailing bytes after a fixed payload are ignored.
    static std::optional<ReportPacket> decode(std::span<const std::uint8_t> value, Direction accepted);

    static constexpr bool isSupported(std::uint8_t peerVersion) { return peerVersion >= minimumPeerVersion; }

    bool operator==(const ReportPacket&) const = default;
};

// A direction's code is its marker.
template <>
struct EnumTable<ReportPacket::Direction> {
    using Direction = ReportPacket::Direction;
    static constexpr RawCase<Direction> cases[] = {
        {Direction::macToPhone, ReportPacket::macToPhoneMarker},
        {Direction::phoneToMac, ReportPacket::phoneToMacMarker},
    };
};

// A report packet as a frame of one direction, whose marker is the tag.
template <ReportPacket::Direction direction>
struct ReportFrame {
    static constexpr std::uint8_t messageType = rawValue(direction);

    ReportPacket packet;

    std::vector<std::uint8_t> encode() const { return packet.encode(direction); }
    static std::optional<ReportFrame> decode(std::span<const std::uint8_t> value) {
        auto packet = ReportPacket::decode(value, direction);
        if (!packet) return std::nullopt;
        return ReportFrame{std::move(*packet)};
    }

    bool operator==(const ReportFrame&) const = default;
};
static_assert(Frame<ReportFrame<ReportPacket::Direction::macToPhone>> &&
              Frame<ReportFrame<ReportPacket::Direction::phoneToMac>>);

}  // namespace VelmorandCore
