#include "VelmorandCore/link/UserSettings.hpp"

#include <variant>

namespace VelmorandCore {
namespace {

// The settings a change leads to, or nothing when it is refused.
struct Candidate {
    const UserSettings& current;

    std::optional<UserSettings> operator()(const SettingsChange::Paused& c) const {
        UserSettings next = current;
        next.paused = c.value;
        return next;
    }
    std::optional<UserSettings> operator()(const SettingsChange::LockNotice& c) const {
        UserSettings next = current;
        next.lockNotice = c.value;
        return next;
    }
    std::optional<UserSettings> operator()(const SettingsChange::LearnFromFeedback&) const { return current; }
    std::optional<UserSettings> operator()(const SettingsChange::LockLevel& c) const {
        if (!SettingsLimits::lockLevelRange.contains(c.level)) return std::nullopt;
        UserSettings next = current;
        next.engine = current.engine.withLockLevel(static_cast<double>(c.level));
        if (!next.engine.isValid()) return std::nullopt;
        return next;
    }
    std::optional<UserSettings> operator()(const SettingsChange::UndoLearned&) const { return std::nullopt; }
};

}  // namespace

UserSettings::Outcome UserSettings::apply(const SettingsChange& change) const {
    if (std::holds_alternative<SettingsChange::UndoLearned>(change.value)) {
        return learnedChangeInEffect ? Outcome::undoLearned() : Outcome::rejected();
    }
    const auto candidate = std::visit(Candidate{*this}, change.value);
    if (!candidate) return Outcome::rejected();
    return *candidate == *this ? Outcome::unchanged() : Outcome::set(*candidate);
}

}  // namespace VelmorandCore
