#pragma once

#include <cstdint>
#include <optional>

#include "VelmorandCore/support/Json.hpp"

namespace VelmorandCore {

// The user's answer on one lock. On the wire and in JSON it is the raw value.
enum class LockVerdict : std::uint8_t {
    mistake = 1,  // the user was still at the computer
    good = 2,     // the user had walked away
};

std::optional<LockVerdict> lockVerdictFromRaw(std::int64_t raw);

namespace json {
Json lockVerdict(LockVerdict verdict);
LockVerdict toLockVerdict(const Json& value);  // throws DecodeError
}  // namespace json

}  // namespace VelmorandCore
