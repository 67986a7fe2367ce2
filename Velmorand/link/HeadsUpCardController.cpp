#include "Velmorand/link/HeadsUpCardController.hpp"

namespace Velmorand {

HeadsUpCardController::HeadsUpCardController(LockCoordinator& coordinator, CardWindow& window)
    : coordinator_(coordinator), window_(window) {
    subscription_ = coordinator_.card().observe(
        [this](const std::optional<VelmorandCore::MacWarningCard>& card) { present(card); });
    // A card already up when the controller comes shows at once; no card needs no hide.
    if (const auto& card = coordinator_.card().value()) window_.show(*card);
}

void HeadsUpCardController::present(const std::optional<VelmorandCore::MacWarningCard>& card) {
    if (card) {
        window_.show(*card);
    } else {
        window_.hide();
    }
}

}  // namespace Velmorand
