#include "VelmorandCore/link/ReportPacket.hpp"

#include <algorithm>

#include "VelmorandCore/support/Bytes.hpp"

namespace VelmorandCore {
namespace {

// The kinds of body, in the order of the body's alternatives.
enum class Kind : std::uint8_t { header, chunk, resend, ack, request, cancel, busy };

}  // namespace

// Kind codes on the wire; they do not follow the order of the alternatives.
template <>
struct EnumTable<Kind> {
    static constexpr RawCase<Kind> cases[] = {
        {Kind::header, 2},  {Kind::chunk, 3},  {Kind::resend, 4}, {Kind::ack, 5},
        {Kind::request, 1}, {Kind::cancel, 6}, {Kind::busy, 7},
    };
};
static_assert(std::size(EnumTable<Kind>::cases) == std::variant_size_v<ReportPacket::Body>);

namespace {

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

Kind kindOf(const ReportPacket::Body& body) { return static_cast<Kind>(body.index()); }

std::optional<ReportPacket::Body> readBody(Kind kind, std::span<const std::uint8_t> payload) {
    ByteReader reader(payload);
    switch (kind) {
        case Kind::request: return ReportPacket::Request{};
        case Kind::cancel: return ReportPacket::Cancel{};
        case Kind::busy: return ReportPacket::Busy{};
        case Kind::header: {
            ReportPacket::Header h;
            h.total = reader.u32();
            h.chunks = reader.u16();
            h.crc = reader.u32();
            h.clockMillis = reader.i64();
            h.builtMillis = reader.u32();
            if (!reader.ok()) return std::nullopt;
            return h;
        }
        case Kind::chunk: {
            const std::uint16_t index = reader.u16();
            const auto bytes = reader.rest();
            if (!reader.ok() || bytes.empty()) return std::nullopt;
            return ReportPacket::Chunk{index, {bytes.begin(), bytes.end()}};
        }
        case Kind::resend: {
            const std::size_t count = reader.u8();
            if (!reader.ok() || count > ReportPacket::maxResendCount) return std::nullopt;
            ReportPacket::Resend r;
            for (std::size_t i = 0; i < count; ++i) r.indexes.push_back(reader.u16());
            if (!reader.ok()) return std::nullopt;
            return r;
        }
        case Kind::ack: {
            const std::uint8_t flag = reader.u8();
            if (!reader.ok()) return std::nullopt;
            return ReportPacket::Ack{flag == 1};
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> ReportPacket::encode(Direction direction) const {
    ByteWriter out;
    out.u8(rawValue(direction)).u8(rawValue(kindOf(body))).u32(id);
    std::visit(PayloadWriter{out}, body);
    return out.frame();
}

std::optional<ReportPacket> ReportPacket::decode(std::span<const std::uint8_t> value, Direction accepted) {
    if (value.size() < 6 || value[0] != rawValue(accepted)) return std::nullopt;
    ByteReader reader(value.subspan(1, 5));
    const auto kind = fromRaw<Kind>(reader.u8());
    const std::uint32_t id = reader.u32();
    if (!kind) return std::nullopt;
    auto body = readBody(*kind, value.subspan(6));
    if (!body) return std::nullopt;
    return ReportPacket{id, std::move(*body)};
}

}  // namespace VelmorandCore
