#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Velmorand/link/LockLearningHooks.hpp"

namespace Velmorand::test {

// Lock learning that has learned nothing and keeps nothing, for suites about other things:
// the stored levels are the standard ones and every lock is filed under 1.
struct NoLearning final : LockLearningHooks {
    VelmorandCore::PresenceProfile presence;

    std::string lockTrace(const VelmorandCore::Status&, VelmorandCore::Uptime) const override { return {}; }
    void handleFeedback(std::uint16_t, VelmorandCore::LockVerdict) override {}
    std::uint16_t recordLock(const LockSnapshot&) override { return 1; }
    VelmorandCore::Settings effectiveSettings() const override { return VelmorandCore::Settings::standard(); }
    std::optional<double> refreshAdaptiveLockLine(VelmorandCore::Date) override { return std::nullopt; }
    const VelmorandCore::PresenceProfile& presenceProfile() const override { return presence; }
    void addLevelMark(const LevelMark&) override {}
    void addHeadsUpMark(HeadsUpMark::Kind, VelmorandCore::Uptime) override {}
};

}  // namespace Velmorand::test
