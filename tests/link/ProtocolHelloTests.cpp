#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "VelmorandCore/link/Compatibility.hpp"
#include "VelmorandCore/link/MacHello.hpp"
#include "VelmorandCore/link/PeerVersionGate.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using VelmorandCore::test::hex;

namespace {
constexpr ProtocolHello local{ProtocolVersion::current, ProtocolVersion::oldestPeer};
}

TEST(MacHello, FramesCarryTagVersionAndOldestPeer) {
    EXPECT_EQ(local, (ProtocolHello{11, 0}));
    EXPECT_EQ(MacHello{local}.encode(), hex("06 0B 00"));
    EXPECT_EQ(PhoneHello{local}.encode(), hex("01 0B 00"));
    EXPECT_EQ(ProtocolHello::unknown(), (ProtocolHello{0, 0}));
}

TEST(MacHello, DecodesTheComputersHelloOnly) {
    EXPECT_EQ(MacHello::decode(hex("06 0B 00")), MacHello{local});
    EXPECT_EQ(MacHello::decode(hex("06 0B 00 FF")), MacHello{local});
    EXPECT_EQ(MacHello::decode(hex("06 0C 0C")), (MacHello{{12, 12}}));
    EXPECT_FALSE(MacHello::decode(hex("06 0B")));
    EXPECT_FALSE(MacHello::decode(hex("")));
    EXPECT_FALSE(MacHello::decode(hex("01 0B 00")));
}

TEST(PhoneHello, DecodesThePhonesHelloOnly) {
    EXPECT_EQ(PhoneHello::decode(hex("01 0B 00")), PhoneHello{local});
    EXPECT_EQ(PhoneHello::decode(hex("01 0C 0C 05")), (PhoneHello{{12, 12}}));
    EXPECT_FALSE(PhoneHello::decode(hex("01 0B")));
    EXPECT_FALSE(PhoneHello::decode(hex("06 0B 00")));
}

TEST(Compatibility, ComparesBothHellos) {
    struct Case {
        ProtocolHello local;
        std::optional<ProtocolHello> peer;
        Compatibility expected;
    };
    const Case cases[] = {
        {local, std::nullopt, Compatibility::compatible},
        {local, ProtocolHello{12, 12}, Compatibility::updateThisApp},
        {local, ProtocolHello{40, 11}, Compatibility::compatible},
        {local, ProtocolHello::unknown(), Compatibility::compatible},
        {ProtocolHello{5, 3}, ProtocolHello{2, 9}, Compatibility::updateOtherApp},  // peer too old wins
        {ProtocolHello{5, 3}, ProtocolHello{3, 5}, Compatibility::compatible},      // both bounds inclusive
    };
    for (const auto& c : cases) EXPECT_EQ(checkCompatibility(c.local, c.peer), c.expected);
}

TEST(Compatibility, NoticesNameTheAppToUpdate) {
    using CompatibilityNotice::Side;
    EXPECT_FALSE(CompatibilityNotice::text(Compatibility::compatible, Side::mac));
    EXPECT_FALSE(CompatibilityNotice::text(Compatibility::compatible, Side::iPhone));
    EXPECT_EQ(CompatibilityNotice::text(Compatibility::updateOtherApp, Side::mac),
              "Update Velmorand on your iPhone: it\u2019s too old for the version on this computer.");
    EXPECT_EQ(CompatibilityNotice::text(Compatibility::updateOtherApp, Side::iPhone),
              "Update Velmorand on your Mac: it\u2019s too old for this version of the iPhone app.");
    EXPECT_EQ(CompatibilityNotice::text(Compatibility::updateThisApp, Side::mac),
              "Update Velmorand on this computer: your iPhone needs a newer version.");
    EXPECT_EQ(CompatibilityNotice::text(Compatibility::updateThisApp, Side::iPhone),
              "Update Velmorand on this iPhone: your Mac needs a newer version.");
}

TEST(PeerVersionGate, EachFrameNeedsItsVersion) {
    struct Case {
        PeerVersionGate gate;
        std::uint8_t minimum;
    };
    const Case cases[] = {
        {PeerVersionGate::usageSummary, 2},         {PeerVersionGate::setupState, 4},
        {PeerVersionGate::pauseFrames, 5},          {PeerVersionGate::headsUpFrames, 6},
        {PeerVersionGate::headsUpAnswers, 6},       {PeerVersionGate::dontLockThisTimeAnswer, 7},
        {PeerVersionGate::headsUpOutcomeFrames, 8}, {PeerVersionGate::lockResult, 9},
        {PeerVersionGate::lockRequest, 9},          {PeerVersionGate::reportPackets, 10},
        {PeerVersionGate::followUpAnswer, 11},
    };
    for (const auto& c : cases) {
        const auto gate = static_cast<int>(c.gate);
        EXPECT_EQ(minimumPeerVersion(c.gate), c.minimum) << gate;
        EXPECT_TRUE(passes(c.gate, ProtocolHello{c.minimum, 0})) << gate;
        EXPECT_TRUE(passes(c.gate, local)) << gate;
        EXPECT_FALSE(passes(c.gate, ProtocolHello{static_cast<std::uint8_t>(c.minimum - 1), 0})) << gate;
        EXPECT_FALSE(passes(c.gate, ProtocolHello::unknown())) << gate;
        // Only the phone's lock button works before any hello has come.
        EXPECT_EQ(passes(c.gate, std::nullopt), c.gate == PeerVersionGate::lockRequest) << gate;
    }
}
