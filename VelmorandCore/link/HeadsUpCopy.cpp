#include "VelmorandCore/link/HeadsUpCopy.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace VelmorandCore::HeadsUpCopy {

std::string warningTitle(std::string_view computerName) {
    if (computerName.empty()) return std::string(localized("Your Mac may lock soon"));
    return localizedFormat("%@ may lock soon", {computerName});
}

std::string_view warningBody() { return localized("Your iPhone is moving away from it."); }
std::string_view endedAnswerTitle() { return localized("Answer not used"); }
std::string_view endedAnswerBody() {
    return localized("That warning had already ended, so Velmorand did not use your answer.");
}
std::string_view lockNowTitle() { return localized("Lock now"); }
std::string_view stillHereTitle() { return localized("Still at my Mac"); }
std::string_view dontLockThisTimeTitle() { return localized("Don’t lock this time"); }
std::string_view pauseTitle() { return localized("Pause for 1 hour"); }

}  // namespace VelmorandCore::HeadsUpCopy
