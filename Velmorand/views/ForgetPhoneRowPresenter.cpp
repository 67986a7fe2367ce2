/*
 * Builds the texts of the forget-phone row's button and confirmation dialog from the paired
 * phone's optional name.
 */
#include "Velmorand/views/ForgetPhoneRowPresenter.hpp"

#include "Velmorand/views/SettingsStatus.hpp"
#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

using VelmorandCore::localized;
using VelmorandCore::localizedFormat;

ForgetPhoneRowPresenter::Texts ForgetPhoneRowPresenter::texts(const std::optional<std::string>& phoneName) {
    // The name is resolved once and used in both the button and the dialog title, so the two
    // always name the phone the same way.
    const std::string name = phoneDisplayName(phoneName);
    return {
        .button = localizedFormat("Forget %@", {name}),
        .dialogTitle = localizedFormat("Forget %@?", {name}),
        .message = localized("Velmorand won’t lock your computer when you walk away until you pair an iPhone again."),
        .confirm = localized("Forget iPhone"),
        .cancel = localized("Cancel"),
    };
}

}  // namespace Velmorand
