/*
 * Checks the user sentence that each kind of ReportMissing gives when told which side is missing,
 * and how two ReportMissing values compare. The first test pairs each failure kind with a side and
 * expects that side's name inside the sentence; the second shows that two failed values are equal
 * only when their failures match, and that failure() is empty for values that are not failed.
 */
#include <gtest/gtest.h>

#include "VelmorandCore/reports/ReportMissing.hpp"

using namespace VelmorandCore;

TEST(ReportMissing, SentencesNameTheMissingSide) {
    using F = ReportTransfer::Failure;
    // One value to check: the ReportMissing, the side to name and the exact sentence expected for
    // it.
    struct Case {
        ReportMissing missing;
        ReportSide side;
        const char* sentence;
    };
    // The failures are given with either side, so a sentence that always named one side would
    // break a case.
    const Case cases[] = {
        {ReportMissing::failed(F::peerTooOld), ReportSide::iPhone,
         "The iPhone app is too old to send its half (it needs the version that added problem reports). Update it "
         "and send another report."},
        {ReportMissing::failed(F::busy), ReportSide::iPhone,
         "The iPhone was busy with another report, so its half is missing."},
        {ReportMissing::failed(F::peerBusy), ReportSide::mac,
         "The Mac was busy with another report, so its half is missing."},
        {ReportMissing::failed(F::timedOut), ReportSide::iPhone,
         "The iPhone did not answer in time (its app may have been asleep, or the link was slow), so its half is "
         "missing."},
        {ReportMissing::failed(F::badChecksum), ReportSide::iPhone,
         "The iPhone's half arrived damaged, so it was left out."},
        {ReportMissing::failed(F::peerCancelled), ReportSide::mac, "The Mac cancelled sending its half."},
        {ReportMissing::failed(F::tooLarge), ReportSide::iPhone, "The iPhone's half was too large to send."},
        {ReportMissing::failed(F::cancelled), ReportSide::iPhone, "Fetching the iPhone's half was cancelled."},
        {ReportMissing::notConnected(), ReportSide::iPhone,
         "The iPhone was not connected, so its half could not be fetched."},
        {ReportMissing::notAsked(), ReportSide::mac, "The Mac's half was not requested."},
        {ReportMissing::versionUnknown(), ReportSide::iPhone,
         "The iPhone app had not said which version it is yet, so its half was not requested. Try again in a moment."},
    };
    // The side comes from the case and not from the value, so the same ReportMissing can name
    // either side.
    for (const auto& c : cases) EXPECT_EQ(c.missing.sentence(c.side), c.sentence);
}

TEST(ReportMissing, EqualityComparesTheFailureOfFailedOnly) {
    using F = ReportTransfer::Failure;
    EXPECT_EQ(ReportMissing::failed(F::busy), ReportMissing::failed(F::busy));
    // Two failed values with different failures are not equal.
    EXPECT_NE(ReportMissing::failed(F::busy), ReportMissing::failed(F::peerBusy));
    // A failed value never equals a value of another kind.
    EXPECT_NE(ReportMissing::failed(F::peerTooOld), ReportMissing::notConnected());
    EXPECT_EQ(ReportMissing::notAsked(), ReportMissing::notAsked());
    EXPECT_NE(ReportMissing::notAsked(), ReportMissing::versionUnknown());
    EXPECT_EQ(ReportMissing::failed(F::tooLarge).failure(), F::tooLarge);
    // failure() is empty for notConnected, so callers must check it before reading a failure.
    EXPECT_EQ(ReportMissing::notConnected().failure(), std::nullopt);
}
