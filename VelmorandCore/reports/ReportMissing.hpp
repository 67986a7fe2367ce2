#pragma once

#include <optional>
#include <string>

#include "VelmorandCore/reports/ReportSection.hpp"
#include "VelmorandCore/reports/ReportTransfer.hpp"
#include "VelmorandCore/support/EnumTable.hpp"
#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// Why the other device's half is not in a report.
class ReportMissing {
public:
    using Failure = ReportTransfer::Failure;
    enum class Case { failed, notConnected, notAsked, versionUnknown };

    static constexpr ReportMissing failed(Failure failure) { return {Case::failed, failure}; }
    static constexpr ReportMissing notConnected() { return {Case::notConnected, Failure{}}; }
    static constexpr ReportMissing notAsked() { return {Case::notAsked, Failure{}}; }
    static constexpr ReportMissing versionUnknown() { return {Case::versionUnknown, Failure{}}; }

    constexpr Case kind() const { return kind_; }
    // The transfer's failure, for `failed` only.
    constexpr std::optional<Failure> failure() const {
        return kind_ == Case::failed ? std::optional(failure_) : std::nullopt;
    }

    // The report text's sentence on the missing half of `side`, the device whose half is
    // absent. Fixed English, as all report text.
    std::string sentence(ReportSide side) const;

    constexpr bool operator==(const ReportMissing& other) const {
        return kind_ == other.kind_ && (kind_ != Case::failed || failure_ == other.failure_);
    }

private:
    constexpr ReportMissing(Case kind, Failure failure) : kind_(kind), failure_(failure) {}

    Case kind_;
    Failure failure_;
};

template <>
struct EnumTable<ReportMissing::Case> {
    using Case = ReportMissing::Case;
    static constexpr TextCase<Case> cases[] = {
        {Case::failed, "failed"},
        {Case::notConnected, "notConnected"},
        {Case::notAsked, "notAsked"},
        {Case::versionUnknown, "versionUnknown"},
    };
};

// How far the other device's wall clock was from this one's while its half was fetched.
struct ClockEstimate {
    Seconds otherAhead{0};   // negative when the other clock is behind
    Seconds uncertainty{0};  // how far otherAhead may be off either way; never negative

    bool operator==(const ClockEstimate&) const = default;
};

}  // namespace VelmorandCore
