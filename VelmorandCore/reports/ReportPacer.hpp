#pragma once

#include <optional>

#include "VelmorandCore/support/Time.hpp"

namespace VelmorandCore {

// When the next report chunk may take the link, so that report traffic yields to other
// writes. For the phone's side; the computer's outbox serves report packets last anyway.
struct ReportPacer {
    static constexpr Seconds chunkGap{0.1};
    static constexpr Seconds otherGap{0.5};
    static constexpr Seconds quietAfterOther{1.0};

    ContinuousInstant nextAllowed{};
    std::optional<ContinuousInstant> lastOther;

    void noteOther(ContinuousInstant time) { lastOther = time; }
    bool mayClaim(ContinuousInstant now) const {
        if (nextAllowed > now) return false;
        return !(lastOther && now - *lastOther < quietAfterOther);
    }
    void didSendChunk(ContinuousInstant time) { nextAllowed = time + chunkGap; }
    void didSendOther(ContinuousInstant time) { nextAllowed = time + otherGap; }

    bool operator==(const ReportPacer&) const = default;
};

}  // namespace VelmorandCore
