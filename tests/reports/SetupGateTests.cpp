#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/reports/SetupGate.hpp"

using namespace VelmorandCore;
using namespace std::chrono_literals;

TEST(SetupGate, MacStepFollowsTheFirstMatchingFact) {
    using S = MacSetupStep;
    using B = SetupBluetooth;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        S::Facts facts;
        S expected;
    };
    const Case cases[] = {
        {{B::denied, true, false, true}, {S::Bluetooth{B::denied}}},
        {{B::off}, {S::Bluetooth{B::off}}},
        {{B::ready, true, false, true, 0s, true}, {S::Done{true}}},
        {{B::ready, true, false, true}, {S::Done{false}}},
        {{B::ready, true, false, false}, {S::FindPhone{false}}},
        {{B::ready, true, false, false, 0s, false, true}, {S::PairingCancelled{}}},
        {{B::ready, false, true, false, 0s, false, true}, {S::Pairing{}}},
        {{B::ready, false, false, true}, {S::Pairing{}}},
        {{B::ready, false, false, false, 14.99s}, {S::FindPhone{false}}},
        {{B::ready, false, false, false, 15s}, {S::FindPhone{true}}},
        {{B::ready, false, false, false, Seconds(nan)}, {S::FindPhone{false}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(SetupGate::macStep(cases[i].facts), cases[i].expected) << i;
}

TEST(SetupGate, PhoneStepFollowsTheFirstMatchingFact) {
    using S = PhoneSetupStep;
    using B = SetupBluetooth;
    using N = NotificationAnswer;
    struct Case {
        S::Facts facts;
        S expected;
    };
    const Case cases[] = {
        {{B::unsupported, true, N::allowed}, {S::Bluetooth{B::unsupported}}},
        {{B::ready, true, N::notAsked, false}, {S::Notifications{}}},
        {{B::ready, true, N::notAsked, true}, {S::Done{N::notAsked}}},
        {{B::ready, true, N::denied, false}, {S::Done{N::denied}}},
        {{B::ready, false, N::allowed, false, 14.99s}, {S::FindMac{false}}},
        {{B::ready, false, N::allowed, false, 15s}, {S::FindMac{true}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(SetupGate::phoneStep(cases[i].facts), cases[i].expected) << i;
    }
}
