#include "VelmorandCore/link/PauseRequestMessage.hpp"

#include "VelmorandCore/link/PauseFrame.hpp"
#include "VelmorandCore/support/Bytes.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {
namespace {

using Request = PauseRequestMessage;

// The actions, in the order of the variant's alternatives.
enum class ActionCode : std::uint8_t { pause, extend, resume };

}  // namespace

// Wire codes; they do not follow the order of the alternatives.
template <>
struct EnumTable<ActionCode> {
    static constexpr RawCase<ActionCode> cases[] = {
        {ActionCode::pause, 1},
        {ActionCode::extend, 3},
        {ActionCode::resume, 2},
    };
};
static_assert(std::size(EnumTable<ActionCode>::cases) == std::variant_size_v<Request::Action>);

namespace {

struct Fields {
    std::int64_t minutes = 0;
    bool given = false;
};

struct FieldsOf {
    Fields operator()(const Request::Pause& p) const {
        if (!p.minutes || *p.minutes <= 0) return {};
        return {*p.minutes, true};
    }
    Fields operator()(const Request::Extend& e) const { return {e.minutes, false}; }
    Fields operator()(const Request::Resume&) const { return {}; }
};

}  // namespace

std::vector<std::uint8_t> PauseRequestMessage::encode() const {
    const auto code = static_cast<ActionCode>(action.index());
    const Fields fields = std::visit(FieldsOf{}, action);
    return ByteWriter(length)
        .u8(messageType)
        .u8(messageVersion)
        .u8(rawValue(code))
        .u16(PauseFrame::wireMinutes(fields.minutes))
        .u8(fields.given ? 1 : 0)
        .frame();
}

std::optional<PauseRequestMessage> PauseRequestMessage::decode(std::span<const std::uint8_t> value) {
    if (value.size() != length) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != messageType || reader.u8() != messageVersion) return std::nullopt;
    const auto code = fromRaw<ActionCode>(reader.u8());
    const std::int64_t minutes = reader.u16();
    const std::uint8_t given = reader.u8();
    if (!code || given > 1 || minutes > maxMinutes) return std::nullopt;
    switch (*code) {
        case ActionCode::pause: return Request{Pause{minutes == 0 ? std::nullopt : std::optional(minutes)}};
        case ActionCode::resume:
            if (minutes != 0) return std::nullopt;
            return Request{Resume{}};
        case ActionCode::extend:
            if (minutes == 0) return std::nullopt;
            return Request{Extend{minutes}};
    }
    return std::nullopt;
}

}  // namespace VelmorandCore
