#pragma once

#include <optional>
#include <string>

#include "VelmorandCore/engine/LockContext.hpp"

// The sentences under the signal graph that explain one recorded lock.
namespace VelmorandCore::LockExplanation {

// Why the computer locked, with the fall, idle time or delay the lock recorded; nothing for
// a reason the graph does not explain (a lost connection, a warning, a test notice).
std::optional<std::string> reasonSentence(const LockContext& lock);

// Whether a heads-up went out before the lock; nothing when the record does not say.
std::optional<std::string> headsUpSentence(const LockContext& lock);

}  // namespace VelmorandCore::LockExplanation
