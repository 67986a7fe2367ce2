/*
 * Turns the usage summary into the Stats section's header, rows and Mac-style privacy note, and
 * returns nothing when the summary yields no rows.
 */
#include "Velmorand/views/SoFarSectionPresenter.hpp"

#include "VelmorandCore/support/Strings.hpp"

namespace Velmorand {

namespace UsageCopy = VelmorandCore::UsageCopy;

std::optional<SoFarSectionPresenter::Content> SoFarSectionPresenter::content(
    const VelmorandCore::UsageSummary& summary) {
    auto rows = UsageCopy::rows(summary);
    if (rows.empty()) return std::nullopt;
    return Content{
        .header = VelmorandCore::localized("Stats"),
        .rows = std::move(rows),
        .privacyNote = UsageCopy::privacyNote(UsageCopy::Style::mac),
    };
}

}  // namespace Velmorand
