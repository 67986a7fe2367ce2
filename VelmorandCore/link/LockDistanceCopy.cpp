#include "VelmorandCore/link/LockDistanceCopy.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::LockDistanceCopy {

std::string movedLine(std::string_view earlierDistance) { return localizedFormat("Was %@", {earlierDistance}); }

std::string nowLine(std::string_view newDistance) { return localizedFormat("Lock distance is now %@.", {newDistance}); }

std::string lockSoonerButton(std::string_view shorterDistance) {
    return localizedFormat("Lock sooner (%@)", {shorterDistance});
}

std::string undoButton(std::string_view earlierDistance) {
    return localizedFormat("Undo (back to %@)", {earlierDistance});
}

}  // namespace VelmorandCore::LockDistanceCopy
