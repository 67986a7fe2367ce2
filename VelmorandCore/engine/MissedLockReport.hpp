#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VelmorandCore/engine/Settings.hpp"
#include "VelmorandCore/support/Date.hpp"
#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// The journal entry of one missed lock the user reported: the settings judged, the answer of
// the analysis and the trace it judged.
struct MissedLockReport {
    std::int64_t version = 1;
    Date reportedAt;
    Settings settings;
    std::string outcome;  // the suggestion's text
    std::string trace;    // debug-log text of the last two minutes, times from its first record

    MissedLockReport(Date reportedAt, Settings settings, std::string outcome, std::string trace);

    bool operator==(const MissedLockReport&) const = default;

    // One compact line, keys sorted, ISO-8601 dates; empty when the report cannot be encoded.
    std::string jsonString() const;
    static std::optional<MissedLockReport> fromJsonString(std::string_view line);

    Json toJson() const;
    static MissedLockReport fromJson(const Json& value);
};

}  // namespace VelmorandCore
