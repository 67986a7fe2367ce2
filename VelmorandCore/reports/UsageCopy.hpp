#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/link/UsageSummary.hpp"

// The usage summary in words: rows and a note for the Mac's settings, sentences for either
// device. Nothing is shown for a summary without locks.
namespace VelmorandCore::UsageCopy {

enum class Style { mac, iPhone };  // the Mac's lines have no full stop; the iPhone's sentences do

struct Row {
    std::string label;
    std::string value;
    std::optional<std::string> note;

    bool operator==(const Row&) const = default;
};

// Locks, then time watched and feedback when they are shown.
std::vector<Row> rows(const UsageSummary& summary);
std::string_view privacyNote(Style style);

// The locks sentence, then the active and feedback sentences when their figures are shown.
std::vector<std::string> sentences(const UsageSummary& summary, Style style);
std::string locksSentence(std::int64_t locks, std::int64_t perDayTenths, Style style);
std::string activeSentence(std::int64_t hours, Style style);
std::string feedbackSentence(std::int64_t rightPercent, std::int64_t answers, Style style);

}  // namespace VelmorandCore::UsageCopy
