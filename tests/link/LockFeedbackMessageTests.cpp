#include <gtest/gtest.h>

#include "VelmorandCore/link/LockFeedbackMessage.hpp"
#include "VelmorandCore/support/Json.hpp"
#include "common/TestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(LockFeedbackMessage, CarriesTheVerdict) {
    const LockFeedbackMessage mistake{0x1234, LockVerdict::mistake};
    EXPECT_EQ(mistake.encode(), hex("10 01 12 34 01"));
    EXPECT_EQ(LockFeedbackMessage::decode(hex("10 01 12 34 01")), mistake);
    EXPECT_EQ(LockFeedbackMessage::decode(hex("10 01 00 07 02")), (LockFeedbackMessage{7, LockVerdict::good}));
    for (const auto* bad :
         {"10 01 12 34 00", "10 01 12 34 03", "10 02 12 34 01", "11 01 12 34 01", "10 01 12 34", "10 01 12 34 01 00"}) {
        EXPECT_FALSE(LockFeedbackMessage::decode(hex(bad))) << bad;
    }
}

TEST(LockFeedbackMessage, StoredFormUsesRawVerdict) {
    const LockFeedbackMessage message{65535, LockVerdict::good};
    EXPECT_EQ(message.toJson(), Json::parse(R"({"lockID":65535,"verdict":2})"));
    EXPECT_EQ(decodeJson<LockFeedbackMessage>(R"({"lockID":65535,"verdict":2})"), message);
    for (const auto* bad : {R"({"lockID":65536,"verdict":2})", R"({"lockID":-1,"verdict":2})",
                            R"({"lockID":7,"verdict":3})", R"({"lockID":7})", R"({"lockID":7.5,"verdict":1})"}) {
        EXPECT_FALSE(decodeJson<LockFeedbackMessage>(bad)) << bad;
    }
}
