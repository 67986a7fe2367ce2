#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "VelmorandCore/engine/FeedbackRecord.hpp"

namespace VelmorandCore {

// The journals beside the debug log: one JSON object a line, moved aside past a size.
namespace Journal {
inline constexpr std::size_t rotationLimit = 999'999;

// A journal beyond the limit starts afresh; the old one goes to rotatedName.
constexpr bool needsRotation(std::size_t currentSize) { return currentSize > rotationLimit; }

// "lock-feedback.jsonl" -> "lock-feedback.1.jsonl".
std::string rotatedName(std::string_view name);

// The lines of a journal text that decode, in order; empty and unreadable lines are skipped.
std::vector<FeedbackRecord> readFeedback(std::string_view text);
}  // namespace Journal

}  // namespace VelmorandCore
