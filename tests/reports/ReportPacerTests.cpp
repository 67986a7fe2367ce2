/*
 * Checks that the pacer refuses a claim inside each quiet gap and allows it at the gap's end: 0.1
 * after a sent chunk, 0.5 after sent other traffic, and quietAfterOther after other traffic is
 * noted.
 */
#include <gtest/gtest.h>

#include "VelmorandCore/reports/ReportPacer.hpp"
#include "reports/ReportTestSupport.hpp"

using namespace VelmorandCore;
using namespace VelmorandCore::test;

TEST(ReportPacer, ChunksYieldToOtherTraffic) {
    ReportPacer pacer;
    EXPECT_TRUE(pacer.mayClaim(ct(0)));
    pacer.didSendChunk(ct(10));
    EXPECT_FALSE(pacer.mayClaim(ct(10.05)));
    EXPECT_TRUE(pacer.mayClaim(ct(10.1)));
    pacer.didSendOther(ct(20));
    EXPECT_FALSE(pacer.mayClaim(ct(20.4)));
    EXPECT_TRUE(pacer.mayClaim(ct(20.5)));
    pacer.noteOther(ct(30));
    EXPECT_FALSE(pacer.mayClaim(ct(30.99)));
    EXPECT_TRUE(pacer.mayClaim(ct(31)));
    // Both rules hold at once.
    pacer.didSendOther(ct(31));
    EXPECT_FALSE(pacer.mayClaim(ct(31.2)));
    EXPECT_EQ(ReportPacer::quietAfterOther, Seconds(1.0));
}
