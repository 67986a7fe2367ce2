#include <gtest/gtest.h>

#include <limits>

#include "VelmorandCore/link/UsageSummaryMessage.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(UsageSummaryMessage, FiguresAreClampedToTheirFields) {
    EXPECT_EQ((UsageSummaryMessage{{70'000, 300, -5, 100, 1000}}).encode(), hex("08 01 FF FF FF 00 00 64 FF"));
    constexpr auto huge = std::numeric_limits<std::int64_t>::max();
    constexpr auto tiny = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ((UsageSummaryMessage{{tiny, tiny, huge, -1, 255}}).encode(), hex("08 01 00 00 00 FF FF 00 FF"));
    const UsageSummaryMessage message{{1234, 17, 300, 92, 40}};
    EXPECT_EQ(UsageSummaryMessage::decode(message.encode()), message);
}

TEST(UsageSummaryMessage, DecodesTheFirstNineBytes) {
    EXPECT_EQ(UsageSummaryMessage::decode(hex("08 01 FF FF FF 00 00 64 FF 01 02 03")),
              (UsageSummaryMessage{{65535, 255, 0, 100, 255}}));
    for (const auto* bad :
         {"08 01 00 00 00 00 00 00", "08 02 00 00 00 00 00 00 00", "09 01 00 00 00 00 00 00 00", ""}) {
        EXPECT_FALSE(UsageSummaryMessage::decode(hex(bad))) << bad;
    }
    EXPECT_FALSE(UsageSummaryMessage::isSupported(1));
    EXPECT_TRUE(UsageSummaryMessage::isSupported(2));
}

TEST(UsageSummary, StoredWithFieldNames) {
    const UsageSummary summary{5, 12, 40, 80, 10};
    EXPECT_EQ(summary.toJson(),
              Json::parse(R"({"locks":5,"perDayTenths":12,"hours":40,"rightPercent":80,"answers":10})"));
    EXPECT_EQ(decodeJson<UsageSummary>(*encodeJson(summary)), summary);
    EXPECT_FALSE(decodeJson<UsageSummary>(R"({"locks":5,"perDayTenths":12,"hours":40,"rightPercent":80})"));
    EXPECT_TRUE(UsageSummary{}.isEmpty());
    EXPECT_FALSE(summary.isEmpty());
}
