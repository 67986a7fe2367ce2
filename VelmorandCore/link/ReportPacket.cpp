#include "VelmorandCore/link/ReportPacket.hpp"

#include <algorithm>

#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore {
namespace {

// Kind codes on the wire; they do not follow the declaration order.
enum Kind : std::uint8_t { request = 1, header = 2, chunk = 3, resend = 4, ack = 5, cancel = 6, busy = 7 };

std::uint8_t marker(ReportPacket::Direction direction) {
    return direction == ReportPacket::Direction::phoneToMac ? ReportPacket::phoneToMacMarker
                                                            : ReportPacket::macToPhoneMarker;
}

struct PayloadWriter {
    ByteWriter& out;

    void operator()(const ReportPacket::Header& h) const {
        out.u32(h.total).u16(h.chunks).u32(h.crc).i64(h.clockMillis).u32(h.builtMillis);
    }
    void operator()(const ReportPacket::Chunk& c) const { out.u16(c.index).bytes(c.bytes); }
    void operator()(const ReportPacket::Resend& r) const {
        const std::size_t count = std::min(r.indexes.size(), ReportPacket::maxResendCount);
        out.u8(static_cast<std::uint8_t>(count));
        for (std::size_t i = 0; i < count; ++i) out.u16(r.indexes[i]);
    }
    void operator()(const ReportPacket::Ack& a) const { out.u8(a.flag ? 1 : 0); }
    void operator()(const ReportPacket::Request&) const {}
    void operator()(const ReportPacket::Cancel&) const {}
    void operator()(const ReportPacket::Busy&) const {}
};

std::uint8_t kindOf(const ReportPacket::Body& body) {
    constexpr std::uint8_t codes[] = {header, chunk, resend, ack, request, cancel, busy};  // declaration order
    return codes[body.index()];
}

std::optional<ReportPacket::Body> readBody(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    ByteReader reader(payload);
    switch (kind) {
        case request: return ReportPacket::Request{};
        case cancel: return ReportPacket::Cancel{};
        case busy: return ReportPacket::Busy{};
        case header: {
            ReportPacket::Header h;
            h.total = reader.u32();
            h.chunks = reader.u16();
            h.crc = reader.u32();
            h.clockMillis = reader.i64();
            h.builtMillis = reader.u32();
            if (!reader.ok()) return std::nullopt;
            return h;
        }
        case chunk: {
            const std::uint16_t index = reader.u16();
            const auto bytes = reader.rest();
            if (!reader.ok() || bytes.empty()) return std::nullopt;
            return ReportPacket::Chunk{index, {bytes.begin(), bytes.end()}};
        }
        case resend: {
            const std::size_t count = reader.u8();
            if (!reader.ok() || count > ReportPacket::maxResendCount) return std::nullopt;
            ReportPacket::Resend r;
            for (std::size_t i = 0; i < count; ++i) r.indexes.push_back(reader.u16());
            if (!reader.ok()) return std::nullopt;
            return r;
        }
        case ack: {
            const std::uint8_t flag = reader.u8();
            if (!reader.ok()) return std::nullopt;
            return ReportPacket::Ack{flag == 1};
        }
        default: return std::nullopt;
    }
}

}  // namespace

std::vector<std::uint8_t> ReportPacket::encode(Direction direction) const {
    ByteWriter out;
    out.u8(marker(direction)).u8(kindOf(body)).u32(id);
    std::visit(PayloadWriter{out}, body);
    return out.frame();
}

std::optional<ReportPacket> ReportPacket::decode(std::span<const std::uint8_t> value, Direction accepted) {
    if (value.size() < 6 || value[0] != marker(accepted)) return std::nullopt;
    ByteReader reader(value.subspan(1, 5));
    const std::uint8_t kind = reader.u8();
    const std::uint32_t id = reader.u32();
    auto body = readBody(kind, value.subspan(6));
    if (!body) return std::nullopt;
    return ReportPacket{id, std::move(*body)};
}

}  // namespace VelmorandCore
