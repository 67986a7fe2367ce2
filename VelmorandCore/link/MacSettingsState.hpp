#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/link/Frame.hpp"
#include "VelmorandCore/link/Label.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// What the computer's lock engine is doing, as the phone shows it.
enum class MacActivity : std::uint8_t { waiting, watching, paused };

template <>
struct EnumTable<MacActivity> {
    static constexpr RawCase<MacActivity> cases[] = {
        {MacActivity::waiting, 0},
        {MacActivity::watching, 1},
        {MacActivity::paused, 2},
    };
};

// Disarmed and grace both count as not watching yet.
MacActivity macActivity(Phase phase);

// How far the engine judges the phone to be.
enum class MacDistance : std::uint8_t { unknown, near, far };

template <>
struct EnumTable<MacDistance> {
    static constexpr RawCase<MacDistance> cases[] = {
        {MacDistance::unknown, 0},
        {MacDistance::near, 1},
        {MacDistance::far, 2},
    };
};

MacDistance macDistance(Proximity proximity);

// The computer's settings and activity as the phone may show them: the settings frame, and
// the phone's stored copy between launches.
struct MacSettingsState {
    static constexpr std::uint8_t messageType = 0x04;
    static constexpr std::uint8_t messageVersion = 0x02;
    static constexpr std::size_t fixedLength = 11;

    bool paused = false;
    bool lockNotice = false;         // lock cards go to the phone
    bool learnFromFeedback = false;  // always true from the computer
    std::int64_t lockLevel = 0;      // dBm, the engine's lock level rounded
    MacDistance distance = MacDistance::unknown;
    MacActivity activity = MacActivity::waiting;
    std::uint8_t ackedSeq = 0;            // the last settings request received since launch; 0 for none
    std::optional<Date> learnedChangeAt;  // of the learned change the user can still undo
    std::string macName;

    // The state with learnedChangeAt cut down to a whole second since 1970 and the name in
    // normal form (40 bytes). Reading JSON does not do this.
    static MacSettingsState make(MacSettingsState fields);

    // The engine's lock level as the state carries it: rounded, halves away from zero.
    static std::int64_t lockLevelFrom(double farThreshold);

    // 04 02 flags level distance activity ackedSeq learnedChangeAt(4) name. Flags: bit 0
    // paused, bit 1 lock notice, bit 2 learn. The level is held to a signed byte; the date is
    // whole seconds since 1970, 0 for none and held to 32 bits; the name is cut to the
    // smaller of the limit and 40 bytes, so the whole frame fits one write.
    std::vector<std::uint8_t> encode(std::int64_t nameLimit = macNameLimit) const;
    // 11 to 51 bytes, a level of -120 to -20 and a name already in normal form. Unknown
    // distance and activity codes read as unknown and waiting.
    static std::optional<MacSettingsState> decode(std::span<const std::uint8_t> value);

    bool operator==(const MacSettingsState&) const = default;

    Json toJson() const;
    static MacSettingsState fromJson(const Json& value);
};
static_assert(VersionedFrame<MacSettingsState>);

}  // namespace VelmorandCore
