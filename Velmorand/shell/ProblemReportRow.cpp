/*
 * Builds the row's localised texts. The caption puts the support mailbox into its %@ placeholder,
 * so the address appears exactly as given.
 */
#include "Velmorand/shell/ProblemReportRow.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

ProblemReportRow::Texts ProblemReportRow::texts(std::string_view supportMailbox) {
    using VelmorandCore::localized;
    return {
        .button = std::string(localized("Email a problem report")),
        .caption = VelmorandCore::localizedFormat(
            "Opens an email to %@ with a technical report attached. Nothing is sent until you press Send.",
            {supportMailbox}),
        .gathering = std::string(localized("Gathering the report from your iPhone…")),
        .cancel = std::string(localized("Cancel")),
    };
}

}  // namespace Velmorand
