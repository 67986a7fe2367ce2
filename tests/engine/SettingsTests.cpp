#include <gtest/gtest.h>

#include "VelmorandCore/engine/Event.hpp"
#include "VelmorandCore/engine/LockReason.hpp"
#include "VelmorandCore/engine/LockRules.hpp"
#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/engine/Status.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/InMemoryKeyValueStore.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(Settings, Validity) {
    EXPECT_TRUE(Settings::standard().isValid());
    EXPECT_TRUE(Settings::macDefault().isValid());
    EXPECT_TRUE((Settings{-65, -75, 0, 0, 0, 0}.isValid()));
    EXPECT_FALSE((Settings{-70, -70, 5, 10, 15, 0}.isValid()));
    EXPECT_FALSE((Settings{-65, -75, 5, -1, 15, 0}.isValid()));
    EXPECT_FALSE((Settings{-65, -75, 5, 10, 15, -0.5}.isValid()));
    EXPECT_FALSE((Settings{kNaN, -75, 5, 10, 15, 0}.isValid()));
    EXPECT_FALSE((Settings{-65, -75, 5, 10, kNaN, 0}.isValid()));
}

TEST(Settings, JsonRoundTripAndStrictReading) {
    const auto bytes = encodeJson(Settings::standard());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*json::parse(*bytes), Json::parse(R"({"nearThreshold":-65,"farThreshold":-75,"armDelay":5,
        "farDelay":10,"reconnectWait":15,"unlockGrace":0})"));
    EXPECT_EQ(decodeJson<Settings>(*bytes), Settings::standard());
    const Settings fractional{-54.5, -60.25, 5, 10, 15, 0.5};
    EXPECT_EQ(decodeJson<Settings>(*encodeJson(fractional)), fractional);

    EXPECT_FALSE(decodeJson<Settings>(
        R"({"nearThreshold":-65,"farThreshold":-75,"armDelay":5,"farDelay":10,"reconnectWait":15})"));
    EXPECT_FALSE(decodeJson<Settings>(
        R"({"nearThreshold":-65,"farThreshold":"-75","armDelay":5,"farDelay":10,"reconnectWait":15,"unlockGrace":0})"));
    // A non-finite field never reaches a stored value.
    EXPECT_FALSE(encodeJson(Settings{-65, -75, 5, kInf, 15, 0}));
    EXPECT_FALSE(encodeJson(Settings{-65, kNaN, 5, 10, 15, 0}));
}

TEST(LockRules, FastDropEffectiveFloorNeverLiesBelowTheLockLevel) {
    struct Case {
        double floor, farThreshold, expected;
    };
    for (const auto& c : {Case{-68, -75, -68}, Case{-68, -60, -60}, Case{-68, -68, -68}}) {
        const FastDropRule rule{true, 21, c.floor};
        EXPECT_EQ(rule.effective(Settings{-50, c.farThreshold, 5, 10, 15, 0}).floor, c.expected) << c.farThreshold;
    }
    EXPECT_TRUE(std::isnan(FastDropRule{true, 21, kNaN}.effective(Settings::standard()).floor));
}

TEST(LockRules, JsonFormsAndStoreFallback) {
    EXPECT_EQ(decodeJson<FastDropRule>(*encodeJson(FastDropRule::standard())), FastDropRule::standard());
    EXPECT_EQ(decodeJson<IdleLockRule>(*encodeJson(IdleLockRule::standard())), IdleLockRule::standard());
    EXPECT_EQ(*json::parse(*encodeJson(IdleLockRule{false, 7.5, 12})),
              Json::parse(R"({"isEnabled":false,"idleAfter":7.5,"drop":12})"));
    EXPECT_FALSE(decodeJson<FastDropRule>(R"({"isEnabled":1,"drop":21,"floor":-68})"));
    EXPECT_FALSE(decodeJson<IdleLockRule>(R"({"isEnabled":true,"drop":12})"));

    InMemoryKeyValueStore store;
    EXPECT_EQ(FastDropRule::load(store, "fastDrop"), FastDropRule::standard());
    const FastDropRule custom{false, 25, -70};
    custom.save(store, "fastDrop");
    EXPECT_EQ(FastDropRule::load(store, "fastDrop"), custom);
    store.setData("fastDrop", R"({"isEnabled":true,"drop":"x","floor":-70})");
    EXPECT_EQ(FastDropRule::load(store, "fastDrop"), FastDropRule::standard());
    FastDropRule{true, kNaN, -68}.save(store, "broken");
    EXPECT_EQ(store.data("broken"), std::nullopt);
}

TEST(EngineValues, TextsAndEquality) {
    EXPECT_EQ(fromText<LockReason>("adaptiveLevel"), LockReason::adaptiveLevel);
    EXPECT_EQ(fromText<LockReason>("SignalFar"), std::nullopt);
    EXPECT_EQ(toText(LockReason::connectionLost), "connectionLost");
    EXPECT_EQ(fromText<Phase>("grace"), Phase::grace);
    EXPECT_EQ(fromText<Phase>("Armed"), std::nullopt);

    EXPECT_EQ(Event::rssi(-60), Event::rssi(-60));
    EXPECT_NE(Event::rssi(kNaN), Event::rssi(kNaN));
    EXPECT_NE(Event::rssi(-60), Event::tick());
    EXPECT_EQ(Event::tick(), Event::tick());

    Status a, b;
    b.rawRSSI = -60;
    EXPECT_NE(a, b);
    a.rawRSSI = -60;
    EXPECT_EQ(a, b);
}
