#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/reports/ReportSection.hpp"

namespace VelmorandCore {

// Removes what a mailed problem report must not carry: the user's folder name in home paths,
// e-mail addresses, UUIDs, hardware and IP addresses, and a few personal names (the
// computer's, the user's and the paired phone's). A plain value; copy it freely.
class ReportRedactor {
public:
    // One pattern and what each of its matches becomes.
    struct Rule {
        std::string_view pattern;
        std::string_view replacement;
        bool repeated = true;  // run again after the names are removed
    };

    // The names are trimmed; those of two characters or fewer, the generic device names and
    // repeats in another letter case are dropped.
    explicit ReportRedactor(std::span<const std::string> names);
    ReportRedactor() = default;  // no names: the rules alone

    // The names to remove, longest first (in user-perceived characters).
    const std::vector<std::string>& secrets() const { return secrets_; }

    std::string redactLine(std::string_view text) const;
    // Every title, line, event text and note; the side, the times and every count stay.
    ReportSection redact(const ReportSection& section) const;

    // The rules that compiled, in the order they run; built once, on first use.
    static std::span<const Rule> rules();

    bool operator==(const ReportRedactor&) const = default;

private:
    std::vector<std::string> secrets_;
};

}  // namespace VelmorandCore
