#pragma once

#include "Platform/CardWindow.hpp"
#include "Velmorand/link/LockCoordinator.hpp"
#include "VelmorandCore/support/Observable.hpp"

namespace Velmorand {

// Keeps the desktop's heads-up card window in step with the coordinator's card, and takes the
// card's "I'm here" button to the coordinator. Both outlive the controller.
class HeadsUpCardController {
public:
    HeadsUpCardController(LockCoordinator& coordinator, CardWindow& window);
    HeadsUpCardController(const HeadsUpCardController&) = delete;
    HeadsUpCardController& operator=(const HeadsUpCardController&) = delete;

    // The card's button.
    void handleImHere() { coordinator_.stillHereFromMacCard(); }

private:
    void present(const std::optional<VelmorandCore::MacWarningCard>& card);

    LockCoordinator& coordinator_;
    CardWindow& window_;
    VelmorandCore::Subscription subscription_;
};

}  // namespace Velmorand
