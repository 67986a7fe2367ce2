#include <gtest/gtest.h>

#include "VelmorandCore/link/UserSettings.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

using C = SettingsChange;
using Outcome = UserSettings::Outcome;

UserSettings withLevels(double near, double far) {
    Settings engine = Settings::standard();
    engine.nearThreshold = near;
    engine.farThreshold = far;
    return {.lockNotice = true, .learnFromFeedback = true, .engine = engine};
}

UserSettings withEngine(UserSettings settings, double near, double far) {
    settings.engine.nearThreshold = near;
    settings.engine.farThreshold = far;
    return settings;
}

}  // namespace

TEST(UserSettings, LockLevelMovesTheWatchLevelAlongUpToMinus40) {
    struct Case {
        UserSettings settings;
        std::int64_t level;
        Outcome outcome;
    };
    const auto plain = withLevels(-65, -75);
    auto badDelay = plain;
    badDelay.engine.armDelay = -1;
    const Case cases[] = {
        {plain, -70, Outcome::set(withEngine(plain, -60, -70))},
        {withLevels(-30, -75), -61, Outcome::set(withEngine(withLevels(-30, -75), -40, -61))},
        {withLevels(-54, -60), -60, Outcome::unchanged()},
        {plain, -59, Outcome::rejected()},
        {plain, -91, Outcome::rejected()},
        {plain, -90, Outcome::set(withEngine(plain, -80, -90))},
        {withLevels(-80, -75), -70, Outcome::rejected()},  // near -75 under far -70
        {badDelay, -70, Outcome::rejected()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.settings.apply({C::LockLevel{c.level}}), c.outcome)
            << c.settings.engine.nearThreshold << " / " << c.settings.engine.farThreshold << " to " << c.level;
    }
}

TEST(UserSettings, SwitchesAndUndo) {
    const auto plain = withLevels(-65, -75);
    auto paused = plain;
    paused.paused = true;
    auto quiet = plain;
    quiet.lockNotice = false;
    auto learned = plain;
    learned.learnedChangeInEffect = true;
    auto badDelay = plain;
    badDelay.engine.armDelay = -1;
    auto badDelayPaused = badDelay;
    badDelayPaused.paused = true;
    auto notLearning = plain;
    notLearning.learnFromFeedback = false;

    struct Case {
        UserSettings settings;
        C change;
        Outcome outcome;
    };
    const Case cases[] = {
        {plain, {C::Paused{true}}, Outcome::set(paused)},
        {paused, {C::Paused{true}}, Outcome::unchanged()},
        {plain, {C::LockNotice{false}}, Outcome::set(quiet)},
        {quiet, {C::LockNotice{false}}, Outcome::unchanged()},
        {plain, {C::LearnFromFeedback{false}}, Outcome::unchanged()},
        {notLearning, {C::LearnFromFeedback{true}}, Outcome::unchanged()},
        {badDelay, {C::Paused{true}}, Outcome::set(badDelayPaused)},  // an invalid engine only stops level changes
        {learned, {C::UndoLearned{}}, Outcome::undoLearned()},
        {plain, {C::UndoLearned{}}, Outcome::rejected()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.settings.apply(c.change), c.outcome);
}

TEST(UserSettings, ANaNFieldMakesEveryChangeASet) {
    auto settings = withLevels(-65, -75);
    settings.engine.unlockGrace = kNaN;
    const auto outcome = settings.apply({C::Paused{false}});  // the same value, but NaN equals nothing
    EXPECT_EQ(outcome.kind(), Outcome::Kind::set);
    EXPECT_FALSE(outcome.settings()->paused);
    EXPECT_EQ(settings.apply({C::LockLevel{-70}}), Outcome::rejected());  // and an engine with NaN is not valid
}
