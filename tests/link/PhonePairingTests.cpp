#include <gtest/gtest.h>

#include "VelmorandCore/link/PhonePairing.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

const Uuid phoneA = Uuid::fromText("11111111-1111-1111-1111-111111111111").value();
const Uuid phoneB = Uuid::fromText("22222222-2222-2222-2222-222222222222").value();

}  // namespace

TEST(PhonePairing, APairedComputerTakesOnlyItsPhone) {
    EXPECT_TRUE(PhonePairing::accepts(phoneA, phoneA, false, -100));
    EXPECT_FALSE(PhonePairing::accepts(phoneB, phoneA, true, -40));
}

TEST(PhonePairing, AnUnpairedComputerTakesANearPhoneWhilePairing) {
    struct Case {
        bool pairing;
        double rssi;
        bool expected;
    };
    const Case cases[] = {
        {true, -75.0, true}, {false, -75.0, false}, {true, -74.9, true}, {true, -75.1, false},
        {true, -1, true},    {true, 0.0, false},    {true, -0.0, false}, {true, 127, false},
        {true, kNaN, false}, {true, -kInf, false},  {true, kInf, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhonePairing::accepts(phoneA, std::nullopt, c.pairing, c.rssi), c.expected) << c.rssi;
}
