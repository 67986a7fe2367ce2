#pragma once

#include "VelmorandCore/engine/LockContext.hpp"
#include "VelmorandCore/values/FeedbackOutcome.hpp"
#include "VelmorandCore/values/LockVerdict.hpp"

namespace VelmorandCore {

// The outcome of a lock answer, from the lock's reason and smoothed signal, the lock level
// before and after the learners acted, and the raise (dB) the fast-drop or idle learning made.
FeedbackOutcome answerOutcome(LockVerdict verdict, const LockContext& lock, double levelBefore, double levelAfter,
                              double raise);

}  // namespace VelmorandCore
