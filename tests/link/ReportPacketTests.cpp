#include <gtest/gtest.h>

#include "VelmorandCore/link/ReportPacket.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

namespace {

constexpr auto toMac = ReportPacket::Direction::phoneToMac;
constexpr auto toPhone = ReportPacket::Direction::macToPhone;

std::optional<ReportPacket> fromPhone(const std::vector<std::uint8_t>& value) {
    return ReportPacket::decode(value, toMac);
}

}  // namespace

TEST(ReportPacket, FramesOfEveryKind) {
    ReportPacket::Header header{1000, 3, 0xCBF43926, -1, 250};
    struct Case {
        ReportPacket packet;
        const char* frame;
    };
    const Case cases[] = {
        {{7, ReportPacket::Request{}}, "18 01 00 00 00 07"},
        {{0x01020304, header}, "18 02 01 02 03 04 00 00 03 E8 00 03 CB F4 39 26 FF FF FF FF FF FF FF FF 00 00 00 FA"},
        {{7, ReportPacket::Chunk{0x0102, {0xAA, 0xBB}}}, "18 03 00 00 00 07 01 02 AA BB"},
        {{7, ReportPacket::Resend{{1, 0x0203}}}, "18 04 00 00 00 07 02 00 01 02 03"},
        {{7, ReportPacket::Resend{}}, "18 04 00 00 00 07 00"},
        {{7, ReportPacket::Ack{true}}, "18 05 00 00 00 07 01"},
        {{7, ReportPacket::Ack{false}}, "18 05 00 00 00 07 00"},
        {{0xFFFFFFFF, ReportPacket::Cancel{}}, "18 06 FF FF FF FF"},
        {{7, ReportPacket::Busy{}}, "18 07 00 00 00 07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.packet.encode(toMac), hex(c.frame)) << c.frame;
        EXPECT_EQ(fromPhone(hex(c.frame)), c.packet) << c.frame;
        auto fromMac = hex(c.frame);
        fromMac[0] = 0x10;
        EXPECT_EQ(c.packet.encode(toPhone), fromMac) << c.frame;
        EXPECT_EQ(ReportPacket::decode(fromMac, toPhone), c.packet) << c.frame;
        // Each side reads only the other side's marker.
        EXPECT_FALSE(ReportPacket::decode(fromMac, toMac)) << c.frame;
        EXPECT_FALSE(ReportPacket::decode(hex(c.frame), toPhone)) << c.frame;
    }
}

TEST(ReportPacket, HeaderKeepsAClockBefore1970) {
    const ReportPacket packet{1, ReportPacket::Header{1, 1, 1, -86'400'000LL * 365, 0}};
    const auto frame = packet.encode(toMac);
    EXPECT_EQ(frame.size(), 28u);
    EXPECT_EQ(fromPhone(frame), packet);
}

TEST(ReportPacket, ReadingChecksEachKindsLength) {
    const auto id = hex("18 00 00 00 00 01");
    auto kind = [&](std::uint8_t k, std::vector<std::uint8_t> payload) {
        auto frame = id;
        frame[1] = k;
        return frame + payload;
    };
    EXPECT_FALSE(fromPhone(hex("18 01 00 00 00")));
    EXPECT_FALSE(fromPhone(kind(0, {})));
    EXPECT_FALSE(fromPhone(kind(8, {})));
    EXPECT_FALSE(fromPhone(kind(0xFF, {})));
    EXPECT_FALSE(fromPhone(kind(2, std::vector<std::uint8_t>(21, 0))));  // 27 bytes
    EXPECT_TRUE(fromPhone(kind(2, std::vector<std::uint8_t>(23, 0))));   // 29 bytes: the last is ignored
    EXPECT_FALSE(fromPhone(kind(3, {0, 1})));                            // a chunk without data
    EXPECT_EQ(fromPhone(kind(3, {0, 1, 9})), (ReportPacket{1, ReportPacket::Chunk{1, {9}}}));
    EXPECT_FALSE(fromPhone(kind(4, {})));
    auto resend41 = std::vector<std::uint8_t>(1 + 82, 0);
    resend41[0] = 41;
    EXPECT_FALSE(fromPhone(kind(4, resend41)));
    EXPECT_FALSE(fromPhone(kind(4, {2, 0, 1, 0})));  // 10 bytes
    EXPECT_EQ(fromPhone(kind(4, {2, 0, 1, 0, 2})), (ReportPacket{1, ReportPacket::Resend{{1, 2}}}));
    EXPECT_EQ(fromPhone(kind(5, {2})), (ReportPacket{1, ReportPacket::Ack{false}}));
    EXPECT_FALSE(fromPhone(kind(5, {})));
    EXPECT_EQ(fromPhone(kind(6, {1, 2, 3})), (ReportPacket{1, ReportPacket::Cancel{}}));
    EXPECT_FALSE(fromPhone({}));
}

TEST(ReportPacket, ResendWritesAtMostFortyIndexes) {
    ReportPacket::Resend resend;
    for (std::uint16_t i = 0; i < 45; ++i) resend.indexes.push_back(i);
    const auto frame = ReportPacket{3, resend}.encode(toPhone);
    ASSERT_EQ(frame.size(), 87u);
    EXPECT_EQ(frame[6], 40);
    resend.indexes.resize(40);
    EXPECT_EQ(ReportPacket::decode(frame, toPhone), (ReportPacket{3, resend}));
}

TEST(ReportPacket, NeedsProtocolTen) {
    EXPECT_FALSE(ReportPacket::isSupported(9));
    EXPECT_TRUE(ReportPacket::isSupported(10));
}
