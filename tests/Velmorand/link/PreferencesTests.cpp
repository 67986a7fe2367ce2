#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "Platform/sim/SimWorld.hpp"
#include "Velmorand/link/Preferences.hpp"
#include "VelmorandCore/support/StoredJson.hpp"
#include "common/TestSupport.hpp"

using namespace Velmorand;
using namespace VelmorandCore;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    SimWorld world;
    std::unique_ptr<KeyValueStore> store = world.openKeyValueStore();

    Preferences launch() { return Preferences(*store, world.loginItem()); }
    std::size_t writesOf(const std::string& key) const {
        return static_cast<std::size_t>(std::count_if(
            world.transcript().begin(), world.transcript().end(),
            [&](const auto& line) { return line.find("settings: set " + key + " = ") != std::string::npos; }));
    }
    std::optional<Settings> storedEngine() const {
        return decodeJson<Settings>(store->data("engineSettings").value_or(""));
    }
};

// Counts the changes an observable announces.
template <class T>
struct Announcements {
    std::vector<T> values;
    Subscription subscription;
    explicit Announcements(const Observable<T>& observable)
        : subscription(observable.observe([this](const T& value) { values.push_back(value); })) {}
};

}  // namespace

TEST_F(PreferencesTest, FirstLaunchWithEmptyDefaults) {
    auto preferences = launch();
    EXPECT_TRUE(preferences.showMenuBarIcon().value());
    EXPECT_TRUE(preferences.lockNoticeEnabled().value());
    EXPECT_FALSE(preferences.allowExternalPause().value());
    EXPECT_FALSE(preferences.debugLogEnabled().value());
    EXPECT_FALSE(preferences.startAtLogin().value());
    EXPECT_TRUE(preferences.trustedNetworks().value().networks.empty());
    EXPECT_EQ(preferences.engine().value(), Settings::macDefault());
    EXPECT_EQ(storedEngine(), Settings::macDefault());
    EXPECT_EQ(writesOf("engineSettings"), 3u);     // one write per reset timing
    EXPECT_FALSE(store->data("showMenuBarIcon"));  // reading writes nothing back
}

TEST_F(PreferencesTest, StoredEngineKeepsLevelsAndArmDelayButNotTheOtherTimings) {
    struct Case {
        Settings stored;
        Settings expected;
    };
    const Case cases[] = {
        {{-70, -80, 3, 25, 40, 5}, {-70, -80, 3, 10, 15, 0}},
        {{-60, -60, 5, 10, 15, 0}, Settings::macDefault()},  // watch level not above lock level
        {{-50, -60, 5, -1, 15, 0}, Settings::macDefault()},  // negative delay
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(saveJson(*store, "engineSettings", c.stored));
        EXPECT_EQ(launch().engine().value(), c.expected);
        EXPECT_EQ(storedEngine(), c.expected);
    }
    store->setData("engineSettings", "{not json");
    EXPECT_EQ(launch().engine().value(), Settings::macDefault());
}

TEST_F(PreferencesTest, ReadsStoredBooleansStrictlyExceptExternalPause) {
    struct Case {
        const char* bytes;
        bool showMenuBarIcon;     // a stored Boolean, else true
        bool allowExternalPause;  // read leniently, false when missing
    };
    const Case cases[] = {
        {"false", false, false}, {"true", true, true}, {"\"NO\"", true, false},    {"\"YES\"", true, true},
        {"1", true, true},       {"0", true, false},   {"{not json", true, false},
    };
    for (const auto& c : cases) {
        for (const auto* key : {"showMenuBarIcon", "lockNoticeEnabled", "allowExternalPause"})
            store->setData(key, c.bytes);
        const auto preferences = launch();
        EXPECT_EQ(preferences.showMenuBarIcon().value(), c.showMenuBarIcon) << c.bytes;
        EXPECT_EQ(preferences.lockNoticeEnabled().value(), c.showMenuBarIcon) << c.bytes;
        EXPECT_EQ(preferences.allowExternalPause().value(), c.allowExternalPause) << c.bytes;
    }
}

TEST_F(PreferencesTest, LaunchRemovesObsoleteKeysAndTurnsTheDebugLogOff) {
    for (const auto* key : {"autoLockEnabled", "lockMethod", "learnFromFeedback", "debugLogEnabled"}) {
        setBool(*store, key, true);
    }
    const auto preferences = launch();
    EXPECT_FALSE(preferences.debugLogEnabled().value());
    for (const auto* key : {"autoLockEnabled", "lockMethod", "learnFromFeedback", "debugLogEnabled"}) {
        EXPECT_FALSE(store->data(key)) << key;
    }
}

