/*
 * Supplies the phone's "Mac locked" notification texts through localized lookups, builds its title
 * from the computer's name, and maps the notification's action identifiers to a LockVerdict.
 */
#include "VelmorandCore/link/LockNotice.hpp"

#include "VelmorandCore/support/Strings.hpp"
#include "VelmorandCore/support/Text.hpp"

namespace VelmorandCore::LockNotice {

std::string_view stillAtMacTitle() { return localized("I was still at my Mac"); }
std::string_view walkedAwayTitle() { return localized("I walked away"); }
std::string_view unknownMacName() { return localized("Your Mac"); }
std::string_view body() { return localized("Locked because your iPhone moved away."); }
std::string_view bodyAnswered() {
    return localized("Locked because your iPhone moved away. Your answer helps Velmorand improve.");
}
std::string_view bodyTooLate() { return localized("Locked before your answer arrived."); }

std::string title(std::optional<std::string_view> macName) {
    // The name goes through trimBlanks first, so an all-blank name falls back to unknownMacName
    // just as an absent one does; e.g. "  Studio " yields "Studio locked" before localization.
    std::string_view name = macName ? trimBlanks(*macName) : std::string_view();
    if (name.empty()) name = unknownMacName();
    return localizedFormat("%@ locked", {name});
}

// Any other identifier, the category ID included, gives no verdict.
std::optional<LockVerdict> verdict(std::string_view actionID) {
    if (actionID == mistakeActionID) return LockVerdict::mistake;
    if (actionID == goodActionID) return LockVerdict::good;
    return std::nullopt;
}

}  // namespace VelmorandCore::LockNotice
