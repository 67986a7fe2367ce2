#pragma once

#include <cstdint>

#include "VelmorandCore/support/EnumTable.hpp"

namespace VelmorandCore {

// In rule order: the order in which the engine tests the rules and breaks ties.
enum class LockReason : std::uint8_t {
    signalFar,
    connectionLost,
    fastDrop,
    idleAway,
    adaptiveLevel,
};

template <>
struct EnumTable<LockReason> {
    static constexpr TextCase<LockReason> cases[] = {
        {LockReason::signalFar, "signalFar"},         {LockReason::connectionLost, "connectionLost"},
        {LockReason::fastDrop, "fastDrop"},           {LockReason::idleAway, "idleAway"},
        {LockReason::adaptiveLevel, "adaptiveLevel"},
    };
};

}  // namespace VelmorandCore
