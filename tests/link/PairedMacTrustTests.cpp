#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/link/PairedMacTrust.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;
using namespace VelmorandCore::test;

namespace {

const Uuid macA = Uuid::fromText("A0A0A0A0-0000-4000-8000-000000000001").value();
const Uuid macB = Uuid::fromText("B0B0B0B0-0000-4000-8000-000000000002").value();

constexpr Date tenOClock = t0;

}  // namespace

TEST(PairedMacTrust, AnotherComputerWaitsTenMinutes) {
    PairedMacTrust trust;
    EXPECT_TRUE(trust.accept(macA, tenOClock));
    EXPECT_TRUE(trust.isTrusted(macA));

    EXPECT_FALSE(trust.accept(macB, tenOClock + 599s));
    EXPECT_TRUE(trust.isTrusted(macA));
    EXPECT_EQ(trust.lastSeen, tenOClock);

    EXPECT_TRUE(trust.accept(macB, tenOClock + 600s));
    EXPECT_TRUE(trust.isTrusted(macB));
    EXPECT_FALSE(trust.isTrusted(macA));
    EXPECT_FALSE(trust.accept(macA, tenOClock + 601s));
}

TEST(PairedMacTrust, ContactRenewsTheHold) {
    PairedMacTrust trust;
    trust.accept(macA, tenOClock);
    EXPECT_TRUE(trust.accept(macA, tenOClock + 540s));
    EXPECT_FALSE(trust.accept(macB, tenOClock + 1000s));
    EXPECT_FALSE(trust.accept(macB, tenOClock - 5s));  // last seen in the future
    EXPECT_TRUE(trust.accept(macB, tenOClock + 1140s));
}

TEST(PairedMacTrust, TakeOverWithoutALastSeen) {
    PairedMacTrust trust{macA, std::nullopt};
    EXPECT_TRUE(trust.accept(macB, tenOClock));
    EXPECT_EQ(trust, (PairedMacTrust{macB, tenOClock}));

    PairedMacTrust undefined{macA, Date{std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_TRUE(undefined.accept(macB, tenOClock));
}

TEST(PairedMacTrust, AllowedSetNarrowsWhoMayAsk) {
    PairedMacTrust trust;
    EXPECT_FALSE(trust.acceptAllowedAt(macA, tenOClock, {macB}));
    EXPECT_EQ(trust, PairedMacTrust{});
    EXPECT_TRUE(trust.acceptAllowedAt(macA, tenOClock, {}));
    EXPECT_FALSE(trust.acceptAllowedAt(macB, tenOClock + 1s, {macA, macB}));
    EXPECT_TRUE(trust.acceptAllowedAt(macA, tenOClock + 2s, {macA, macB}));
    EXPECT_EQ(trust.lastSeen, tenOClock + 2s);
}

TEST(PairedMacTrust, StoredForm) {
    EXPECT_EQ(PairedMacTrust{}.toJson(), Json::object());
    const PairedMacTrust trust{macA, Date{12.5}};
    EXPECT_EQ(trust.toJson(), Json::parse(R"({"macID":"A0A0A0A0-0000-4000-8000-000000000001","lastSeen":12.5})"));
    EXPECT_EQ(decodeJson<PairedMacTrust>(*encodeJson(trust)), trust);
    EXPECT_EQ(decodeJson<PairedMacTrust>(R"({"macID":"a0a0a0a0-0000-4000-8000-000000000001"})"),
              (PairedMacTrust{macA, std::nullopt}));
    EXPECT_EQ(decodeJson<PairedMacTrust>("{}"), PairedMacTrust{});
    for (const auto* bad : {R"({"macID":"not a uuid"})", R"({"macID":5})", R"({"lastSeen":"yesterday"})", "[]"}) {
        EXPECT_FALSE(decodeJson<PairedMacTrust>(bad)) << bad;
    }
}
