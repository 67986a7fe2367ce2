#include "VelmorandCore/link/SettingsRequest.hpp"

#include <algorithm>

#include "VelmorandCore/support/Bytes.hpp"
#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {
namespace {

// What a request carries: a refresh, then the changes in the order of their alternatives.
enum class KindCode : std::uint8_t { refresh, paused, lockLevel, lockNotice, learnFromFeedback, undoLearned };

}  // namespace

template <>
struct EnumTable<KindCode> {
    static constexpr RawCase<KindCode> cases[] = {
        {KindCode::refresh, 0},           {KindCode::paused, 1},
        {KindCode::lockLevel, 2},         {KindCode::lockNotice, 3},
        {KindCode::learnFromFeedback, 4}, {KindCode::undoLearned, 5},
    };
};
static_assert(std::size(EnumTable<KindCode>::cases) == 1 + std::variant_size_v<decltype(SettingsChange::value)>);

namespace {

struct ValueOf {
    std::uint8_t operator()(const SettingsChange::Paused& c) const { return c.value ? 1 : 0; }
    std::uint8_t operator()(const SettingsChange::LockLevel& c) const {
        return static_cast<std::uint8_t>(
            static_cast<std::int8_t>(std::clamp<std::int64_t>(c.level, INT8_MIN, INT8_MAX)));
    }
    std::uint8_t operator()(const SettingsChange::LockNotice& c) const { return c.value ? 1 : 0; }
    std::uint8_t operator()(const SettingsChange::LearnFromFeedback& c) const { return c.value ? 1 : 0; }
    std::uint8_t operator()(const SettingsChange::UndoLearned&) const { return 1; }
};

std::optional<bool> switchValue(std::uint8_t value) {
    if (value > 1) return std::nullopt;
    return value == 1;
}

std::optional<SettingsRequest::Kind> readKind(KindCode code, std::uint8_t value) {
    using Kind = SettingsRequest::Kind;
    using C = SettingsChange;
    switch (code) {
        case KindCode::refresh:
            if (value != 0) return std::nullopt;
            return Kind::refresh();
        case KindCode::lockLevel: {
            const std::int64_t level = static_cast<std::int8_t>(value);
            if (!SettingsLimits::lockLevelRange.contains(level)) return std::nullopt;
            return Kind::change({C::LockLevel{level}});
        }
        case KindCode::undoLearned:
            if (value != 1) return std::nullopt;
            return Kind::change({C::UndoLearned{}});
        case KindCode::paused:
        case KindCode::lockNotice:
        case KindCode::learnFromFeedback: break;
    }
    const auto on = switchValue(value);
    if (!on) return std::nullopt;
    if (code == KindCode::paused) return Kind::change({C::Paused{*on}});
    if (code == KindCode::lockNotice) return Kind::change({C::LockNotice{*on}});
    return Kind::change({C::LearnFromFeedback{*on}});
}

}  // namespace

std::vector<std::uint8_t> SettingsRequest::encode() const {
    KindCode code = KindCode::refresh;
    std::uint8_t value = 0;
    if (const auto& change = kind.requestedChange()) {
        code = static_cast<KindCode>(change->value.index() + 1);
        value = std::visit(ValueOf{}, change->value);
    }
    return ByteWriter(length).u8(messageType).u8(messageVersion).u8(seq).u8(rawValue(code)).u8(value).frame();
}

std::optional<SettingsRequest> SettingsRequest::decode(std::span<const std::uint8_t> value) {
    if (value.size() != length) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != messageType || reader.u8() != messageVersion) return std::nullopt;
    const std::uint8_t seq = reader.u8();
    const auto code = fromRaw<KindCode>(reader.u8());
    const std::uint8_t payload = reader.u8();
    if (seq == 0 || !code) return std::nullopt;
    const auto kind = readKind(*code, payload);
    if (!kind) return std::nullopt;
    return SettingsRequest{seq, *kind};
}

}  // namespace VelmorandCore
