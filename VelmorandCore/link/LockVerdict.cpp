/*
 * Converts a LockVerdict to and from its raw integer, both for the wire and for JSON.
 */
#include "VelmorandCore/link/LockVerdict.hpp"

namespace VelmorandCore {

std::optional<LockVerdict> lockVerdictFromRaw(std::int64_t raw) {
    switch (raw) {
        // Only 1 and 2 map to a verdict; 0, negative values and 3 upward give nothing.
        case 1: return LockVerdict::mistake;
        case 2: return LockVerdict::good;
        default: return std::nullopt;
    }
}

namespace json {

// Writes the enum's underlying value, so mistake becomes 1 and good becomes 2.
Json lockVerdict(LockVerdict verdict) { return Json(static_cast<int>(verdict)); }

LockVerdict toLockVerdict(const Json& value) {
    const auto verdict = lockVerdictFromRaw(toInteger<std::int64_t>(value));
    if (!verdict) throw DecodeError("unknown verdict");
    return *verdict;
}

}  // namespace json
}  // namespace VelmorandCore
