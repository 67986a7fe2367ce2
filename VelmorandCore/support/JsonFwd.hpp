#pragma once

// What a value's header needs to declare its JSON form. The codec itself (Json.hpp) is for the
// sources that read or write JSON: nlohmann's whole header costs each file that includes it
// about a second of compiling, and most files that see a value never touch its JSON.

#include <nlohmann/json_fwd.hpp>
#include <stdexcept>

namespace VelmorandCore {

// std::map-backed: keys come out sorted at every level, which journals need.
using Json = nlohmann::json;

struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a date is written: seconds since 2001 (stored values) or ISO-8601 text (journals).
enum class DateForm { secondsSince2001, iso8601 };

}  // namespace VelmorandCore
