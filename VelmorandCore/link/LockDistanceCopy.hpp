#pragma once

#include <string>
#include <string_view>

// The texts around a change of the lock distance. Each takes a distance phrase the caller
// made (DistanceEstimate::sliderText, lowercased for the note under the slider).
namespace VelmorandCore::LockDistanceCopy {

std::string movedLine(std::string_view earlierDistance);         // "Was about 20 ft"
std::string nowLine(std::string_view newDistance);               // "Lock distance is now About 15 ft."
std::string lockSoonerButton(std::string_view shorterDistance);  // "Lock sooner (About 15 ft)"
std::string undoButton(std::string_view earlierDistance);        // "Undo (back to About 20 ft)"

}  // namespace VelmorandCore::LockDistanceCopy
