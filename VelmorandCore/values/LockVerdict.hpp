#pragma once

#include <cstdint>

#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// The user's answer on one lock. On the wire and in JSON it is the raw value.
enum class LockVerdict : std::uint8_t {
    mistake,  // the user was still at the computer
    good,     // the user had walked away
};

template <>
struct EnumTable<LockVerdict> {
    static constexpr RawCase<LockVerdict> cases[] = {{LockVerdict::mistake, 1}, {LockVerdict::good, 2}};
};

}  // namespace VelmorandCore
