#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/link/SettingsRequest.hpp"

namespace VelmorandCore {

// The computer's settings a phone request may change, and the one rule for what a change does.
struct UserSettings {
    class Outcome;

    bool paused = false;
    bool lockNotice = false;
    bool learnFromFeedback = false;
    Settings engine;
    bool learnedChangeInEffect = false;  // a learned change the user can still undo

    // A lock level outside the range, or one that leaves the engine settings invalid, is
    // rejected; learning from answers is not changed through a request; an undo is the
    // caller's to carry out. Leaves this value as it is.
    Outcome apply(const SettingsChange& change) const;

    // Numbers compare exactly, so a NaN field makes two settings differ.
    bool operator==(const UserSettings&) const = default;
};

class UserSettings::Outcome {
public:
    enum class Kind : std::uint8_t { set, undoLearned, unchanged, rejected };

    static Outcome set(const UserSettings& settings) { return Outcome(Kind::set, settings); }
    static Outcome undoLearned() { return Outcome(Kind::undoLearned, std::nullopt); }
    static Outcome unchanged() { return Outcome(Kind::unchanged, std::nullopt); }
    static Outcome rejected() { return Outcome(Kind::rejected, std::nullopt); }

    Kind kind() const { return kind_; }
    const std::optional<UserSettings>& settings() const { return settings_; }  // the new settings of set

    bool operator==(const Outcome&) const = default;

private:
    Outcome(Kind kind, std::optional<UserSettings> settings) : kind_(kind), settings_(std::move(settings)) {}
    Kind kind_;
    std::optional<UserSettings> settings_;
};

}  // namespace VelmorandCore
