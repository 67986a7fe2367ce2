#include "VelmorandCore/link/NotificationScheduling.hpp"

namespace VelmorandCore {

void NotificationScheduling::postOfferingUndo(std::string_view identifier, std::string_view title,
                                              std::string_view body, bool /*offersUndo*/) {
    post(identifier, title, body, std::nullopt);
}

void NotificationScheduling::postFollowUp(std::string_view identifier, std::string_view title, std::string_view body,
                                          FollowUpActions actions, std::optional<std::uint16_t> /*lockID*/) {
    postOfferingUndo(identifier, title, body, actions.kind == FollowUpActions::Kind::undo);
}

}  // namespace VelmorandCore
