#include "VelmorandCore/link/MacSettingsState.hpp"

#include <algorithm>
#include <cmath>

#include "VelmorandCore/support/Bytes.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "VelmorandCore/support/Numbers.hpp"

namespace VelmorandCore {
namespace {

enum Flag : std::uint8_t { pausedFlag = 1, lockNoticeFlag = 2, learnFlag = 4 };

// Levels a computer can publish; anything else is a damaged frame.
constexpr std::int64_t lowestLevel = -120;
constexpr std::int64_t highestLevel = -20;

}  // namespace

MacActivity macActivity(Phase phase) {
    switch (phase) {
        case Phase::armed: return MacActivity::watching;
        case Phase::paused: return MacActivity::paused;
        case Phase::disarmed:
        case Phase::grace: break;
    }
    return MacActivity::waiting;
}

MacDistance macDistance(Proximity proximity) {
    switch (proximity) {
        case Proximity::near: return MacDistance::near;
        case Proximity::far: return MacDistance::far;
        case Proximity::unknown: break;
    }
    return MacDistance::unknown;
}

MacSettingsState MacSettingsState::make(MacSettingsState fields) {
    if (fields.learnedChangeAt)
        fields.learnedChangeAt = Date::fromUnix(std::floor(fields.learnedChangeAt->unixSeconds()));
    fields.macName = normalizedLabel(fields.macName, macNameLimit);
    return fields;
}

std::int64_t MacSettingsState::lockLevelFrom(double farThreshold) { return roundedInt<std::int64_t>(farThreshold); }

std::vector<std::uint8_t> MacSettingsState::encode(std::int64_t nameLimit) const {
    const auto flags = static_cast<std::uint8_t>((paused ? pausedFlag : 0) | (lockNotice ? lockNoticeFlag : 0) |
                                                 (learnFromFeedback ? learnFlag : 0));
    const auto level = static_cast<std::int8_t>(std::clamp<std::int64_t>(lockLevel, INT8_MIN, INT8_MAX));
    const std::uint32_t learned = learnedChangeAt ? saturatingCast<std::uint32_t>(learnedChangeAt->unixSeconds()) : 0;
    const std::string name = normalizedLabel(macName, std::min(nameLimit, macNameLimit));
    return ByteWriter(fixedLength + name.size())
        .u8(messageType)
        .u8(messageVersion)
        .u8(flags)
        .u8(static_cast<std::uint8_t>(level))
        .u8(rawValue(distance))
        .u8(rawValue(activity))
        .u8(ackedSeq)
        .u32(learned)
        .text(name)
        .frame();
}

std::optional<MacSettingsState> MacSettingsState::decode(std::span<const std::uint8_t> value) {
    if (value.size() < fixedLength || value.size() > fixedLength + macNameLimit) return std::nullopt;
    ByteReader reader(value);
    if (reader.u8() != messageType || reader.u8() != messageVersion) return std::nullopt;
    const std::uint8_t flags = reader.u8();
    const std::int64_t level = static_cast<std::int8_t>(reader.u8());
    const std::uint8_t distance = reader.u8();
    const std::uint8_t activity = reader.u8();
    const std::uint8_t ackedSeq = reader.u8();
    const std::uint32_t learned = reader.u32();
    auto name = decodeLabel(reader.rest(), macNameLimit);
    if (level < lowestLevel || level > highestLevel || !name) return std::nullopt;
    return make({
        .paused = (flags & pausedFlag) != 0,
        .lockNotice = (flags & lockNoticeFlag) != 0,
        .learnFromFeedback = (flags & learnFlag) != 0,
        .lockLevel = level,
        .distance = fromRaw<MacDistance>(distance).value_or(MacDistance::unknown),
        .activity = fromRaw<MacActivity>(activity).value_or(MacActivity::waiting),
        .ackedSeq = ackedSeq,
        .learnedChangeAt = learned == 0 ? std::nullopt : std::optional(Date::fromUnix(learned)),
        .macName = std::move(*name),
    });
}

Json MacSettingsState::toJson() const {
    Json j = Json::object();
    j["paused"] = paused;
    j["lockNotice"] = lockNotice;
    j["learnFromFeedback"] = learnFromFeedback;
    j["lockLevel"] = lockLevel;
    j["distance"] = json::enumeration(distance);
    j["activity"] = json::enumeration(activity);
    j["ackedSeq"] = ackedSeq;
    json::putOptionalDate(j, "learnedChangeAt", learnedChangeAt, DateForm::secondsSince2001);
    j["macName"] = macName;
    return j;
}

MacSettingsState MacSettingsState::fromJson(const Json& j) {
    return {
        .paused = json::readBool(j, "paused"),
        .lockNotice = json::readBool(j, "lockNotice"),
        .learnFromFeedback = json::readBool(j, "learnFromFeedback"),
        .lockLevel = json::readInteger<std::int64_t>(j, "lockLevel"),
        .distance = json::toEnumeration<MacDistance>(json::member(j, "distance")),
        .activity = json::toEnumeration<MacActivity>(json::member(j, "activity")),
        .ackedSeq = json::readInteger<std::uint8_t>(j, "ackedSeq"),
        .learnedChangeAt = json::readOptionalDate(j, "learnedChangeAt", DateForm::secondsSince2001),
        .macName = json::readString(j, "macName"),
    };
}

}  // namespace VelmorandCore
