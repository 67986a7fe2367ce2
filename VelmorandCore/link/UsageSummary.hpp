#pragma once

#include <cstdint>

#include "VelmorandCore/support/JsonFwd.hpp"

namespace VelmorandCore {

// How the app has been used, in a few capped figures; each is 0 while hidden.
struct UsageSummary {
    std::int64_t locks = 0;         // net automatic locks (locks minus mistakes), at most 65,535
    std::int64_t perDayTenths = 0;  // average net locks per active day, in tenths, at most 255
    std::int64_t hours = 0;         // whole watched hours, at most 65,535
    std::int64_t rightPercent = 0;  // share of answers that said the lock was right
    std::int64_t answers = 0;       // number of answers, at most 255

    bool isEmpty() const { return locks == 0; }

    // The field names as keys; all required.
    Json toJson() const;
    static UsageSummary fromJson(const Json& value);  // throws DecodeError

    bool operator==(const UsageSummary&) const = default;
};

}  // namespace VelmorandCore
