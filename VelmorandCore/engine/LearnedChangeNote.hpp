#pragma once

#include "VelmorandCore/support/Date.hpp"

namespace VelmorandCore::LearnedChangeNote {

inline constexpr Seconds recentSpan = oneDay;

// A change that learning made counts as recent for a day.
inline bool isRecent(Date changedAt, Date now) { return now - changedAt < recentSpan; }

}  // namespace VelmorandCore::LearnedChangeNote
