#pragma once

#include <cstdint>

#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// The phone's answer to a heads-up warning: sent over the link, kept by the warning ledger.
enum class HeadsUpAnswer : std::uint8_t { lockNow, stillHere, pause, dontLockThisTime };

template <>
struct EnumTable<HeadsUpAnswer> {
    static constexpr RawCase<HeadsUpAnswer> cases[] = {
        {HeadsUpAnswer::lockNow, 1},
        {HeadsUpAnswer::stillHere, 2},
        {HeadsUpAnswer::pause, 3},
        {HeadsUpAnswer::dontLockThisTime, 4},
    };
};

}  // namespace VelmorandCore
