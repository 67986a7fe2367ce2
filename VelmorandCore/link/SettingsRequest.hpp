#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "VelmorandCore/link/Frame.hpp"

namespace VelmorandCore {

// One change the phone may ask of the computer's settings.
struct SettingsChange {
    struct Paused {
        bool value = false;  // start (true) or end a pause
        bool operator==(const Paused&) const = default;
    };
    struct LockLevel {
        std::int64_t level = 0;  // dBm
        bool operator==(const LockLevel&) const = default;
    };
    struct LockNotice {
        bool value = false;
        bool operator==(const LockNotice&) const = default;
    };
    struct LearnFromFeedback {
        bool value = false;
        bool operator==(const LearnFromFeedback&) const = default;
    };
    // Take back the last learned change.
    struct UndoLearned {
        bool operator==(const UndoLearned&) const = default;
    };

    std::variant<Paused, LockLevel, LockNotice, LearnFromFeedback, UndoLearned> value;

    bool operator==(const SettingsChange&) const = default;
};

namespace SettingsLimits {

struct LevelRange {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    constexpr bool contains(std::int64_t level) const { return level >= lowest && level <= highest; }
};

// The lock levels a request may ask for and the computer accepts, dBm.
inline constexpr LevelRange lockLevelRange{-90, -60};

}  // namespace SettingsLimits

// The phone asks for a change, or for a fresh copy of the settings.
struct SettingsRequest {
    static constexpr std::uint8_t messageType = 0x11;
    static constexpr std::uint8_t messageVersion = 0x02;
    static constexpr std::size_t length = 5;

    // A change, or a refresh (send me your state).
    class Kind {
    public:
        static Kind change(SettingsChange change) { return Kind(change); }
        static Kind refresh() { return Kind(std::nullopt); }

        bool isRefresh() const { return !change_; }
        const std::optional<SettingsChange>& requestedChange() const { return change_; }

        bool operator==(const Kind&) const = default;

    private:
        explicit Kind(std::optional<SettingsChange> change) : change_(change) {}
        std::optional<SettingsChange> change_;
    };

    std::uint8_t seq = 0;  // 1 to 255 in a frame; the encoder does not check
    Kind kind = Kind::refresh();

    // 11 02 seq kind value. Kinds: refresh 0, paused 1, lockLevel 2, lockNotice 3,
    // learnFromFeedback 4, undoLearned 5; the value is 0 or 1, the level as a signed byte
    // (held to -128 to 127), or 1 for an undo.
    std::vector<std::uint8_t> encode() const;
    // Exactly 5 bytes with a seq other than 0 and a value that fits the kind: a refresh 0,
    // a switch 0 or 1, a level within the lock level range, an undo 1.
    static std::optional<SettingsRequest> decode(std::span<const std::uint8_t> value);

    bool operator==(const SettingsRequest&) const = default;
};
static_assert(VersionedFrame<SettingsRequest>);

}  // namespace VelmorandCore