TEST_F(PreferencesTest, EveryAssignmentWritesButObserversHearOnlyOfChanges) {
    auto preferences = launch();
    Announcements notices(preferences.lockNoticeEnabled());
    preferences.setLockNoticeEnabled(true);
    preferences.setLockNoticeEnabled(true);
    preferences.setLockNoticeEnabled(false);
    EXPECT_EQ(writesOf("lockNoticeEnabled"), 3u);
    EXPECT_EQ(notices.values, std::vector<bool>{false});
    EXPECT_EQ(storedBool(*store, "lockNoticeEnabled"), false);

    preferences.setShowMenuBarIcon(false);
    preferences.setAllowExternalPause(true);
    preferences.setDebugLogEnabled(true);
    const auto reopened = launch();
    EXPECT_FALSE(reopened.showMenuBarIcon().value());
    EXPECT_TRUE(reopened.allowExternalPause().value());
    EXPECT_FALSE(reopened.lockNoticeEnabled().value());
    EXPECT_FALSE(reopened.debugLogEnabled().value());
}

TEST_F(PreferencesTest, EngineAssignmentsWriteAndCallBackManualOnlyWhenNotLearned) {
    auto preferences = launch();
    Announcements engines(preferences.engine());
    std::vector<std::string> calls;
    preferences.onEngineChange = [&](const Settings& settings) {
        calls.push_back("change " + std::to_string(static_cast<int>(settings.farThreshold)));
        EXPECT_EQ(preferences.engine().value().farThreshold, settings.farThreshold);  // the new value is in place
    };
    preferences.onManualEngineChange = [&] { calls.push_back("manual"); };

    const auto moved = Settings::macDefault().withLockLevel(-70);
    preferences.setEngine(moved);
    preferences.isApplyingLearned = true;
    preferences.setEngine(moved);
    preferences.isApplyingLearned = false;
    EXPECT_EQ(calls, (std::vector<std::string>{"change -70", "manual", "change -70"}));
    EXPECT_EQ(engines.values, std::vector<Settings>{moved});
    EXPECT_EQ(storedEngine(), moved);

    // An engine that cannot be encoded writes nothing, and the callbacks still run.
    calls.clear();
    auto broken = moved;
    broken.armDelay = test::kNaN;
    preferences.setEngine(broken);
    EXPECT_EQ(storedEngine(), moved);
    EXPECT_EQ(calls, (std::vector<std::string>{"change -70", "manual"}));
}

TEST_F(PreferencesTest, TrustedNetworksAreStoredAndReadBack) {
    auto preferences = launch();
    TrustedNetworks networks;
    networks.add(*NetworkIdentity::make("a4:83:e7:01:02:3f", "192.168.1.1"), test::t0);
    preferences.setTrustedNetworks(networks);
    EXPECT_EQ(launch().trustedNetworks().value(), networks);

    store->setData("trustedNetworks", R"({"networks":[{"routerMAC":"x"}]})");
    EXPECT_TRUE(launch().trustedNetworks().value().networks.empty());
}

TEST_F(PreferencesTest, StartAtLoginFollowsTheLoginItemAndFallsBackWhenItFails) {
    ASSERT_FALSE(world.loginItem().enable());
    auto preferences = launch();
    EXPECT_TRUE(preferences.startAtLogin().value());
    Announcements switches(preferences.startAtLogin());

    preferences.setStartAtLogin(false);
    EXPECT_FALSE(world.loginItem().isEnabled());

    world.failLoginItem(SystemError::fromErrno(EACCES));
    preferences.setStartAtLogin(true);
    EXPECT_FALSE(preferences.startAtLogin().value());
    EXPECT_EQ(switches.values, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(world.loginItem().isEnabled());
}

TEST(IdleRule, OnUnlessAStoredBooleanSaysOtherwise) {
    SimWorld world;
    const auto store = world.openKeyValueStore();
    EXPECT_TRUE(isIdleRuleEnabled(*store));
    for (const auto& [bytes, enabled] :
         std::vector<std::pair<std::string, bool>>{{"false", false}, {"true", true}, {"0", true}, {"\"NO\"", true}}) {
        store->setData("idleRuleEnabled", bytes);
        EXPECT_EQ(isIdleRuleEnabled(*store), enabled) << bytes;
    }
}
