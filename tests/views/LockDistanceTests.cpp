#include "Velmorand/views/LockDistance.hpp"

#include <gtest/gtest.h>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "Velmorand/views/SensitivitySliderModel.hpp"

namespace Velmorand {
namespace {

using LockDistance::Units;
using VelmorandCore::Date;
using VelmorandCore::LevelUndo;
using VelmorandCore::Observable;
using VelmorandCore::Settings;

class SliderTest : public ::testing::Test {
protected:
    SimWorld world;
    std::unique_ptr<VelmorandCore::KeyValueStore> store = world.openKeyValueStore();
    Preferences preferences{*store, world.loginItem()};
    Observable<LevelUndo> undo;
    SensitivitySliderModel slider{preferences, undo, Units::metres};

    void setLevels(double watch, double lock) {
        auto settings = preferences.engine().value();
        settings.nearThreshold = watch;
        settings.farThreshold = lock;
        preferences.setEngine(settings);
    }
    void drag(std::initializer_list<double> positions) {
        slider.editingChanged(true);
        for (const double p : positions) slider.setPosition(p);
        slider.editingChanged(false);
    }
    double lock() { return preferences.engine().value().farThreshold; }
    double watch() { return preferences.engine().value().nearThreshold; }
};

TEST_F(SliderTest, MovesTheLockLevelAndDragsTheWatchLevelAlongUpToMinusForty) {
    struct Case {
        double watch, lock, position;
        double newWatch, newLock;
    };
    const Case cases[] = {
        {-65, -75, -80, -60, -70},   {-45, -75, -88, -40, -62},  // -32 would be above -40
        {-65, -75, -74.5, -66, -76}, {-65, -75, -74.6, -65, -75}, {-65, -75, -90, -50, -60}, {-65, -75, -60, -80, -90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        setLevels(c.watch, c.lock);
        EXPECT_EQ(slider.position(), -150 - c.lock);
        const auto timings = preferences.engine().value();
        slider.setPosition(c.position);
        EXPECT_EQ(lock(), c.newLock);
        EXPECT_EQ(watch(), c.newWatch);
        const auto after = preferences.engine().value();
        EXPECT_EQ(after.armDelay, timings.armDelay);
        EXPECT_EQ(after.farDelay, timings.farDelay);
        EXPECT_EQ(after.reconnectWait, timings.reconnectWait);
        EXPECT_EQ(after.unlockGrace, timings.unlockGrace);
    }
}

TEST_F(SliderTest, EachStepOfADragIsStoredAndTheWholeDragIsOneUndoStep) {
    setLevels(-65, -75);
    std::vector<double> stored;
    auto watching = preferences.engine().observe([&](const Settings& s) { stored.push_back(s.farThreshold); });
    drag({-77, -79, -80});
    EXPECT_EQ(stored, (std::vector<double>{-73, -71, -70}));
    EXPECT_EQ(undo.value(), (LevelUndo{.start = std::nullopt, .previous = -75, .after = -70}));

    drag({-82, -80});  // ends where it began: the earlier step stays
    EXPECT_EQ(undo.value(), (LevelUndo{.start = std::nullopt, .previous = -75, .after = -70}));

    drag({-85});  // a change replaces it
    EXPECT_EQ(undo.value(), (LevelUndo{.start = std::nullopt, .previous = -70, .after = -65}));
}

TEST_F(SliderTest, TheSentenceNamesiPhoneAndTheCaptionFollowsTheLevel) {
    EXPECT_EQ(SensitivitySliderModel::sentence(), "Lock when iPhone is");
    setLevels(-65, -75);
    EXPECT_EQ(slider.caption(), VelmorandCore::DistanceEstimate::sliderText(Units::metres, -75) +
                                    " away. A rough guide: walls and pockets make it less.");
}

TEST(LockDistancePhrases, DistancePhraseIsTheSliderTextInLowerCase) {
    for (const double level : {-60.0, -75.0, -90.0}) {
        for (const auto units : {Units::metres, Units::feet}) {
            auto text = VelmorandCore::DistanceEstimate::sliderText(units, level);
            ASSERT_EQ(text.substr(0, 6), "About ");
            text[0] = 'a';
            EXPECT_EQ(LockDistance::distancePhrase(level, units), text);
        }
    }
}

// 2024-11-02 16:41 UTC is 9:41 AM in Los Angeles; ICU puts a narrow no-break space before AM.
TEST(LockDistancePhrases, WhenPhraseSaysAtForTodayAndOnForAnyEarlierDay) {
    const LockDistance::TimeWording wording{.locale = "en_US", .timeZone = "America/Los_Angeles"};
    const Date at = Date::fromUnix(1730565660);
    struct Case {
        double laterBy;  // seconds from the change to now
        const char* phrase;
    };
    const Case cases[] = {
        {0, "At 9:41\u202fAM"},
        {14 * 3600 + 18 * 60, "At 9:41\u202fAM"},           // 23:59 the same day
        {14 * 3600 + 20 * 60, "On Nov 2 at 9:41\u202fAM"},  // 00:01 the next day, well within a day
        {3 * 86400, "On Nov 2 at 9:41\u202fAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.laterBy);
        EXPECT_EQ(LockDistance::whenPhrase(at, at + VelmorandCore::Seconds(c.laterBy), wording), c.phrase);
    }
    EXPECT_EQ(LockDistance::whenPhrase(at, at, {.locale = "de_DE", .timeZone = "Europe/Berlin"}), "At 17:41");
    EXPECT_EQ(LockDistance::whenPhrase(Date{std::numeric_limits<double>::infinity()}, at, wording), "");
}

}  // namespace
}  // namespace Velmorand
