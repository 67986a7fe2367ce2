/*
 * Builds the report's sentence on a missing half: sentenceFor picks the text before and after the
 * device's name, first by case and, for a failed transfer, by its failure; sentence joins the two
 * around the side's name.
 */
#include "VelmorandCore/reports/ReportMissing.hpp"

#include <string_view>

namespace VelmorandCore {
namespace {

// The text on either side of the side's name.
struct Sentence {
    std::string_view before;
    std::string_view after;
};

Sentence sentenceFor(const ReportMissing& missing) {
    using Failure = ReportTransfer::Failure;
    switch (missing.kind()) {
        case ReportMissing::Case::notConnected:
            return {"The ", " was not connected, so its half could not be fetched."};
        case ReportMissing::Case::notAsked: return {"The ", "'s half was not requested."};
        case ReportMissing::Case::versionUnknown:
            return {"The ",
                    " app had not said which version it is yet, so its half was not requested. Try again in a moment."};
        case ReportMissing::Case::failed: break;
    }
    // Reached only for failed, since the first switch returns for every other case, so failure()
    // holds a value here.
    switch (*missing.failure()) {
        case Failure::peerTooOld:
            return {"The ",
                    " app is too old to send its half (it needs the version that added problem reports). Update it "
                    "and send another report."};
        case Failure::busy:
        case Failure::peerBusy: return {"The ", " was busy with another report, so its half is missing."};
        case Failure::timedOut:
            return {"The ",
                    " did not answer in time (its app may have been asleep, or the link was slow), so its half is "
                    "missing."};
        case Failure::badChecksum: return {"The ", "'s half arrived damaged, so it was left out."};
        case Failure::peerCancelled: return {"The ", " cancelled sending its half."};
        case Failure::tooLarge: return {"The ", "'s half was too large to send."};
        case Failure::cancelled: return {"Fetching the ", "'s half was cancelled."};
    }
    // Reached only when the failure is none of the values listed above.
    return {"The ", "'s half is missing."};
}

}  // namespace

std::string ReportMissing::sentence(ReportSide side) const {
    // For notAsked this yields "The " + name(side) + "'s half was not requested."; the name always
    // sits between the two pieces.
    const auto [before, after] = sentenceFor(*this);
    return std::string(before) + std::string(name(side)) + std::string(after);
}

}  // namespace VelmorandCore
